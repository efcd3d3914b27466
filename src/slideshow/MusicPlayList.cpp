#include "slideshow/MusicPlayList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <optional>

#include "persistence/ZirpStreamWinTypes.h"
#include "platform/Encoding.h"
#include "platform/FailureReport.h"
#include "platform/Streams.h"
#include "platform/StringUtils.h"
#include "slideshow/SoundSystem.h"

namespace ost {

namespace {

constexpr std::int32_t kDocumentFormatType = 1281;
// A playlist file larger than this is no playlist.
constexpr off_t kMaxM3USize = 16 << 20;

// The item layout with delay and envelope: playlists, documents above version 771, and streams
// without a version.
bool HasExtendedFields(IZirpStream& stream) {
  const std::int32_t type = stream.GetFormatType();
  const std::int32_t version = stream.GetFormatVersion();
  return type == kMusicPlayListFormatType || (type == kDocumentFormatType && version > 771) || version == 0;
}

bool ByteVolume(IZirpStream& stream) {
  const std::int32_t version = stream.GetFormatVersion();
  return stream.GetFormatType() == kDocumentFormatType && version <= 771 && version != 0;
}

bool ReadTextFile(const std::string& fileName, std::string& bytes) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxM3USize;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
  }
  ::close(fd);
  return ok;
}

bool IsUtf8Name(const std::string& fileName) {
  return UpperCase(std::filesystem::path(fileName).extension().string()) == ".M3U8";
}

// A URL ("http://...", "https://...") or an absolute path of either platform stays as it is.
bool KeepsItsName(const std::string& line) {
  if (line.find("://") != std::string::npos) return true;
  if (!line.empty() && (line[0] == '/' || line[0] == '\\')) return true;
  return line.size() >= 3 && std::isalpha(static_cast<unsigned char>(line[0])) && line[1] == ':' &&
         (line[2] == '\\' || line[2] == '/');
}

std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

}  // namespace

// --- TMusicPlayListItem

TMusicPlayListItem::~TMusicPlayListItem() {
  try {
    CloseSound();
  } catch (...) {
    ReportCaughtFailure("Ein Musikstück konnte nicht geschlossen werden");
  }
}

bool TMusicPlayListItem::SaveToStream(IZirpStream& stream) {
  try {
    stream.WriteString(FileName);
    if (ByteVolume(stream))
      stream.WriteByte(static_cast<std::uint8_t>(Volume));
    else
      stream.WriteInteger(Volume);
    stream.WriteInteger(InPoint);
    stream.WriteInteger(OutPoint);
    stream.WriteInteger(FadeIn);
    stream.WriteInteger(FadeOut);
    stream.WriteInteger(GapAfter);
    stream.WriteInteger(Length);
    if (!HasExtendedFields(stream)) return true;
    stream.WriteInteger(DelayBefore);
    bool result = true;
    stream.BeginWriteSubChunk(0);
    if (envelope_ && envelope_->GetKeyCount() > 0) result = envelope_->SaveToStream(stream);
    stream.EndWriteSubChunk();
    stream.BeginWriteSubChunk(0);
    stream.EndWriteSubChunk();
    return result;
  } catch (const std::exception&) {
    return false;
  }
}

bool TMusicPlayListItem::LoadFromStream(IZirpStream& stream) {
  try {
    CloseSound();
    FileName = stream.ReadString();
    Volume = ByteVolume(stream) ? stream.ReadByte() : stream.ReadInteger();
    InPoint = stream.ReadInteger();
    OutPoint = stream.ReadInteger();
    FadeIn = stream.ReadInteger();
    FadeOut = stream.ReadInteger();
    GapAfter = stream.ReadInteger();
    Length = stream.ReadInteger();
    if (!HasExtendedFields(stream)) return true;
    DelayBefore = stream.ReadInteger();
    FreeEnvelope();
    bool result = true;
    stream.BeginReadSubChunk();
    if (!stream.EndOfSubChunk()) {
      CreateEnvelope();
      result = envelope_->LoadFromStream(stream);
    }
    stream.EndReadSubChunk();
    stream.BeginReadSubChunk();
    stream.EndReadSubChunk();
    return result;
  } catch (const std::exception&) {
    return false;
  }
}

std::unique_ptr<TMusicPlayListItem> TMusicPlayListItem::Clone() const {
  auto copy = std::make_unique<TMusicPlayListItem>();
  copy->Assign(*this);
  return copy;
}

void TMusicPlayListItem::Assign(const TMusicPlayListItem& source) {
  if (&source == this) return;
  FileName = source.FileName;
  Volume = source.Volume;
  InPoint = source.InPoint;
  OutPoint = source.OutPoint;
  FadeIn = source.FadeIn;
  FadeOut = source.FadeOut;
  GapAfter = source.GapAfter;
  DelayBefore = source.DelayBefore;
  Length = source.Length;
  FreeEnvelope();
  if (source.envelope_) {
    CreateEnvelope();
    envelope_->AssignKeys(*source.envelope_);
  }
}

void TMusicPlayListItem::OpenSound(const std::string& fileName, bool accurateTime, Ref<ISoundSystem> soundSystem) {
  CloseSound();
  sound_ = MakeOwned<TSlideShowSound>();
  try {
    if (!soundSystem) soundSystem = GetSoundSystemService();
    if (!fileName.empty()) FileName = fileName;
    sound_->Open(soundSystem, FileName, true, accurateTime, true, false);
    if (!IsLengthKnown()) Length = sound_->GetLength();
  } catch (const std::exception&) {
    sound_->Release();
  }
}

void TMusicPlayListItem::CloseSound() {
  if (!sound_) return;
  if (Ref<ISoundSystem> system = sound_->GetSoundSystem()) {
    Ref<ISoundListLock> lock = system->LockSoundLists();
    lock->GetMusicList()->RemoveSound(sound_.get());
    lock->GetSoundList()->RemoveSound(sound_.get());
  }
  sound_.reset();
}

std::int32_t TMusicPlayListItem::GetLength() {
  if (Length >= 0) return Length;
  if (sound_ && sound_->IsOpen()) {
    const std::int32_t length = sound_->GetLength();
    return length == -1 ? Length : length;
  }
  return -1;
}

void TMusicPlayListItem::CreateEnvelope() {
  if (!envelope_) envelope_ = MakeOwned<TVolumeEnvelope>();
}

void TMusicPlayListItem::FreeEnvelope() { envelope_.reset(); }

std::int32_t TMusicPlayListItem::GetPlayLength() {
  // In 64 bits: stored points may be anything, and the difference of two of them need not fit.
  const std::int64_t length = GetLength();
  std::int64_t play;
  if (length == -1)
    play = OutPoint != 0 ? std::int64_t{OutPoint} - InPoint : -1;
  else
    play = (OutPoint != 0 ? std::int64_t{OutPoint} : length) - InPoint;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(play, INT32_MIN, INT32_MAX));
}

// --- TMusicPlayList

TMusicPlayListItem* TMusicPlayList::Add(std::unique_ptr<TMusicPlayListItem> item) {
  items_.push_back(std::move(item));
  return items_.back().get();
}

TMusicPlayListItem* TMusicPlayList::Add(const std::string& fileName) {
  auto item = std::make_unique<TMusicPlayListItem>();
  item->FileName = fileName;
  return Add(std::move(item));
}

void TMusicPlayList::Delete(int index) { items_.erase(items_.begin() + index); }

std::int64_t TMusicPlayList::GetTotalDuration() {
  std::int64_t total = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    total += std::int64_t{items_[i]->DelayBefore} + items_[i]->GetPlayLength();
    if (i + 1 < items_.size()) total += items_[i]->GapAfter;
  }
  return total;
}

bool TMusicPlayList::LoadFromM3U(const std::string& fileName) {
  std::string bytes;
  if (!ReadTextFile(fileName, bytes)) return false;
  // From the absolute name: the folder of a bare name ("list.m3u") is the current one, not "/".
  std::string base = std::filesystem::absolute(fileName).parent_path().string();
  if (base.empty() || base.back() != '/') base += '/';
  AddM3UText(std::move(bytes), base, IsUtf8Name(fileName));
  return true;
}

void TMusicPlayList::AddM3UText(std::string bytes, const std::string& baseFolder, bool utf8) {
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
    bytes.erase(0, 3);
    utf8 = true;
  }
  const std::string text = utf8 ? SanitizeUtf8(bytes) : AnsiToUtf8(bytes);
  // The lines are read as M3U players read them, which differs from taking every line but the "#EXT"
  // ones as a file:
  //  - every line that begins with "#" is a comment or a directive and names no file (taken as a
  //    file, a lone "#" or a "# ..." comment becomes an item of a file that is not there, of no
  //    known length, which the music can only pass over);
  //  - a blank line names no file either (taken as one, the item would be the playlist's folder);
  //  - a URL of any scheme ("https://" as well as "http://") and an absolute path stay as they are;
  //    only a relative name is taken from the playlist's folder (an absolute path put after the
  //    folder names a file that is not there).
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    if (KeepsItsName(line)) {
      Add(line);
    } else {
      std::string relative = line;
      std::replace(relative.begin(), relative.end(), '\\', '/');
      Add(baseFolder + relative);
    }
  }
}

bool TMusicPlayList::SaveToM3U(const std::string& fileName) {
  // Written so that AddM3UText and other players read the items back:
  //  - a URL is written as it stands (its "folder relative to the playlist" would be no name at all);
  //  - lines end in CR LF, which readers of either platform take;
  //  - the encoding follows the file name as on reading: ".m3u8" in UTF-8, others in the Windows
  //    code page (names it cannot hold come out as that conversion gives them).
  SaveError.clear();
  // Outside the try: a failure is explained by the stream's reason before the stream goes, and its
  // temporary file goes with it.
  std::optional<TSafeFileStream> file;
  try {
    namespace fs = std::filesystem;
    const fs::path base = fs::absolute(fs::path(fileName)).parent_path();
    std::string text = "#EXTM3U\r\n";
    for (const auto& item : items_) {
      std::string line;
      if (KeepsItsName(item->FileName) && item->FileName.find("://") != std::string::npos) {
        line = item->FileName;
      } else {
        const fs::path file = fs::absolute(fs::path(item->FileName));
        const fs::path folder = file.parent_path().lexically_relative(base);
        std::string relative = folder.string();
        if (relative == ".") relative.clear();
        if (!relative.empty()) relative += '/';
        line = relative + file.filename().string();
      }
      text += line + "\r\n";
    }
    const std::string bytes = IsUtf8Name(fileName) ? text : Utf8ToAnsi(text);
    file.emplace(fileName, false);
    file->WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    if (file->Commit()) return true;
    SaveError = file->ErrorText();
    return false;
  } catch (const std::exception& e) {
    // A write that fell short raises a stream error without the system's reason; the stream has it.
    SaveError = file && file->Error() ? file->ErrorText() : e.what();
    return false;
  }
}

bool TMusicPlayList::WriteItems(IZirpStream& stream) {
  stream.WriteInteger(Count());
  bool result = true;
  for (const auto& item : items_) {
    stream.BeginWriteSubChunk(0);
    result = item->SaveToStream(stream) && result;
    stream.EndWriteSubChunk();
  }
  return result;
}

bool TMusicPlayList::ReadItems(IZirpStream& stream) {
  const std::int32_t count = stream.ReadInteger();
  bool result = true;
  for (std::int32_t i = 0; i < count; ++i) {
    // A count beyond what the stream holds ends at the stream's end.
    if (stream.EndOfStream()) return false;
    auto item = std::make_unique<TMusicPlayListItem>();
    stream.BeginReadSubChunk();
    result = item->LoadFromStream(stream) && result;
    stream.EndReadSubChunk();
    Add(std::move(item));
  }
  return result;
}

bool TMusicPlayList::SaveToZirpStream(IZirpStream& stream) {
  try {
    stream.BeginWriteChunk(kMusicPlayListChunkID);
    const bool result = WriteItems(stream);
    stream.EndWriteChunk();
    return result;
  } catch (const std::exception&) {
    return false;
  }
}

bool TMusicPlayList::LoadFromZirpStream(IZirpStream& stream) {
  try {
    if (stream.GetFormatType() != kMusicPlayListFormatType || stream.GetFormatVersion() > kMusicPlayListFormatVersion)
      return false;
    bool result = true;
    stream.SeekToFirstChunk();
    while (!stream.EndOfStream()) {
      TZirpChunkHeader header;
      stream.BeginReadChunk(header);
      if (header.ID == kMusicPlayListChunkID) result = ReadItems(stream) && result;
      stream.EndReadChunk();
    }
    return result;
  } catch (const std::exception&) {
    return false;
  }
}

bool TMusicPlayList::SaveToFile(const std::string& fileName) {
  SaveError.clear();
  return SaveZirpStreamFile(
      fileName,
      [this](TZirpStreamWinTypes& zirp) {
        zirp.SetFormatType(kMusicPlayListFormatType);
        zirp.SetFormatVersion(kMusicPlayListFormatVersion);
        return SaveToZirpStream(zirp);
      },
      &SaveError);
}

bool TMusicPlayList::LoadFromFile(const std::string& fileName) {
  try {
    TZirpFileWinTypes file(fileName, zmRead);
    return LoadFromZirpStream(file);
  } catch (const std::exception&) {
    return false;
  }
}

void TMusicPlayList::Assign(const TMusicPlayList& source) {
  if (&source == this) return;
  Clear();
  for (const auto& item : source.items_) Add(item->Clone());
}

std::unique_ptr<TMusicPlayList> TMusicPlayList::Clone() const {
  auto copy = std::make_unique<TMusicPlayList>();
  copy->Assign(*this);
  return copy;
}

}  // namespace ost
