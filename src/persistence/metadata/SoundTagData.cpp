/*
 * Reads sound-file tags and turns them into the category tree that the chunked stream stores. A
 * reader (the registered service, else the built-in ID3v1 reader) delivers TSoundTagRecord entries
 * holding raw bytes. SoundTagValueText turns each record into display text, and AssignTags groups
 * the kept formats into one category per format name. SaveToZirpStream and LoadFromZirpStream
 * write and read that tree in nested sub-chunks, and loading checks each count against the entries
 * actually present.
 */
#include "persistence/metadata/SoundTagData.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <exception>

#include "framework/InterfaceFactoryInt.h"
#include "framework/ServiceLookup.h"
#include "persistence/FileAccessTools.h"
#include "persistence/PluginStreaming.h"
#include "platform/Encoding.h"
#include "platform/Streams.h"
#include "platform/StringUtils.h"

namespace ost {

namespace {

// Genre names indexed by ID3v1 genre number, 0 through 126; index 126 is itself "none", so it
// reads the same as any number outside the table.
constexpr std::array<const char*, 127> kGenreNames = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop",
    "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game",
    "Sound Clip", "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative",
    "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial",
    "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40",
    "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave",
    "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical",
    "Rock & Roll", "Hard Rock", "Folk", "Folk/Rock", "National Folk", "Swing", "Fast Fusion", "Bebob",
    "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock",
    "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic",
    "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus",
    "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad",
    "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "Acapella", "Euro-House", "Dance Hall",
    "none"};

// The bytes before the first 0 without the blanks around them: an ID3v1 field's text.
std::string FieldText(std::span<const std::uint8_t> field) {
  // End stops at the first 0 byte or the field's end, so a field filled to the last byte without a
  // terminator keeps all its bytes; e.g. "Abc  \0xx" gives end 5, and the trailing blanks then cut
  // it to 3.
  std::size_t end = 0;
  while (end < field.size() && field[end] != 0) ++end;
  while (end > 0 && field[end - 1] == ' ') --end;
  // Leading blanks are skipped only up to End, so an all-blank field yields an empty string.
  std::size_t start = 0;
  while (start < end && field[start] == ' ') ++start;
  return std::string(reinterpret_cast<const char*>(field.data()) + start, end - start);
}

// Emits the low Count bytes of Value, least significant first; e.g. 5 with count 4 gives 05 00 00
// 00.
std::string LittleEndianBytes(std::uint32_t value, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

std::uint32_t ReadLittleEndian32(const std::string& data) {
  std::uint32_t value = 0;
  // Shifts in bytes 3 down to 0, so byte 0 ends up lowest; callers check that Data holds at least
  // four bytes.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(data[static_cast<std::size_t>(i)]);
  return value;
}

// The text before the first 0 character of 16-bit units (an odd last byte is no unit).
std::u16string Utf16Units(const std::string& data, bool bigEndian) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    // With BigEndian the first byte of each pair is the high one; e.g. bytes 11 00 read
    // little-endian give unit 0x0011.
    const auto lo = static_cast<std::uint8_t>(data[bigEndian ? i + 1 : i]);
    const auto hi = static_cast<std::uint8_t>(data[bigEndian ? i : i + 1]);
    const char16_t unit = static_cast<char16_t>(lo | (hi << 8));
    if (unit == 0) break;
    units += unit;
  }
  return units;
}

// When there is no NUL, find gives npos and substr keeps the whole string.
std::string BeforeNul(const std::string& data) { return data.substr(0, data.find('\0')); }

// The shortest text that reads back as the same float, with the decimal comma of German texts.
std::string FloatText(float value) {
  char buffer[64];
  // Without a format argument, to_chars writes the shortest round-trip form and no terminator, so
  // the text ends at result.ptr; e.g. 1.5f gives "1.5", then "1,5".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

}  // namespace

// ---- readers

std::vector<TSoundTagRecord> ParseID3v1Tag(std::span<const std::uint8_t> block) {
  std::vector<TSoundTagRecord> tags;
  // Any block that is not exactly 128 bytes or does not start with "TAG" gives an empty list.
  if (block.size() != kID3v1TagSize || std::memcmp(block.data(), "TAG", 3) != 0) return tags;
  // Each text field becomes an ID3v1 String record cut from its fixed offset and width.
  auto text = [&](const char* name, std::size_t offset, std::size_t size) {
    tags.push_back({kSoundTagID3v1, TSoundTagDataType::String, name, FieldText(block.subspan(offset, size))});
  };
  // Title, Artist and Album take 30 bytes each after the 3-byte "TAG", then Year takes 4 bytes
  // from offset 93.
  text("Title", 3, 30);
  text("Artist", 33, 30);
  text("Album", 63, 30);
  text("Year", 93, 4);
  // ID3v1.1 keeps the track number in the comment's last byte behind a 0.
  const bool hasTrack = block[125] == 0 && block[126] != 0;
  // With a track, the comment is read as 28 bytes so the 0 separator and the track byte stay out
  // of its text; e.g. bytes 125 and 126 being 00 05 give Comment from bytes 97 to 124 and Track 5.
  text("Comment", 97, hasTrack ? 28 : 30);
  // The track byte is widened to a 4-byte little-endian Integer so SoundTagValueText reads it like
  // any reader's integer; 5 becomes 05 00 00 00 and shows as "5".
  if (hasTrack) tags.push_back({kSoundTagID3v1, TSoundTagDataType::Integer, "Track", LittleEndianBytes(block[126], 4)});
  // Genre is always added, as a two-byte unit holding the genre byte; e.g. byte 17 later shows as
  // "Rock".
  tags.push_back({kSoundTagID3v1, TSoundTagDataType::StringUtf16, "Genre", LittleEndianBytes(block[127], 2)});
  return tags;
}

bool TID3v1TagReader::ReadTags(const std::string& fileName, std::vector<TSoundTagRecord>& tags) {
  // Cleared first so every failure path returns with an empty list.
  tags.clear();
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    const std::int64_t size = file.GetSize();
    // A file shorter than one tag block simply has no ID3v1 tag: True with no tags.
    if (size < kID3v1TagSize) return true;
    std::array<std::uint8_t, kID3v1TagSize> block{};
    file.SetPosition(size - kID3v1TagSize);
    // A short read of the final 128 bytes is a failure, not an absent tag.
    if (file.Read(block.data(), kID3v1TagSize) != kID3v1TagSize) return false;
    // A block without "TAG" parses to nothing, so such a file gives True with no tags.
    tags = ParseID3v1Tag(block);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

Ref<ISoundTagReader> GetSoundTagReader() {
  // A registered service wins; otherwise a new ID3v1 reader is made on each call.
  if (Ref<ISoundTagReader> registered = FindService<ISoundTagReader>()) return registered;
  return Make<TID3v1TagReader>();
}

// ---- value texts

std::string SoundTagTypeName(std::int32_t tagType) {
  switch (tagType) {
    case kSoundTagID3v1:
      return "ID3v1";
    case kSoundTagID3v2:
      return "ID3v2";
    case kSoundTagVorbis:
      return "Vorbis";
    case kSoundTagAPE:
      return "APE";
    case kSoundTagMP4:
      return "MP4";
    case kSoundTagRIFF:
      return "RIFF";
    // Unknown formats give an empty name, which AssignTags still uses as a category name.
    default:
      return {};
  }
}

std::string ID3GenreName(int number) {
  // Out-of-range numbers such as -1 or 200 give "none" without indexing the table.
  if (number < 0 || number >= static_cast<int>(kGenreNames.size())) return "none";
  return kGenreNames[static_cast<std::size_t>(number)];
}

std::string SoundTagValueText(const TSoundTagRecord& tag) {
  // The ID3v1 Genre check comes before the data-type switch because its record is typed
  // StringUtf16 and would otherwise be read as text rather than as a genre number.
  if (tag.TagType == kSoundTagID3v1 && tag.Name == "Genre") {
    // The genre number stands as one UTF-16 unit; its low byte is the number.
    if (tag.Data.empty()) return {};
    // The cast to uint8_t keeps bytes above 127 positive; e.g. 0xFF gives 255 and so "none".
    return ID3GenreName(static_cast<std::uint8_t>(tag.Data[0]));
  }
  switch (tag.DataType) {
    case TSoundTagDataType::Integer:
      // Data shorter than four bytes gives empty text; bytes beyond the fourth are ignored.
      if (tag.Data.size() < 4) return {};
      // The cast to int32_t shows values with the top bit set as negative; e.g. FF FF FF FF gives
      // "-1".
      return std::to_string(static_cast<std::int32_t>(ReadLittleEndian32(tag.Data)));
    case TSoundTagDataType::Float: {
      if (tag.Data.size() < 4) return {};
      const std::uint32_t bits = ReadLittleEndian32(tag.Data);
      float value;
      // memcpy carries the bits over unchanged; e.g. bytes 00 00 C0 3F are 1.5 and show as "1,5".
      std::memcpy(&value, &bits, sizeof value);
      return FloatText(value);
    }
    case TSoundTagDataType::String:
      return AnsiToUtf8(BeforeNul(tag.Data));
    case TSoundTagDataType::StringUtf16:
      // Always read as little-endian; StringUtf16BE, Binary and CdToc fall through to the default
      // and give ''.
      return Utf16ToUtf8(Utf16Units(tag.Data, false));
    case TSoundTagDataType::StringUtf8:
      return SanitizeUtf8(BeforeNul(tag.Data));
    default:
      return {};
  }
}

// ---- the tag tree

bool TSoundTagData::ReadFromFile(const std::string& fileName, std::initializer_list<std::int32_t> tagTypes) {
  // The upper-cased result of ExtractNameExt must equal ".MP3", so letter case does not matter; a
  // mismatch returns before any reader is asked.
  if (UpperCase(ExtractNameExt(fileName)) != ".MP3") return false;
  const Ref<ISoundTagReader> reader = GetSoundTagReader();
  if (!reader) return false;
  std::vector<TSoundTagRecord> tags;
  try {
    // Reader exceptions become False, so only a successful read replaces Categories.
    if (!reader->ReadTags(fileName, tags)) return false;
  } catch (const std::exception&) {
    return false;
  }
  AssignTags(tags, std::span<const std::int32_t>(tagTypes.begin(), tagTypes.size()));
  return true;
}

void TSoundTagData::AssignTags(const std::vector<TSoundTagRecord>& tags, std::span<const std::int32_t> tagTypes) {
  // Categories are rebuilt from scratch, so repeated calls do not duplicate tags.
  Categories.clear();
  for (const TSoundTagRecord& tag : tags) {
    // Tags whose type is not in TagTypes are dropped; an empty TagTypes keeps none.
    if (std::find(tagTypes.begin(), tagTypes.end(), tag.TagType) == tagTypes.end()) continue;
    const std::string categoryName = SoundTagTypeName(tag.TagType);
    TSoundTagCategory* category = FindCategory(categoryName);
    // Categories appear in the order their first tag arrives, and later tags of the same format
    // join that category even when the reader interleaves formats.
    if (!category) category = &Categories.emplace_back(TSoundTagCategory{categoryName, {}});
    category->Tags.push_back({AnsiToUtf8(tag.Name), SoundTagValueText(tag), tag.TagType});
  }
}

TSoundTagCategory* TSoundTagData::FindCategory(const std::string& name) {
  // Linear search with exact, case-sensitive comparison; the first match wins.
  for (TSoundTagCategory& category : Categories)
    if (category.Name == name) return &category;
  return nullptr;
}

void TSoundTagData::SaveToZirpStream(IZirpStream& stream) const {
  // Each scope opens a sub-chunk with ID 0, and the explicit Close calls end them innermost first,
  // matching the nesting LoadFromZirpStream expects.
  TWriteSubChunkScope data(stream, 0);
  {
    TWriteSubChunkScope list(stream, 0);
    // Counts precede their entries so the loader knows how many sub-chunks follow.
    stream.WriteInteger(static_cast<std::int32_t>(Categories.size()));
    for (const TSoundTagCategory& category : Categories) {
      TWriteSubChunkScope categoryChunk(stream, 0);
      stream.WriteString(category.Name);
      {
        TWriteSubChunkScope tagList(stream, 0);
        stream.WriteInteger(static_cast<std::int32_t>(category.Tags.size()));
        for (const TSoundTag& tag : category.Tags) {
          TWriteSubChunkScope tagChunk(stream, 0);
          stream.WriteString(tag.Name);
          stream.WriteString(tag.Value);
          // TagType is written as four raw little-endian bytes rather than through WriteInteger;
          // e.g. kSoundTagAPE, 11, is written as 0B 00 00 00.
          const std::string type = LittleEndianBytes(static_cast<std::uint32_t>(tag.TagType), 4);
          stream.WriteBuffer(type.data(), 4);
          tagChunk.Close();
        }
        tagList.Close();
      }
      categoryChunk.Close();
    }
    list.Close();
  }
  data.Close();
}

bool TSoundTagData::LoadFromZirpStream(IZirpStream& stream) {
  // Cleared first, so a failed load leaves no categories behind.
  Categories.clear();
  // Every entry takes a sub-chunk of its own, so a count beyond the entries is damage, found at the
  // end of the enclosing sub-chunk rather than by reading past it.
  auto readCount = [&stream] {
    const std::int32_t count = stream.ReadInteger();
    // A negative count can only come from damaged data.
    if (count < 0) throw EZirpError(zeBadFileFormat);
    return count;
  };
  auto nextEntry = [&stream] {
    // Called before each entry; reaching the end of the sub-chunk means the count claimed more
    // entries than were stored.
    if (stream.EndOfSubChunk()) throw EZirpError(zeBadFileFormat);
  };
  try {
    // These scopes mirror SaveToZirpStream's nesting level for level; reading in any other order
    // would misread the chunks.
    TReadSubChunkScope data(stream);
    TReadSubChunkScope list(stream);
    const std::int32_t categoryCount = readCount();
    for (std::int32_t c = 0; c < categoryCount; ++c) {
      nextEntry();
      TReadSubChunkScope categoryChunk(stream);
      TSoundTagCategory category;
      category.Name = stream.ReadString();
      TReadSubChunkScope tagList(stream);
      const std::int32_t tagCount = readCount();
      for (std::int32_t t = 0; t < tagCount; ++t) {
        nextEntry();
        TReadSubChunkScope tagChunk(stream);
        TSoundTag tag;
        tag.Name = stream.ReadString();
        tag.Value = stream.ReadString();
        std::uint8_t type[4];
        stream.ReadBuffer(type, 4);
        // type[3] is widened to 32 bits before the 24-bit shift so a high byte above 127 is not
        // shifted into an int's sign bit; e.g. 0B 00 00 00 gives 11.
        tag.TagType = static_cast<std::int32_t>(type[0] | (type[1] << 8) | (type[2] << 16) |
                                                (static_cast<std::uint32_t>(type[3]) << 24));
        category.Tags.push_back(std::move(tag));
      }
      // A category is appended only after all of its tags have been read.
      Categories.push_back(std::move(category));
    }
    return true;
  } catch (const std::exception&) {
    // A std::exception raised while reading discards everything read so far, so callers never see
    // half-loaded categories.
    Categories.clear();
    return false;
  }
}

}  // namespace ost
