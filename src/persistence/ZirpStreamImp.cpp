/*
 * Reads and writes a chunked binary stream over a TStream: a file header at offset 0 holding
 * magic, chunk count and size, then chunks that each start with a header of magic, ID and size,
 * holding sub-chunks that start with a length word and an optional ID. Writers call a Begin
 * method, which pushes an item onto a TChunkStack and writes a placeholder header; popping the
 * item patches in the real size once the content is out. Readers push items whose headers are
 * checked against ReadLimit, the end of the innermost open container. Finish closes what is still
 * open and rewrites the file header. Sub-streams are windows on the parent through TPartialStream,
 * and files go through TSafeFileStream, which replaces the target only on CommitZirpFile.
 */
#include "persistence/ZirpStreamImp.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "persistence/PartialStream.h"
#include "persistence/StreamImp.h"
#include "platform/Encoding.h"

namespace ost {

// Headers, counts and GUIDs are written and read by copying their bytes, so the file layout is the
// host's layout.
static_assert(std::endian::native == std::endian::little, "the stored layouts are little-endian");

namespace {

// The UTF-8 byte order mark, written before every string from WriteString so that ReadString can
// tell these strings from older ANSI ones.
constexpr char kUtf8Mark[3] = {'\xEF', '\xBB', '\xBF'};

// Writes Count bytes at Pos and returns to Back, also when the write fails.
void PatchAt(TStream& s, std::int64_t pos, const void* data, std::int32_t count, std::int64_t back) {
  s.SetPosition(pos);
  try {
    s.WriteBuffer(data, count);
  } catch (...) {
    s.SetPosition(back);
    throw;
  }
  s.SetPosition(back);
}

}  // namespace

// Codes that are not listed, negative ones included, get the generic unknown-error text.
std::string ZirpErrorMessage(std::int32_t code) {
  switch (code) {
    case zeNoError: return "kein Fehler";
    case zeCantOpenFile: return "Datei kann nicht geöffnet werden!";
    case zeFileNotFound: return "Datei kann nicht gefunden werden!";
    case zeNoZirpFile: return "Keine Zirp-Datei!";
    case zeBadChunkHeader: return "Falscher Chunkheader!";
    case zeBadFileFormat: return "Falsches Dateiformat!";
    case zeCantCreateFile: return "Datei konnte nicht erstellt werden!";
    case zeReadError: return "Fehler beim Lesen der Datei!";
    case zeWriteError: return "Fehler beim Schreiben der Datei!";
    default: return "Unbekannter Fehler!";
  }
}

// ---- containers ----

void TChunkItem::SeekToEnd() { Owner.In().SetPosition(End()); }

// The length word is a zero placeholder that FinishWrite fills in; the ID word is written only for
// a nonzero ID, so the header takes 8 bytes with an ID and 4 without.
void TSubChunkItem::WriteHeader() {
  TStream& s = Owner.Out();
  Start = s.GetPosition();
  const std::uint32_t words[2] = {0, static_cast<std::uint32_t>(ID)};
  s.WriteBuffer(words, ID != 0 ? 8 : 4);
}

// The length counts header and content. Example: ID 5 and 10 content bytes, Start 100, end 118:
// Size is 18, and the word written at 100 is 18 with kSubChunkHasID set.
void TSubChunkItem::FinishWrite() {
  TStream& s = Owner.Out();
  const std::int64_t end = s.GetPosition();
  const std::int64_t length = end - Start;
  if (length < 0 || length > 0x7FFFFFFF) Owner.Error(zeWriteError);
  Size = static_cast<std::int32_t>(length);
  const std::uint32_t word = static_cast<std::uint32_t>(Size) | (ID != 0 ? kSubChunkHasID : 0);
  PatchAt(s, Start, &word, 4, end);
}

// Returns the header size so PushRead can give the content size. Example: a word of 18 with the ID
// flag reads an ID and returns 8, leaving 10 content bytes.
std::int32_t TSubChunkItem::ReadHeader(std::int64_t limit) {
  TStream& s = Owner.In();
  Start = s.GetPosition();
  std::uint32_t word;
  s.ReadBuffer(&word, 4);
  std::int32_t headerSize = 4;
  ID = 0;
  if (word & kSubChunkHasID) {
    word &= ~kSubChunkHasID;
    s.ReadBuffer(&ID, 4);
    headerSize = 8;
  }
  // A length that does not cover its own header would never move a reader forward; one that reaches
  // past the enclosing container or the stream is damage as well.
  if (static_cast<std::int64_t>(word) < headerSize || Start + word > limit) Owner.Error(zeBadChunkHeader);
  Size = static_cast<std::int32_t>(word);
  return headerSize;
}

// Writes the chunk magic with a zero ID and size; FinishWrite later puts in WriteID and the real
// size.
void TZirpChunkItem::WriteHeader() {
  TStream& s = Owner.Out();
  Start = s.GetPosition();
  const TZirpChunkHeader placeholder{kChunkMagic, 0, 0};
  s.WriteBuffer(&placeholder, kChunkHeaderSize);
}

// The size counts from the chunk's first header byte to the current end. Each chunk finished here
// raises the count that WriteHeader stores in the file header.
void TZirpChunkItem::FinishWrite() {
  TStream& s = Owner.Out();
  const std::int64_t end = s.GetPosition();
  const std::int64_t length = end - Start;
  if (length < kChunkHeaderSize || length > INT32_MAX) Owner.Error(zeWriteError);
  Size = static_cast<std::int32_t>(length);
  Header = {kChunkMagic, WriteID, Size};
  PatchAt(s, Start, &Header, kChunkHeaderSize, end);
  Owner.IncChunkCount();
}

// The magic, a size of at least a header, and an end within Limit are all required before the size
// is taken.
std::int32_t TZirpChunkItem::ReadHeader(std::int64_t limit) {
  TStream& s = Owner.In();
  Start = s.GetPosition();
  s.ReadBuffer(&Header, kChunkHeaderSize);
  if (Header.Magic != kChunkMagic || Header.Size < kChunkHeaderSize || Start + Header.Size > limit)
    Owner.Error(zeBadChunkHeader);
  Size = Header.Size;
  return 4;
}

// Returns the index of the new item, which is 0 for the outermost item of this stack.
std::int32_t TChunkStack::PushWrite(std::unique_ptr<TChunkItem> item) {
  item->WriteHeader();
  items_.push_back(std::move(item));
  return static_cast<std::int32_t>(items_.size() - 1);
}

// Returns the number of bytes after the item's header.
std::int32_t TChunkStack::PushRead(std::unique_ptr<TChunkItem> item, std::int64_t limit) {
  const std::int32_t headerSize = item->ReadHeader(limit);
  const std::int32_t contentSize = item->Size - headerSize;
  items_.push_back(std::move(item));
  return contentSize;
}

// The item leaves the stack before FinishWrite runs, so a throwing FinishWrite still shrinks the
// stack; Finish relies on this to end its loop.
void TChunkStack::PopWrite() {
  if (items_.empty()) return;
  std::unique_ptr<TChunkItem> top = std::move(items_.back());
  items_.pop_back();
  top->FinishWrite();
}

// Seeking to the item's end skips whatever content the reader left unread.
void TChunkStack::PopRead() {
  if (items_.empty()) return;
  std::unique_ptr<TChunkItem> top = std::move(items_.back());
  items_.pop_back();
  top->SeekToEnd();
}

// ---- the stream object ----

TZirpStream::TZirpStream(TStream* stream, std::uint8_t mode) { Open(stream, mode); }

// Finish catches its own failures, so destruction never throws from here.
TZirpStream::~TZirpStream() {
  Finish();
  Detach();
}

void TZirpStream::Open(TStream* stream, std::uint8_t mode) { OpenOwned(stream, mode, false); }

// Clears all state from any previous stream first. Create writes a header at 0 so that chunks
// follow it; the read modes read and check the header. Headers whose version has no 64-bit size
// get Size64 from Size32. Any other mode reads nothing and keeps the stream's position.
void TZirpStream::OpenOwned(TStream* stream, std::uint8_t mode, bool owns) {
  Detach();
  stream_ = stream;
  ownsStream_ = owns && stream;
  chunkCount_ = 0;
  header_ = TZirpHeader();
  readSubChunks_.Clear();
  writeSubChunks_.Clear();
  writeChunks_.Clear();
  readChunks_.Clear();
  mode_ = mode;
  finished_ = false;
  if (!stream_) return;
  try {
    if (mode == zmCreate) {
      stream_->SetPosition(0);
      WriteHeader();
    } else if (mode == zmRead || mode == zmReadWrite) {
      stream_->SetPosition(0);
      stream_->ReadBuffer(&header_, kZirpHeaderSize);
      if (header_.Magic != kZirpMagic) Error(zeNoZirpFile);
      chunkCount_ = header_.ChunkCount;
      if (static_cast<std::int32_t>(header_.HeaderVersion) <= kZirpLastHeaderVersionWithout64BitSize)
        header_.Size64 = static_cast<std::int32_t>(header_.Size32);
    }
  } catch (...) {
    // A stream that failed to open is closed: destroying the object must not write a header into
    // what is no chunked stream.
    mode_ = zmClosed;
    throw;
  }
}

// A null IStream only detaches; otherwise the wrapper is owned and released by Detach.
void TZirpStream::OpenIStream(const Ref<IStream>& stream, std::uint8_t mode) {
  if (!stream) {
    Detach();
    return;
  }
  OpenOwned(New<TIStreamWrapper>(stream), mode, true);
}

// Stores the current chunk count and stream size at offset 0 and then returns to the former
// position. Size32 keeps only the low 32 bits of the size.
void TZirpStream::WriteHeader() {
  if (mode_ == zmClosed || !stream_) return;
  const std::int64_t pos = stream_->GetPosition();
  header_.ChunkCount = chunkCount_;
  const std::int64_t size = stream_->GetSize();
  header_.Size32 = static_cast<std::uint32_t>(size);
  header_.Size64 = size;
  stream_->SetPosition(0);
  stream_->WriteBuffer(&header_, kZirpHeaderSize);
  if (pos != 0) stream_->SetPosition(pos);
}

// Only the first call does anything. Sub-chunks are closed before chunks because they lie inside
// them, so a chunk's size covers its finished sub-chunks. The header is rewritten only when a
// chunk was counted or the stream holds bytes.
bool TZirpStream::Finish() noexcept {
  if (finished_) return true;
  finished_ = true;
  bool ok = true;
  for (TChunkStack* stack : {&writeSubChunks_, &writeChunks_}) {
    while (!stack->Empty()) {
      try {
        stack->PopWrite();
      } catch (...) {
        // Finish answers false; the target stream keeps the reason for its writer.
        ok = false;
      }
    }
  }
  readSubChunks_.Clear();
  readChunks_.Clear();
  if ((mode_ == zmCreate || mode_ == zmReadWrite) && stream_) {
    try {
      if (chunkCount_ > 0 || stream_->GetSize() > 0) WriteHeader();
    } catch (...) {
      // Finish answers false; the target stream keeps the reason for its writer.
      ok = false;
    }
  }
  return ok;
}

// The fields are cleared before the release, so the object no longer points at a released stream.
void TZirpStream::Detach() noexcept {
  TStream* s = stream_;
  const bool owned = ownsStream_;
  stream_ = nullptr;
  ownsStream_ = false;
  // A window still referenced through an interface is left to that reference.
  if (owned) ReleaseOwnedObject(s);
}

// Seek, SeekToEnd and Skip do nothing when the stream is closed or detached.
void TZirpStream::Seek(std::int64_t position) {
  if (mode_ != zmClosed && stream_) stream_->SetPosition(position);
}

void TZirpStream::SeekToEnd() {
  if (mode_ != zmClosed && stream_) stream_->Seek(0, TSeekOrigin::soEnd);
}

void TZirpStream::Skip(std::int64_t count) {
  if (mode_ != zmClosed && stream_) stream_->Seek(count, TSeekOrigin::soCurrent);
}

// Counts a detached stream as ended.
bool TZirpStream::EndOfStream() { return !stream_ || stream_->GetPosition() == stream_->GetSize(); }

// False when no item of that stack is open.
bool TZirpStream::EndOf(const TChunkStack& stack) {
  const TChunkItem* top = stack.Top();
  return top && stream_ && stream_->GetPosition() >= top->End();
}

// The tightest end of stream, chunk and sub-chunk. Example: stream size 1000, open chunk ending at
// 600, open sub-chunk ending at 400: the limit is 400.
std::int64_t TZirpStream::ReadLimit() {
  std::int64_t limit = In().GetSize();
  if (const TChunkItem* c = readChunks_.Top()) limit = std::min(limit, c->End());
  if (const TChunkItem* c = readSubChunks_.Top()) limit = std::min(limit, c->End());
  return limit;
}

std::int32_t TZirpStream::BeginWriteSubChunk(std::int32_t id) {
  return writeSubChunks_.PushWrite(std::make_unique<TSubChunkItem>(*this, id));
}

// The ID comes back through Id, and it is 0 when the header carries none.
std::int32_t TZirpStream::BeginReadSubChunkWithID(std::int32_t& id) {
  auto item = std::make_unique<TSubChunkItem>(*this, 0);
  TSubChunkItem* read = item.get();
  const std::int32_t contentSize = readSubChunks_.PushRead(std::move(item), ReadLimit());
  id = read->ID;
  return contentSize;
}

// The callback runs only after the header has been checked.
std::int32_t TZirpStream::BeginReadChunk(TZirpChunkHeader& header) {
  auto item = std::make_unique<TZirpChunkItem>(*this, 0);
  TZirpChunkItem* read = item.get();
  const std::int32_t result = readChunks_.PushRead(std::move(item), ReadLimit());
  header = read->Header;
  if (OnBeginReadChunk) OnBeginReadChunk(header.ID);
  return result;
}

// The callback runs after the placeholder header is written, with the stream positioned at the
// chunk's content.
std::int32_t TZirpStream::BeginWriteChunk(std::int32_t id) {
  const std::int32_t index = writeChunks_.PushWrite(std::make_unique<TZirpChunkItem>(*this, id));
  if (OnBeginWriteChunk) OnBeginWriteChunk(id);
  return index;
}

// ---- values ----

void TZirpStream::WriteString(const std::string& s) {
  // The count includes the three mark bytes and must fit a signed 32-bit integer.
  if (s.size() > static_cast<std::size_t>(INT32_MAX - 3)) Error(zeWriteError);
  const std::int32_t count = static_cast<std::int32_t>(s.size()) + 3;
  // Short strings go out in one piece: count, mark and text.
  char small[64];
  // Up to 57 bytes of text fit the buffer after the count and the mark. Example: 10 bytes give a
  // count of 13 and a single 17-byte write.
  if (s.size() <= sizeof small - 7) {
    std::memcpy(small, &count, 4);
    std::memcpy(small + 4, kUtf8Mark, 3);
    std::memcpy(small + 7, s.data(), s.size());
    Out().WriteBuffer(small, count + 4);
    return;
  }
  TStream& out = Out();
  out.WriteBuffer(&count, 4);
  out.WriteBuffer(kUtf8Mark, 3);
  out.WriteBuffer(s.data(), count - 3);
}

// No mark is written, so ReadString would take these bytes for ANSI text.
void TZirpStream::WriteAnsiString(const std::string& s) {
  if (s.size() > static_cast<std::size_t>(INT32_MAX)) Error(zeWriteError);
  const std::int32_t count = static_cast<std::int32_t>(s.size());
  TStream& out = Out();
  out.WriteBuffer(&count, 4);
  out.WriteBuffer(s.data(), count);
}

// The count is in UTF-16 units of two bytes each; the bound keeps count * 2 within the 32-bit
// range.
void TZirpStream::WriteWideString(const std::string& s) {
  const std::u16string wide = Utf8ToUtf16(s);
  if (wide.size() > static_cast<std::size_t>(INT32_MAX / 2)) Error(zeWriteError);
  const std::int32_t count = static_cast<std::int32_t>(wide.size());
  TStream& out = Out();
  out.WriteBuffer(&count, 4);
  out.WriteBuffer(wide.data(), count * 2);
}

void TZirpStream::WriteGUID(const TGUID& guid) {
  static_assert(sizeof(TGUID) == 16);
  Out().WriteBuffer(&guid, 16);
}

TGUID TZirpStream::ReadGUID() {
  TGUID guid;
  In().ReadBuffer(&guid, 16);
  return guid;
}

// A zero or negative count reads as empty. UnitSize is the number of bytes per counted element.
// Example: a count of 100 with unitSize 2 needs 200 bytes before ReadLimit.
std::int32_t TZirpStream::ReadCount(std::int32_t unitSize) {
  TStream& in = In();
  std::int32_t count;
  in.ReadBuffer(&count, 4);
  if (count <= 0) return 0;
  // A count is trusted only as far as the chunk (or sub-chunk) being read holds the bytes, else the
  // stream: damage can neither make us allocate nor let a string take the next chunk's bytes.
  if (static_cast<std::int64_t>(count) * unitSize > ReadLimit() - in.GetPosition()) Error(zeReadError);
  return count;
}

// A count of at least 3 may begin with the mark; text after the mark that is not valid UTF-8 is
// repaired. Without the mark, the three bytes already read stay as the start of the text.
std::string TZirpStream::ReadString() {
  const std::int32_t count = ReadCount(1);
  if (count == 0) return {};
  TStream& in = In();
  std::string text;
  if (count >= 3) {
    char head[3];
    in.ReadBuffer(head, 3);
    if (std::memcmp(head, kUtf8Mark, 3) == 0) {
      text.resize(static_cast<std::size_t>(count - 3));
      in.ReadBuffer(text.data(), count - 3);
      if (!IsValidUtf8(text)) text = SanitizeUtf8(text);
      return text;
    }
    text.resize(static_cast<std::size_t>(count));
    std::memcpy(text.data(), head, 3);
    in.ReadBuffer(text.data() + 3, count - 3);
  } else {
    text.resize(static_cast<std::size_t>(count));
    in.ReadBuffer(text.data(), count);
  }
  // Files written before the strings were UTF-8 hold them in the ANSI code page.
  return AnsiToUtf8(text);
}

std::string TZirpStream::ReadAnsiString() {
  const std::int32_t count = ReadCount(1);
  std::string s(static_cast<std::size_t>(count), '\0');
  In().ReadBuffer(s.data(), count);
  return s;
}

std::string TZirpStream::ReadWideString() {
  const std::int32_t count = ReadCount(2);
  std::u16string wide(static_cast<std::size_t>(count), u'\0');
  In().ReadBuffer(wide.data(), count * 2);
  return Utf16ToUtf8(wide);
}

// An empty name gives nullptr without a lookup.
TClass TZirpStream::ReadClass() {
  const std::string name = ReadString();
  return name.empty() ? nullptr : GetClass(name);
}

// Prefers the IStream behind a wrapper, then one the TStream itself offers, and otherwise makes a
// new wrapper around it.
Ref<IStream> TZirpStream::GetIStream() {
  if (!stream_) return nullptr;
  if (auto* wrapper = dynamic_cast<TIStreamWrapper*>(stream_)) return wrapper->Stream();
  if (Ref<IStream> own = QueryIStream(stream_)) return own;
  return Ref<IStream>(Make<TTStreamWrapper>(stream_, false));
}

// A negative headerSize means that the recorded size must equal the stream's size. Both the count
// and every chunk are checked, and the stream is left at the first chunk.
void TZirpStream::CheckWholeChunks(bool allowEmpty, std::int64_t headerSize) {
  TStream& in = In();
  const std::int64_t size = in.GetSize();
  const std::int32_t count = header_.ChunkCount;
  if (count < 0 || (count == 0 && !allowEmpty)) Error(zeBadFileFormat);
  if (header_.Size64 != (headerSize < 0 ? size : headerSize)) Error(zeBadFileFormat);
  SeekToFirstChunk();
  // Each chunk takes at least its header and must lie inside the stream, so a damaged count ends
  // with an error at the stream's end.
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int64_t start = in.GetPosition();
    if (start > size - kChunkHeaderSize) Error(zeBadChunkHeader);
    const TZirpChunkHeader header = ReadChunkHeader();
    in.SetPosition(start + header.Size);
  }
  // Bytes after the counted chunks: the count or a chunk's size is wrong.
  if (in.GetPosition() != size) Error(zeBadFileFormat);
  SeekToFirstChunk();
}

// Checks against the whole stream rather than ReadLimit, and pushes nothing onto a stack.
TZirpChunkHeader TZirpStream::ReadChunkHeader() {
  TStream& in = In();
  const std::int64_t start = in.GetPosition();
  TZirpChunkHeader header;
  in.ReadBuffer(&header, kChunkHeaderSize);
  if (header.Magic != kChunkMagic || header.Size < kChunkHeaderSize || start + header.Size > in.GetSize())
    Error(zeBadChunkHeader);
  return header;
}

void TZirpStream::WriteChunkHeader(std::int32_t id, std::int32_t size) {
  const TZirpChunkHeader header{kChunkMagic, id, size};
  Out().WriteBuffer(&header, kChunkHeaderSize);
}

// Returns where the zero header starts so that the caller can write the real one there later.
std::int64_t TZirpStream::ReserveChunkHeader() {
  const std::int64_t start = Out().GetPosition();
  WriteChunkHeader(0, 0);
  return start;
}

// ---- nested streams ----

TZirpStream* TZirpStream::NewOfSameClass() {
  TObject* obj = ClassType()->Create();
  if (auto* same = dynamic_cast<TZirpStream*>(obj)) return same;
  if (obj) obj->Free();
  return New<TZirpStream>();
}

// Kind indexes kModes, so kinds above zsWriteWithHeader are refused. The window starts at the
// parent's position; when reading with a header, it first covers only that header and is then
// sized to the Size64 it records. The other kinds take a copy of the parent's header with a zero
// count.
TZirpStream* TZirpStream::CreateSubStream(std::uint8_t kind, bool growable) {
  if (kind > zsWriteWithHeader || !stream_) return nullptr;
  TZirpStream* sub = NewOfSameClass();
  try {
    const std::int64_t start = stream_->GetPosition();
    TPartialStream* window = New<TPartialStream>(stream_, start, kind == zsReadWithHeader ? kZirpHeaderSize : 0,
                                                 kind == zsReadWithHeader);
    window->DisableRefCounting();
    window->Growable = kind != zsReadWithHeader && growable;
    static constexpr std::uint8_t kModes[] = {zmNoHeader, zmRead, zmCreate};
    sub->OpenOwned(window, kModes[kind], true);
    if (kind == zsReadWithHeader) {
      // A nested stream shorter than its own header would not move the parent forward.
      if (sub->header_.Size64 < kZirpHeaderSize) Error(zeNoZirpFile);
      window->SetWindowSize(sub->header_.Size64);
    } else {
      sub->header_ = header_;
      sub->header_.ChunkCount = 0;
    }
    return sub;
  } catch (...) {
    // nullptr is this call's failure; the half-made sub-stream goes.
    ReleaseOwnedObject(sub);
    return nullptr;
  }
}

// Moves the parent past the window, whatever the sub-stream read or wrote.
void TZirpStream::EndSubStream(TZirpStream* subStream, bool freeIt) {
  if (!subStream) return;
  if (auto* window = dynamic_cast<TPartialStream*>(subStream->stream_))
    Seek(window->Start() + window->GetSize());
  if (freeIt) subStream->Free();
}

// With reference counting on, the returned reference decides the sub-stream's lifetime.
Ref<IZirpStream> TZirpStream::OpenSubStream(std::uint8_t kind, bool growable) {
  TZirpStream* sub = CreateSubStream(kind, growable);
  if (!sub) return nullptr;
  return sub->EnableRefCounting().As<IZirpStream>();
}

// Only moves the parent past the window; the reference still owns the sub-stream.
void TZirpStream::CloseSubStream(const Ref<IInterface>& subStream) {
  Ref<IGetTStream> get = subStream.As<IGetTStream>();
  if (!get) return;
  if (auto* window = dynamic_cast<TPartialStream*>(get->GetTStream())) Seek(window->Start() + window->GetSize());
}

// ---- files and the factory ----

TStream* OpenZirpFileStream(const std::string& fileName, std::uint8_t mode) {
  switch (mode) {
    case zmCreate: return New<TSafeFileStream>(fileName, false);
    case zmReadWrite: return New<TSafeFileStream>(fileName, true);
    case zmRead:
    case zmRaw: return New<TFileStream>(fileName, fmOpenRead | fmShareDenyNone);
    default: return New<TFileStream>(fileName, fmOpenRead | fmShareCompat);
  }
}

// A stream that is not a safe file stream is only detached. When Finish fails, the safe stream is
// abandoned before Commit. The message uses the safe stream's own error text when it has one, and
// the stream is detached before any throw.
void CommitZirpFile(TZirpStream& stream) {
  auto* safe = dynamic_cast<TSafeFileStream*>(stream.GetTStream());
  if (!safe) {
    stream.Detach();
    return;
  }
  const bool finished = stream.Finish();
  if (!finished) safe->Abandon();
  const bool committed = safe->Commit();
  const std::string target = safe->TargetName();
  const std::string why = safe->Error() ? safe->ErrorText() : ZirpErrorMessage(zeWriteError);
  stream.Detach();
  if (!committed) throw EWriteError(Format(SFWriteErrorEx, {target, why}));
}

void FinishZirpFile(TZirpStream& stream) noexcept {
  // The safe stream drops its temporary file when it goes: only CommitZirpFile replaces the file.
  stream.Detach();
}

// When opening fails, the stream may still hold the safe file stream that was opened, so it is
// abandoned before the exception passes on.
void OpenZirpFile(TZirpStream& stream, const std::string& fileName, std::uint8_t mode) {
  try {
    stream.OpenOwned(OpenZirpFileStream(fileName, mode), mode, true);
  } catch (...) {
    // A file that is no chunked stream is left as it was: the copy made for writing is dropped.
    if (auto* safe = dynamic_cast<TSafeFileStream*>(stream.GetTStream())) safe->Abandon();
    throw;
  }
}

TZirpFile::TZirpFile(const std::string& fileName, std::uint8_t mode) { OpenZirpFile(*this, fileName, mode); }

// Without Commit, nothing written replaces the target file.
TZirpFile::~TZirpFile() { FinishZirpFile(*this); }

void TZirpFile::Commit() { CommitZirpFile(*this); }

// Every call creates a new TZirpStreamImp behind the interface reference.
Ref<IInterface> TIZirpStreamCreator::CreateInstance() {
  return Ref<IInterface>(Ref<IZirpStream>(New<TZirpStreamImp>()));
}

}  // namespace ost
