/*
 * Records the changes made to a slide show as undo steps and plays them back in reverse. Each step
 * writes Zirp chunks (object paths, object data, tracks, offsets) into a memory stream through a
 * writer that exists only while the step is open. When the steps in memory outgrow the size limit,
 * closed steps move to files in a private folder. TSlideShowUndoList keeps the steps in order, the
 * one step being recorded and a stack of outer groups suspended by nested ones, and undoes steps
 * back along their chain flags. TISlideShowUndo passes an object's calls on to the undo list of
 * its show.
 */
#include "slideshow/UndoList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "framework/SystemTools.h"
#include "persistence/PluginStreaming.h"
#include "platform/Localizer.h"
#include "platform/SysUtils.h"
#include "slideshow/PathImp.h"
#include "slideshow/PlayableSlideShowObject.h"
#include "slideshow/SlideShowObjectListImp.h"

namespace ost {

namespace {

// Every kind not named here, the move kind among them, gets the move caption.
std::string DefaultCaption(std::uint8_t kind) {
  switch (kind) {
    case kUndoModify:
      return "Objekt-Einstellungen ändern";
    case kUndoInsert:
    case kUndoInsertGroup:
      return "Objekt(e) einfügen";
    case kUndoDelete:
      return "Objekt(e) löschen";
    default:
      return "Objekt(e) verschieben";
  }
}

// Answers nil when the path cannot be read back; callers treat that as a record they cannot
// replay.
Ref<IPath> ReadPath(IZirpStream& reader) {
  Ref<IPath> path = MakePath();
  if (!path->LoadFromZirpStream(reader)) return nullptr;
  return path;
}

// A nil path is written as a fresh empty path, so a reader always finds one; a failed save throws,
// and Record or RecordMove catch it.
void WritePath(IZirpStream& writer, const Ref<IPath>& path) {
  const Ref<IPath> stored = path ? path : MakePath();
  if (!stored->SaveToZirpStream(writer)) throw EZirpError(zeWriteError);
}

// Both paths must be non-nil; they are equal only with the same count and equal items in order.
bool SamePath(const Ref<IPath>& a, const Ref<IPath>& b) {
  if (a->GetCount() != b->GetCount()) return false;
  for (int i = 0; i < a->GetCount(); ++i)
    if (a->GetItem(i) != b->GetItem(i)) return false;
  return true;
}

// Nil without a show; the finders below get that nil as it is.
TSlideShowObjectList* RootOf(TSlideShowUndoList& list) { return list.Show() ? list.Show()->GetRootList() : nullptr; }

std::string ErrorText(int error) { return std::strerror(error); }

// Writes all of Bytes into a new file; False with Error on any failure.
bool WriteNewFile(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string& error, bool& exists) {
  // Exists is set only when the name is taken, which tells SwapOut to try another name rather than
  // give up.
  exists = false;
  // O_EXCL makes the open fail on an existing name, O_NOFOLLOW refuses a link as the last
  // component, and 0600 leaves the file to the user alone.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    exists = errno == EEXIST;
    error = name + ": " + ErrorText(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried with the same remainder.
    if (n < 0 && errno == EINTR) continue;
    // A write that moves nothing is reported as ENOSPC, and the partial file is removed so no
    // broken step file stays behind.
    if (n <= 0) {
      error = name + ": " + ErrorText(n < 0 ? errno : ENOSPC);
      ::close(fd);
      ::unlink(name.c_str());
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // A failing close may mean the data never reached the file, so the file is removed as well.
  if (::close(fd) != 0) {
    error = name + ": " + ErrorText(errno);
    ::unlink(name.c_str());
    return false;
  }
  return true;
}

// Makes the folder for the user alone; refuses a link, a non-folder or someone else's folder.
bool EnsurePrivateFolder(const std::string& folder, std::string& error) {
  // Trailing slashes go, because GetUndoFolder ends in '/' and lstat on such a name would follow a
  // link to a folder.
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // An existing entry is accepted here; the checks below decide whether it may be used.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    error = path + ": " + ErrorText(errno);
    return false;
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    error = path + ": " + ErrorText(errno);
    return false;
  }
  // lstat does not follow links, so a link fails S_ISDIR even when it points at a folder.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    error = path + ": kein eigener Ordner";
    return false;
  }
  // Any group or other permission bit present is cleared by setting the mode back to 0700.
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
    error = path + ": " + ErrorText(errno);
    return false;
  }
  return true;
}

// The generator is seeded once and kept across calls.
std::int32_t RandomFileNumber() {
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<std::int32_t>(0, 268435454)(generator);
}

}  // namespace

// ---- steps

TSlideShowUndoStep::TSlideShowUndoStep(std::uint8_t kind) : Caption(DefaultCaption(kind)), kind_(kind) {}

// The writer goes before the memory stream it writes into, and a swapped-out step deletes its
// file.
TSlideShowUndoStep::~TSlideShowUndoStep() {
  writer_.reset();
  data_.reset();
  if (!FileName.empty()) ::unlink(FileName.c_str());
}

// Throws away any earlier record, in memory or on disk. An empty caption keeps the current one. If
// the writer cannot be made, writer_ stays nil, and Record and End then answer False.
void TSlideShowUndoStep::Begin(const std::string& caption) {
  if (!caption.empty()) Caption = caption;
  if (!FileName.empty()) ::unlink(FileName.c_str());
  FileName.clear();
  writer_.reset();
  data_ = MakeOwned<TMemoryStream>();
  try {
    writer_ = MakeOwned<TZirpStreamWinTypes>(data_.get(), zmCreate);
    writer_->SetFormatType(kUndoStepFormat);
    writer_->SetFormatVersion(kUndoStepVersion);
  } catch (const std::exception&) {
    writer_.reset();
  }
}

// False when Begin failed or the step was already ended; after this the step counts as closed.
bool TSlideShowUndoStep::End() {
  if (!writer_) return false;
  writer_.reset();
  return true;
}

// With Recursive, the children are recorded last to first and depth first before the object
// itself. The first failure stops the walk.
bool TSlideShowUndoStep::Record(TSlideShowObject* obj, bool recursive) {
  if (!writer_ || !obj) return false;
  if (recursive) {
    if (TSlideShowObjectList* children = obj->GetChildObjectList())
      for (int i = children->GetCount() - 1; i >= 0; --i)
        if (!Record(children->Item(i), true)) return false;
  }
  try {
    return RecordObject(*writer_, obj);
  } catch (const std::exception&) {
    return false;
  }
}

// One-shot recording: each object is replaced by its composite owner. A failing object makes the
// result False, but the others are still recorded.
bool TSlideShowUndoStep::RecordList(const std::vector<TSlideShowObject*>& objects, const std::string& caption,
                                    std::uint8_t chainFlag) {
  ChainFlag = chainFlag;
  Begin(caption);
  bool ok = writer_ != nullptr;
  for (TSlideShowObject* obj : objects)
    if (obj && !Record(GetCompositeOwnerOrSelf(obj), RecordsChildren())) ok = false;
  return End() && ok;
}

// Zero while swapped out or never begun; MemoryCheck relies on this to skip such steps.
std::int64_t TSlideShowUndoStep::DataSize() const { return data_ ? data_->GetSize() : 0; }

// While open, the writer's chunk count. Otherwise the count in the stored header. Fewer bytes than
// a header, or a file that cannot be read, gives 0.
std::int32_t TSlideShowUndoStep::RecordCount() const {
  if (writer_) return writer_->ChunkCount();
  try {
    std::vector<std::uint8_t> bytes = StoredBytes();
    if (bytes.size() < static_cast<std::size_t>(kZirpHeaderSize)) return 0;
    TZirpHeader header;
    std::memcpy(&header, bytes.data(), sizeof header);
    return header.ChunkCount;
  } catch (const std::exception&) {
    return 0;
  }
}

// Comes from memory or else from the swap file, and is empty with neither. Reading the file can
// throw, and callers catch it.
std::vector<std::uint8_t> TSlideShowUndoStep::StoredBytes() const {
  std::vector<std::uint8_t> bytes;
  if (data_) {
    bytes.resize(static_cast<std::size_t>(data_->GetSize()));
    std::memcpy(bytes.data(), data_->GetMemory(), bytes.size());
  } else if (!FileName.empty()) {
    TFileStream file(FileName, fmOpenRead);
    bytes.resize(static_cast<std::size_t>(file.GetSize()));
    if (!bytes.empty()) file.ReadBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  }
  return bytes;
}

// Replaces whatever the step held, its swap file included, and leaves the stream at position 0 for
// replay.
void TSlideShowUndoStep::LoadStoredBytes(const std::vector<std::uint8_t>& bytes) {
  writer_.reset();
  if (!FileName.empty()) ::unlink(FileName.c_str());
  FileName.clear();
  data_ = MakeOwned<TMemoryStream>();
  if (!bytes.empty()) data_->WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  data_->SetPosition(0);
}

// Only a closed step still in memory can go out. Up to 1000 random names are tried: a taken name
// means another try, while any other error stops with Error set. On success the memory is freed
// and Undo reads the file.
bool TSlideShowUndoStep::SwapOut(const std::string& folder, std::string& error) {
  if (writer_ || !data_) return false;
  std::vector<std::uint8_t> bytes = StoredBytes();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char name[40];
    std::snprintf(name, sizeof name, "Undo%d.qvu", RandomFileNumber());
    const std::string fileName = folder + name;
    bool exists = false;
    if (WriteNewFile(fileName, bytes, error, exists)) {
      FileName = fileName;
      data_.reset();
      return true;
    }
    if (!exists) return false;
  }
  return false;
}

// A step with neither memory nor file has nothing to replay and answers True.
bool TSlideShowUndoStep::Undo(TSlideShowUndoList& list, bool dryRun) {
  try {
    if (data_) {
      data_->SetPosition(0);
      TZirpStreamWinTypes reader(data_.get(), zmRead);
      return Replay(reader, list, dryRun);
    }
    if (!FileName.empty()) {
      TFileStream file(FileName, fmOpenRead);
      TZirpStreamWinTypes reader(&file, zmRead);
      return Replay(reader, list, dryRun);
    }
    return true;
  } catch (const std::exception&) {
    // Unreadable data or a file that has gone: nothing could be replayed.
    return false;
  }
}

// A stream of another format type replays nothing and answers True. A first pass collects the
// positions of the record chunks. A second pass replays only chunks of the step's own record ID,
// so with DryRun the chunks are only read. A failing chunk ends the replay, and earlier chunks
// stay replayed.
bool TSlideShowUndoStep::Replay(TZirpStreamWinTypes& reader, TSlideShowUndoList& list, bool dryRun) {
  if (reader.GetFormatType() != kUndoStepFormat) return true;
  std::vector<std::int64_t> records;
  const std::int32_t count = reader.ChunkCount();
  for (std::int32_t i = 0; i < count && reader.GetPosition() < reader.GetSize(); ++i) {
    const std::int64_t pos = reader.GetPosition();
    const TZirpChunkHeader header = reader.ReadChunkHeader();
    // A size below the header would never move the reader on, and one past the end means a
    // truncated chunk; either throws, and Undo catches it.
    if (header.Size < kChunkHeaderSize || pos + header.Size > reader.GetSize()) throw EZirpError(zeBadChunkHeader);
    if (header.ID >= kUndoInsertChunkID && header.ID <= kUndoMoveChunkID) records.push_back(pos);
    reader.Seek(pos + header.Size);
  }
  // Example: records A, B, C written in that order replay as C, B, A when ReplaysBottomUp answers
  // True.
  if (ReplaysBottomUp()) std::reverse(records.begin(), records.end());
  bool ok = true;
  for (std::int64_t pos : records) {
    reader.Seek(pos);
    TZirpChunkHeader header;
    reader.BeginReadChunk(header);
    // Each record is entered and left through the chunk calls, so the reader ends after the chunk
    // whether or not it is replayed.
    if (header.ID == RecordChunkID() && !dryRun) {
      bool replayed = false;
      try {
        replayed = UndoChunk(reader, list);
      } catch (const std::exception&) {
        replayed = false;
      }
      reader.EndReadChunk();
      if (!replayed) return false;
    } else {
      reader.EndReadChunk();
    }
  }
  return ok;
}

// The chunk holds the path, then a sub-chunk with the object's data. The chunk is closed even when
// the data write fails, and the result then is False.
bool TSlideShowUndoModify::RecordObject(IZirpStream& writer, TSlideShowObject* obj) {
  writer.BeginWriteChunk(kUndoModifyChunkID);
  WritePath(writer, obj->Path());
  bool ok = false;
  {
    TWriteSubChunkScope data(writer);
    ok = obj->WriteWithHeader(writer);
    data.Close();
  }
  writer.EndWriteChunk();
  return ok;
}

// Restores the settings by reading the stored data into whatever object now sits at the stored
// path.
bool TSlideShowUndoModify::UndoChunk(IZirpStream& reader, TSlideShowUndoList& list) {
  const Ref<IPath> path = ReadPath(reader);
  TSlideShowObject* obj = path ? FindObjectByPath(RootOf(list), path) : nullptr;
  if (!obj) return false;
  TReadSubChunkScope data(reader);
  return obj->ReadObjectData(reader);
}

// An insert needs only the path: undoing it removes the object found there.
bool TSlideShowUndoInsert::RecordObject(IZirpStream& writer, TSlideShowObject* obj) {
  writer.BeginWriteChunk(kUndoInsertChunkID);
  WritePath(writer, obj->Path());
  writer.EndWriteChunk();
  return true;
}

// Updates are added while the object and its parts still exist, before the removal.
bool TSlideShowUndoInsert::UndoChunk(IZirpStream& reader, TSlideShowUndoList& list) {
  const Ref<IPath> path = ReadPath(reader);
  TSlideShowObject* obj = path ? FindObjectByPath(RootOf(list), path) : nullptr;
  if (!obj || !obj->OwnerList()) return false;
  list.AddUpdate(obj, path, kChangeRead, 3);
  if (Ref<IObjectParts> parts = QueryAs<IObjectParts>(obj))
    for (std::int32_t i = 0; i < parts->GetPartCount(); ++i)
      if (TSlideShowObject* part = parts->GetPart(i)) list.AddUpdate(part, nullptr, kChangeRead, 3);
  obj->OwnerList()->RemoveObject(obj, true);
  return true;
}

// Layout: path; a sub-chunk with the class name and data; a byte that is 1 when the track was not
// shared; a byte telling whether the object had a child list.
bool TSlideShowUndoDelete::RecordObject(IZirpStream& writer, TSlideShowObject* obj) {
  writer.BeginWriteChunk(kUndoDeleteChunkID);
  WritePath(writer, obj->Path());
  bool ok = false;
  {
    TWriteSubChunkScope data(writer);
    writer.WriteString(obj->ClassName());
    ok = obj->WriteWithHeader(writer);
    data.Close();
  }
  writer.WriteByte(obj->IsTrackShared() ? 0 : 1);
  // Appended: the object had a child list (an empty one is stored as well).
  writer.WriteByte(obj->GetChildObjectList() ? 1 : 0);
  writer.EndWriteChunk();
  return ok;
}

// An empty path names no place to put the object back.
bool TSlideShowUndoDelete::UndoChunk(IZirpStream& reader, TSlideShowUndoList& list) {
  const Ref<IPath> path = ReadPath(reader);
  if (!path || path->GetCount() == 0) return false;
  TSlideShowObject* obj = nullptr;
  {
    TReadSubChunkScope data(reader);
    obj = ReadObjectFromStream(reader);
  }
  // The sub-chunk scope has closed, so the reader stands after the object data and the bytes below
  // can be read.
  if (!obj) return false;
  bool alone = false;
  bool hadList = false;
  try {
    alone = reader.ReadByte() != 0;
    // A chunk that ends before the child-list byte reads as no list.
    if (!reader.EndOfChunk()) hadList = reader.ReadByte() != 0;
  } catch (const std::exception&) {
    // The object read is not in the show yet, so it is freed here before the error goes on.
    FreeSlideShowObject(obj);
    throw;
  }
  const std::int32_t track = obj->GetTrack();
  if (!InsertObjectAtPath(RootOf(list), obj, path)) {
    FreeSlideShowObject(obj);
    return false;
  }
  // The list gives an object on track 0 its predecessor's track: the stored one holds.
  if (obj->GetTrack() != track && !QueryAs<ICollage>(obj->GetParentObject())) obj->SetTrack(track);
  // An object that had its own track gets one again.
  if (alone) obj->MoveToOwnTrack(true, false, false);
  // The items of a collection are made only once it sits in the show again.
  if (hadList)
    if (Ref<ICollection> collection = QueryAs<ICollection>(obj)) collection->CreateItems();
  list.AddUpdate(obj, obj->Path(), 8193, 2);
  return true;
}

// UndoChunk reads in this order: old path, new path, old track, new track, old alone byte, old
// offset.
void TSlideShowUndoMove::WriteMove(IZirpStream& writer, const Ref<IPath>& oldPath, TSlideShowObject* obj,
                                   std::int32_t oldOffset, bool oldAlone, std::int32_t oldTrack) {
  writer.BeginWriteChunk(kUndoMoveChunkID);
  WritePath(writer, oldPath);
  WritePath(writer, obj->Path());
  writer.WriteInteger(oldTrack);
  writer.WriteInteger(obj->GetTrack());
  writer.WriteByte(oldAlone ? 1 : 0);
  writer.WriteInteger(oldOffset);
  writer.EndWriteChunk();
}

// False without an open writer or object, or when writing throws.
bool TSlideShowUndoMove::RecordMove(TSlideShowObject* obj, const Ref<IPath>& oldPath, std::int32_t oldOffset,
                                    bool oldAlone, std::int32_t oldTrack) {
  if (!Writer() || !obj) return false;
  try {
    WriteMove(*Writer(), oldPath, obj, oldOffset, oldAlone, oldTrack);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The new track and the old alone byte are read only to reach the offset. An empty old path, or
// one equal to the current path, means only the track changed.
bool TSlideShowUndoMove::UndoChunk(IZirpStream& reader, TSlideShowUndoList& list) {
  const Ref<IPath> oldPath = ReadPath(reader);
  const Ref<IPath> path = oldPath ? ReadPath(reader) : nullptr;
  if (!path) return false;
  const std::int32_t oldTrack = reader.ReadInteger();
  reader.ReadInteger();  // the track after the move
  reader.ReadByte();     // alone before the move
  const std::int32_t oldOffset = reader.ReadInteger();
  TSlideShowObjectList* root = RootOf(list);
  TSlideShowObject* obj = FindObjectByPath(root, path);
  if (!obj || !obj->OwnerList()) return false;
  if (oldPath->GetCount() == 0 || SamePath(oldPath, path)) {
    // A track change.
    obj->SetTrack(oldTrack);
    list.AddUpdate(obj, path, kChangeRead, 4);
    return true;
  }
  // The old place must exist before the object leaves the current one.
  list.AddUpdate(obj, path, kChangeRead, 3);
  TSlideShowObjectList* from = obj->OwnerList();
  const int fromIndex = obj->Index();
  // If reinsertion fails, the object goes back to its former index, clamped to the list's current
  // count.
  from->RemoveObject(obj, false);
  obj->SetTrack(oldTrack);
  if (!InsertObjectAtPath(root, obj, oldPath)) {
    from->InsertObject(std::min(fromIndex, from->GetCount()), obj);
    return false;
  }
  // Insertion may change the track, so it is set again unless the new parent is a collage.
  if (!QueryAs<ICollage>(obj->GetParentObject())) obj->SetTrack(oldTrack);
  if (Ref<IPlayable> playable = QueryAs<IPlayable>(obj)) playable->SetOffset(oldOffset);
  list.AddUpdate(obj, obj->Path(), kChangeRead, 2);
  return true;
}

// Nil for unknown kinds. Both insert kinds share one class, which keeps the kind for its caption.
std::unique_ptr<TSlideShowUndoStep> CreateUndoStep(std::uint8_t kind) {
  switch (kind) {
    case kUndoModify:
      return std::make_unique<TSlideShowUndoModify>();
    case kUndoInsert:
    case kUndoInsertGroup:
      return std::make_unique<TSlideShowUndoInsert>(kind);
    case kUndoDelete:
      return std::make_unique<TSlideShowUndoDelete>();
    case kUndoMove:
      return std::make_unique<TSlideShowUndoMove>();
    default:
      return nullptr;
  }
}

// ---- the list

TSlideShowUndoList::TSlideShowUndoList(TSlideShowBase* show) : show_(show) {}

TSlideShowUndoList::~TSlideShowUndoList() = default;

// current_ points into steps_, so it is cleared before the steps go.
void TSlideShowUndoList::Clear() {
  current_ = nullptr;
  suspended_.clear();
  steps_.clear();
}

// The step's writer is ended before the step is added.
void TSlideShowUndoList::AppendStep(std::unique_ptr<TSlideShowUndoStep> step) {
  if (!step) return;
  step->End();
  steps_.push_back(std::move(step));
}

// Refused while a step is open or when the newest step is chained to others.
bool TSlideShowUndoList::DropNewestStep() {
  if (steps_.empty() || current_ || steps_.back()->ChainFlag != 0) return false;
  steps_.pop_back();
  Changed();
  return true;
}

// Example: a settings dialog closed without changes gives a one-record modify step whose bytes
// equal a fresh recording, so the step is dropped.
bool TSlideShowUndoList::DropNewestStepIfUnchanged(TSlideShowObject* obj) {
  if (!obj || steps_.empty() || current_) return false;
  const TSlideShowUndoStep& newest = *steps_.back();
  if (newest.Kind() != kUndoModify || newest.ChainFlag != 0 || newest.RecordCount() != 1) return false;
  // The object recorded afresh, as the step recorded it; equal bytes restore nothing.
  TSlideShowUndoModify probe;
  if (!probe.RecordList({obj}, newest.Caption, 0)) return false;
  try {
    if (probe.StoredBytes() != newest.StoredBytes()) return false;
  } catch (const std::exception&) {
    // A step whose file cannot be read back is kept: it is not known to change nothing.
    return false;
  }
  return DropNewestStep();
}

std::string TSlideShowUndoList::GetUndoCaption() const { return steps_.empty() ? std::string() : steps_.back()->Caption; }

// A step chained with flag 1 and given no caption takes the caption of the newest step. The step
// is added at once and becomes current.
void TSlideShowUndoList::OpenStep(const std::string& caption, std::uint8_t kind, std::uint8_t chainFlag) {
  std::unique_ptr<TSlideShowUndoStep> step = CreateUndoStep(kind);
  if (!step) return;
  step->ChainFlag = chainFlag;
  std::string text = caption;
  if (text.empty() && chainFlag == 1 && !steps_.empty()) text = steps_.back()->Caption;
  step->Begin(text);
  current_ = step.get();
  steps_.push_back(std::move(step));
}

void TSlideShowUndoList::RemoveStep(TSlideShowUndoStep* step) {
  auto it = std::find_if(steps_.begin(), steps_.end(), [&](const auto& s) { return s.get() == step; });
  if (it != steps_.end()) steps_.erase(it);
}

// Emptiness is read before End, from the open writer's chunk count. Drop removes the step in any
// case, DropEmpty only when nothing was recorded.
void TSlideShowUndoList::CloseCurrent(bool drop, bool dropEmpty) {
  TSlideShowUndoStep* step = current_;
  if (!step) return;
  current_ = nullptr;
  const bool empty = step->RecordCount() == 0;
  step->End();
  if (drop || (dropEmpty && empty)) RemoveStep(step);
}

// Kinds above kUndoMove are ignored. The outer step's kind and caption go on the suspended stack,
// so EndStep or CancelStep can reopen it.
void TSlideShowUndoList::BeginStep(const std::string& caption, std::uint8_t kind, std::uint8_t chainFlag) {
  if (kind > kUndoMove) return;
  if (current_) {
    // A group inside a group: what the outer step recorded so far becomes a step of its own, and
    // the inner one is chained to it.
    suspended_.push_back({current_->Kind(), current_->Caption});
    CloseCurrent(false, currentIsContinuation_);
    if (chainFlag == 0) chainFlag = 1;
  }
  currentIsContinuation_ = false;
  OpenStep(caption, kind, chainFlag);
}

// Example: Begin A, Begin B, End B, End A leaves A1, B (flag 1) and A2 (flag 1), where A2 is
// dropped if it recorded nothing; Undo then walks back from A2 to A1.
void TSlideShowUndoList::EndStep() {
  if (!current_) return;
  CloseCurrent(false, currentIsContinuation_);
  currentIsContinuation_ = false;
  if (!suspended_.empty()) {
    const TSuspended outer = suspended_.back();
    suspended_.pop_back();
    OpenStep(outer.Caption, outer.Kind, 1);
    currentIsContinuation_ = true;
  }
  MemoryCheck();
  Changed();
}

// The current step goes whatever it recorded, and the suspended outer step, if any, resumes as a
// continuation.
void TSlideShowUndoList::CancelStep() {
  if (!current_) return;
  CloseCurrent(true, true);
  currentIsContinuation_ = false;
  if (!suspended_.empty()) {
    const TSuspended outer = suspended_.back();
    suspended_.pop_back();
    OpenStep(outer.Caption, outer.Kind, 1);
    currentIsContinuation_ = true;
  }
}

// False when no step is open.
bool TSlideShowUndoList::RecordObject(TSlideShowObject* obj, bool recursive) {
  return current_ && current_->Record(obj, recursive);
}

// A whole step in one call. Inside an open group it nests like BeginStep.
bool TSlideShowUndoList::AddSteps(const std::vector<TSlideShowObject*>& objects, const std::string& caption,
                                  std::uint8_t chainFlag, std::uint8_t kind) {
  if (kind > kUndoMove) return false;
  BeginStep(caption, kind, chainFlag);
  if (!current_) return false;
  bool ok = true;
  for (TSlideShowObject* obj : objects)
    if (obj && !current_->Record(GetCompositeOwnerOrSelf(obj), current_->RecordsChildren())) ok = false;
  EndStep();
  return ok;
}

bool TSlideShowUndoList::AddStep(TSlideShowObject* obj, const std::string& caption, std::uint8_t chainFlag,
                                 std::uint8_t kind) {
  return AddSteps(std::vector<TSlideShowObject*>{obj}, caption, chainFlag, kind);
}

// Keeps the place before a move; RecordMove writes it after the move.
void TSlideShowUndoList::RememberMoveSource(TSlideShowObject* obj) {
  if (!obj) return;
  movePath_ = obj->Path();
  moveTrack_ = obj->GetTrack();
  moveAlone_ = !obj->IsTrackShared();
  Ref<IPlayable> playable = QueryAs<IPlayable>(obj);
  moveOffset_ = playable ? playable->GetOffset() : 0;
}

void TSlideShowUndoList::ForgetMoveSource() {
  movePath_ = nullptr;
  moveTrack_ = 0;
  moveOffset_ = 0;
  moveAlone_ = false;
}

// Written only when the open step is a move step; the remembered place is forgotten either way.
void TSlideShowUndoList::RecordMove(TSlideShowObject* obj) {
  if (auto* move = dynamic_cast<TSlideShowUndoMove*>(current_))
    move->RecordMove(obj, movePath_, moveOffset_, moveAlone_, moveTrack_);
  ForgetMoveSource();
}

// False without steps. Open groups are closed first. A step with a nonzero flag leads on to the
// step before it, and a flag-0 step does so only when that step has flag 2 or 3. A failed step
// makes the result False but does not stop the chain.
bool TSlideShowUndoList::Undo(bool dryRun) {
  if (steps_.empty()) return false;
  // Undo closes what is still being recorded: an open group ends here.
  while (current_) {
    CloseCurrent(false, currentIsContinuation_);
    currentIsContinuation_ = false;
  }
  suspended_.clear();
  bool ok = true;
  while (!steps_.empty()) {
    std::unique_ptr<TSlideShowUndoStep> step = std::move(steps_.back());
    steps_.pop_back();
    bool goOn = step->ChainFlag != 0;
    if (!goOn && !steps_.empty()) goOn = steps_.back()->ChainFlag == 2 || steps_.back()->ChainFlag == 3;
    if (!step->Undo(*this, dryRun)) ok = false;
    if (!goOn) break;
  }
  MemoryCheck();
  Changed();
  RecalcStartTimes();
  return ok;
}

// Nothing happens without a show.
void TSlideShowUndoList::AddUpdate(TSlideShowObject* obj, const Ref<IPath>& path, std::uint16_t kind,
                                   std::uint8_t flag) {
  if (show_) show_->AddUpdateRecord(show_, obj, path, kind, flag);
}

// The temp directory unless a folder is set; the result always ends in '/', so SwapOut only adds a
// file name.
std::string TSlideShowUndoList::GetUndoFolder() const {
  std::string base = tempFolder_.empty() ? GetTempDirectory() : tempFolder_;
  if (!base.empty() && base.back() != '/') base += '/';
  return base + kUndoFolderName + "/";
}

// Steps count only while in memory. Over the limit, every closed step in memory is swapped out,
// newest first, until the first failure. A failure is reported only once for the list.
void TSlideShowUndoList::MemoryCheck() {
  std::int64_t total = 0;
  for (const auto& step : steps_) total += step->DataSize();
  if (total <= sizeLimit_) return;
  std::string error;
  const std::string folder = GetUndoFolder();
  bool ok = EnsurePrivateFolder(folder, error);
  for (auto it = steps_.rbegin(); ok && it != steps_.rend(); ++it) {
    TSlideShowUndoStep* step = it->get();
    // An open step is still being written; steps already out have nothing in memory.
    if (step->IsOpen() || step->DataSize() == 0) continue;
    if (!step->SwapOut(folder, error)) ok = false;
  }
  if (ok || spillFailureReported_) return;
  spillFailureReported_ = true;
  const std::string message = Format(Tr(SUndoStepNotSpilled), {TrMessage(error)});
  if (OnSpillFailed)
    OnSpillFailed(message);
  else
    std::fprintf(stderr, "%s\n", message.c_str());
}

void TSlideShowUndoList::Changed() {
  if (OnChange) OnChange(show_);
}

// Every start time is invalidated before any is recalculated.
void TSlideShowUndoList::RecalcStartTimes() {
  TSlideShowObjectList* root = show_ ? show_->GetRootList() : nullptr;
  if (!root) return;
  std::vector<TSlideShowObject*> all;
  root->CollectObjects(all);
  for (TSlideShowObject* obj : all)
    if (Ref<IPlayable> playable = QueryAs<IPlayable>(obj)) playable->InvalidateStartTime();
  // Only the show start times that were known are brought up to date: one never computed (-1, as
  // documents store it until a run computes it) stays unknown, so an undo leaves the records of the
  // objects it did not touch as they were.
  for (TSlideShowObject* obj : all)
    if (Ref<IPlayable> playable = QueryAs<IPlayable>(obj); playable && playable->GetShowStartTime() != -1)
      playable->SetShowStartTime(playable->CalcShowStartTime());
}

// ---- the objects' facade

TISlideShowUndo::TISlideShowUndo(TSlideShowObject* obj)
    : Implements(static_cast<IInterface*>(static_cast<ISlideShowObject*>(obj))), obj_(obj) {}

// Nil when the object belongs to no show or the show has no undo list.
TSlideShowUndoList* TISlideShowUndo::List() {
  TSlideShowBase* show = obj_->GetSlideShow();
  return show ? show->GetUndoList() : nullptr;
}

// An empty event without a list; SetOnChange then does nothing.
TNotifyEvent TISlideShowUndo::GetOnChange() {
  TSlideShowUndoList* list = List();
  return list ? list->OnChange : TNotifyEvent();
}

void TISlideShowUndo::SetOnChange(const TNotifyEvent& value) {
  if (TSlideShowUndoList* list = List()) list->OnChange = value;
}

bool TISlideShowUndo::CanUndo() {
  TSlideShowUndoList* list = List();
  return list && list->CanUndo();
}

bool TISlideShowUndo::Undo(bool dryRun) {
  TSlideShowUndoList* list = List();
  return list && list->Undo(dryRun);
}

std::string TISlideShowUndo::GetUndoCaption() {
  TSlideShowUndoList* list = List();
  return list ? list->GetUndoCaption() : std::string();
}

bool TISlideShowUndo::AddSteps(const std::vector<TSlideShowObject*>& objects, const std::string& caption,
                               std::uint8_t chainFlag, std::uint8_t kind) {
  TSlideShowUndoList* list = List();
  return list && list->AddSteps(objects, caption, chainFlag, kind);
}

bool TISlideShowUndo::AddStep(TSlideShowObject* obj, const std::string& caption, std::uint8_t chainFlag,
                              std::uint8_t kind) {
  TSlideShowUndoList* list = List();
  return list && list->AddStep(obj, caption, chainFlag, kind);
}

void TISlideShowUndo::BeginStep(const std::string& caption, std::uint8_t kind, std::uint8_t chainFlag) {
  if (TSlideShowUndoList* list = List()) list->BeginStep(caption, kind, chainFlag);
}

bool TISlideShowUndo::RecordObject(TSlideShowObject* obj, bool recursive) {
  TSlideShowUndoList* list = List();
  return list && list->RecordObject(obj, recursive);
}

void TISlideShowUndo::RememberMoveSource(TSlideShowObject* obj) {
  if (TSlideShowUndoList* list = List()) list->RememberMoveSource(obj);
}

void TISlideShowUndo::ForgetMoveSource() {
  if (TSlideShowUndoList* list = List()) list->ForgetMoveSource();
}

void TISlideShowUndo::RecordMove(TSlideShowObject* obj) {
  if (TSlideShowUndoList* list = List()) list->RecordMove(obj);
}

void TISlideShowUndo::CancelStep() {
  if (TSlideShowUndoList* list = List()) list->CancelStep();
}

void TISlideShowUndo::EndStep() {
  if (TSlideShowUndoList* list = List()) list->EndStep();
}

// Nil for a nil list or a list outside any show.
TSlideShowUndoList* UndoListOf(TSlideShowObjectList* list) {
  TSlideShowBase* show = list ? list->GetSlideShow() : nullptr;
  return show ? show->GetUndoList() : nullptr;
}

}  // namespace ost
