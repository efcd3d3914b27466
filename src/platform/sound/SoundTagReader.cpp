#include "platform/sound/SoundTagReader.h"

#include <taglib/apetag.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>
#include <unistd.h>

#include <memory>

namespace ost {

namespace {

std::string Utf8(const TagLib::String& s) { return s.to8Bit(true); }

// A block's fields as TagLib names them ("TITLE", "ARTIST", ...), every value of a field one tag.
void AddProperties(std::vector<TSoundBackendTag>& tags, const char* kind, const TagLib::Tag* tag) {
  if (!tag || tag->isEmpty()) return;
  const TagLib::PropertyMap map = tag->properties();
  for (const auto& [key, values] : map)
    for (const auto& value : values) tags.push_back({kind, Utf8(key), Utf8(value)});
}

// ID3v2 keeps its frame names ("TIT2", "TPE1"), which is what readers of that format know.
void AddId3v2(std::vector<TSoundBackendTag>& tags, const TagLib::ID3v2::Tag* tag) {
  if (!tag || tag->isEmpty()) return;
  for (const auto* frame : tag->frameList()) {
    const TagLib::ByteVector id = frame->frameID();
    tags.push_back({"ID3v2", std::string(id.data(), id.size()), Utf8(frame->toString())});
  }
}

// ID3v1 has fixed fields: their names as readers of that format show them, the track only when set
// (ID3v1.1) and the genre as its number. Only a file whose last 128 bytes begin with "TAG" has them.
void AddId3v1(std::vector<TSoundBackendTag>& tags, const TagLib::ID3v1::Tag* tag) {
  if (!tag) return;
  tags.push_back({"ID3v1", "Title", Utf8(tag->title())});
  tags.push_back({"ID3v1", "Artist", Utf8(tag->artist())});
  tags.push_back({"ID3v1", "Album", Utf8(tag->album())});
  tags.push_back({"ID3v1", "Year", tag->year() ? std::to_string(tag->year()) : std::string()});
  tags.push_back({"ID3v1", "Comment", Utf8(tag->comment())});
  if (tag->track() != 0) tags.push_back({"ID3v1", "Track", std::to_string(tag->track())});
  tags.push_back({"ID3v1", "Genre", std::to_string(tag->genreNumber())});
}

}  // namespace

std::vector<TSoundBackendTag> ReadSoundFileTags(int fd) {
  std::vector<TSoundBackendTag> tags;
  // TagLib's stream duplicates nothing: it closes the descriptor it was given.
  auto stream = std::make_unique<TagLib::FileStream>(fd, true);
  if (!stream->isOpen()) {
    ::close(fd);
    return tags;
  }
  TagLib::FileRef ref(stream.get(), false);
  TagLib::File* file = ref.file();
  if (!file || !file->isValid()) return tags;
  if (auto* mp3 = dynamic_cast<TagLib::MPEG::File*>(file)) {
    AddId3v2(tags, mp3->ID3v2Tag(false));
    if (mp3->hasID3v1Tag()) AddId3v1(tags, mp3->ID3v1Tag(false));
    AddProperties(tags, "APE", mp3->APETag(false));
  } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
    AddProperties(tags, "Vorbis", flac->xiphComment(false));
    AddId3v2(tags, flac->ID3v2Tag(false));
    if (flac->hasID3v1Tag()) AddId3v1(tags, flac->ID3v1Tag(false));
  } else if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file)) {
    AddProperties(tags, "Vorbis", vorbis->tag());
  } else if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(file)) {
    AddProperties(tags, "Vorbis", opus->tag());
  } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
    AddProperties(tags, "RIFF", wav->InfoTag());
    AddId3v2(tags, wav->ID3v2Tag());
  } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
    AddProperties(tags, "MP4", mp4->tag());
  } else {
    AddProperties(tags, "Tag", file->tag());
  }
  return tags;
}

}  // namespace ost
