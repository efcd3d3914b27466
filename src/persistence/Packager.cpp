#include "persistence/Packager.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstring>

#include "persistence/PartialStream.h"
#include "platform/FailureReport.h"
#include "platform/StringUtils.h"

namespace ost {
namespace {

// Readers make items from the stored class name, so the item class is known to the class registry
// while the program runs.
struct TRegisterItemClass {
  TRegisterItemClass() { RegisterClass(TPackageFileListItem::StaticClass()); }
  ~TRegisterItemClass() { UnRegisterClass(TPackageFileListItem::StaticClass()); }
} registerItemClass;

// Stored names may use either folder delimiter; they are compared as if both were "/".
std::string UnifyDelimiters(std::string_view name) {
  std::string s(name);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

std::string_view BareName(std::string_view name) {
  const std::size_t delimiter = name.find_last_of("\\/");
  return delimiter == std::string_view::npos ? name : name.substr(delimiter + 1);
}

bool MatchesMask(const std::string& name, const std::string& mask) {
  if (mask == "*" || mask == "*.*") return true;
  return fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD | FNM_NOESCAPE) == 0;
}

// The item's bytes lie inside a package stream of Extent bytes, behind the package header.
bool ItemInside(const TPackageFileListItem& item, std::int64_t extent) {
  return item.Size >= 0 && item.Offset >= kZirpHeaderSize && item.Offset <= extent - item.Size;
}

void PatchChunkHeader(TZirpStream& z, TStream& out, std::int64_t start, std::int32_t id) {
  const std::int64_t end = out.GetPosition();
  const std::int64_t length = end - start;
  if (length < kChunkHeaderSize || length > INT32_MAX) z.Error(zeWriteError);
  out.SetPosition(start);
  z.WriteChunkHeader(id, static_cast<std::int32_t>(length));
  out.SetPosition(end);
}

}  // namespace

// ---- items ----

bool TPackageFileListItem::SaveToZirpStream(IZirpStream& stream) {
  bool begun = false;
  try {
    stream.BeginWriteSubChunk(0);
    begun = true;
    stream.WriteInt64(Offset);
    stream.WriteInt64(Size);
    stream.WriteString(Name);
    stream.EndWriteSubChunk();
    return true;
  } catch (...) {
    if (begun) {
      try {
        stream.EndWriteSubChunk();
      } catch (...) {
        // The item's failure is answered with False; the stream is unusable after it anyway.
        ReportCaughtFailure("Ein Abschnitt des Pakets konnte nicht abgeschlossen werden");
      }
    }
    return false;
  }
}

bool TPackageFileListItem::LoadFromZirpStream(IZirpStream& stream) {
  bool begun = false;
  try {
    stream.BeginReadSubChunk();
    begun = true;
    Offset = stream.ReadInt64();
    Size = stream.ReadInt64();
    Name = stream.ReadString();
    stream.EndReadSubChunk();
    return true;
  } catch (...) {
    if (begun) {
      try {
        stream.EndReadSubChunk();
      } catch (...) {
        // The item's failure is answered with False; the stream is unusable after it anyway.
        ReportCaughtFailure("Ein Abschnitt des Pakets konnte nicht abgeschlossen werden");
      }
    }
    return false;
  }
}

// ---- lists ----

TPackageFileListItem* TFileList::FindByName(std::string_view name) const {
  const std::string wanted = UnifyDelimiters(name);
  for (TObject* obj : Items()) {
    auto* item = static_cast<TPackageFileListItem*>(obj);
    if (SameText(UnifyDelimiters(item->Name), wanted)) return item;
  }
  return nullptr;
}

std::unique_ptr<TFileList> TFileList::FilterByMaskText(std::string_view masks) const {
  TStringList list;
  list.SetText(masks);
  return FilterByMasks(list);
}

std::unique_ptr<TFileList> TFileList::FilterByMasks(const TStringList& masks) const {
  auto result = std::make_unique<TFileList>(false);
  for (TObject* obj : Items()) {
    auto* item = static_cast<TPackageFileListItem*>(obj);
    const std::string bare(BareName(item->Name));
    for (int i = 0; i < masks.GetCount(); ++i) {
      if (MatchesMask(bare, masks.Get(i))) {
        result->Add(item);
        break;
      }
    }
  }
  return result;
}

// ---- the packager ----

TPackager::TPackager() = default;

TPackager::~TPackager() {
  Close();
  items_.Clear();
}

TStream& TPackager::PackageStream() {
  TStream* s = chunkStream_ ? chunkStream_->GetTStream() : nullptr;
  if (!s) throw EZirpError(zeReadError);
  return *s;
}

void TPackager::PutDataChunk(TStream& source, TPackageFileListItem& item) {
  TStream& out = PackageStream();
  const std::int64_t start = chunkStream_->ReserveChunkHeader();
  const std::int64_t size = source.GetSize();
  if (size < 0 || size > INT32_MAX - kChunkHeaderSize) chunkStream_->Error(zeWriteError);
  item.Offset = start + kChunkHeaderSize;
  source.SetPosition(0);
  if (size > 0) out.CopyFrom(source, size);
  item.Size = size;
  PatchChunkHeader(*chunkStream_, out, start, kPackageDataChunkID);
}

void TPackager::PutItemChunk(TPackageFileListItem& item) {
  TStream& out = PackageStream();
  const std::int64_t start = chunkStream_->ReserveChunkHeader();
  chunkStream_->WriteString(item.ClassName());
  if (!item.SaveToZirpStream(*chunkStream_)) chunkStream_->Error(zeWriteError);
  PatchChunkHeader(*chunkStream_, out, start, kPackageItemChunkID);
}

void TPackager::TakeBack(std::int64_t start) noexcept {
  try {
    TStream& out = PackageStream();
    out.SetSize(start);
    out.SetPosition(start);
  } catch (...) {
    ReportCaughtFailure("Ein unvollständiger Eintrag des Pakets konnte nicht zurückgenommen werden");
  }
}

bool TPackager::WriteFileChunk(TStream& source, TPackageFileListItem& item) {
  if (!Writing() || addWindow_) return false;
  std::int64_t start = -1;
  try {
    start = PackageStream().GetPosition();
    PutDataChunk(source, item);
    chunkStream_->IncChunkCount();
    return true;
  } catch (...) {
    // Taken back; WriteError holds the target's reason, the caller names an input's.
    if (start >= 0) TakeBack(start);
    return false;
  }
}

bool TPackager::WriteItemChunk(TPackageFileListItem& item) {
  if (!Writing()) return false;
  std::int64_t start = -1;
  try {
    start = PackageStream().GetPosition();
    PutItemChunk(item);
    chunkStream_->IncChunkCount();
    return true;
  } catch (...) {
    // Taken back; WriteError holds the target's reason, the caller names an input's.
    if (start >= 0) TakeBack(start);
    return false;
  }
}

bool TPackager::ReadItems() {
  items_.Clear();
  readError_.clear();
  if (!chunkStream_) return false;
  try {
    const std::int64_t extent = PackageStream().GetSize();
    // A count beyond the stored int32 range (negative), a size the package does not have, or chunks
    // that end before the package does: the package is damaged, whatever its items say. An empty
    // package (no chunk, a header alone) is whole.
    chunkStream_->CheckWholeChunks(true, headerSize_ >= 0 ? headerSize_ : extent);
    bool all = true;
    for (std::int32_t i = 0; i < chunkStream_->ChunkCount(); ++i) {
      TZirpChunkHeader header;
      chunkStream_->BeginReadChunk(header);
      if (header.ID == kPackageItemChunkID) {
        const TClass cls = GetClass(chunkStream_->ReadString());
        TOwned<TObject> made(cls && cls->InheritsFrom(TPackageFileListItem::StaticClass()) ? cls->Create() : nullptr);
        auto* item = dynamic_cast<TPackageFileListItem*>(made.get());
        if (item && item->LoadFromZirpStream(*chunkStream_) && ItemInside(*item, extent)) {
          made.detach();
          items_.Add(item);
        } else {
          all = false;
        }
      }
      chunkStream_->EndReadChunk();
    }
    return all;
  } catch (...) {
    readError_ = CurrentExceptionText();
    return false;
  }
}

bool TPackager::AddFile(const std::string& fileName, TPackageFileListItem* item) {
  TOwned<TPackageFileListItem> held(item);
  try {
    if (!held) held.reset(New<TPackageFileListItem>(fileName));
    TFileStream source(fileName, fmOpenRead | fmShareDenyWrite);
    // The file being written is no input: a package (or host) cannot hold itself.
    if (const auto* target = dynamic_cast<const TSafeFileStream*>(ownFile_.get());
        target && target->Replaces(source.Identity()))
      return false;
    return AddStream(source, held.detach());
  } catch (...) {
    // An input that cannot be read: the caller names it and why.
    return false;
  }
}

int TPackager::AddFiles(const TStringList& files) {
  int added = 0;
  for (int i = 0; i < files.GetCount(); ++i)
    if (AddFile(files.Get(i))) ++added;
  return added;
}

bool TPackager::AddStream(TStream& source, TPackageFileListItem* item) {
  TOwned<TPackageFileListItem> held(item);
  if (!held || !Writing() || addWindow_) return false;
  std::int64_t start = -1;
  try {
    start = PackageStream().GetPosition();
    PutDataChunk(source, *held);
    PutItemChunk(*held);
    // Both chunks count only once both are written, so a failure leaves the package as it was.
    chunkStream_->IncChunkCount();
    chunkStream_->IncChunkCount();
    items_.Add(held.detach());
    return true;
  } catch (...) {
    // Taken back; WriteError holds the target's reason, the caller names an input's.
    if (start >= 0) TakeBack(start);
    return false;
  }
}

TPartialStream* TPackager::BeginAddStream(TPackageFileListItem* item) {
  TOwned<TPackageFileListItem> held(item);
  if (!held || !Writing() || addWindow_) return nullptr;
  std::int64_t start = -1;
  try {
    TStream& out = PackageStream();
    start = out.GetPosition();
    chunkStream_->ReserveChunkHeader();
    held->Offset = start + kChunkHeaderSize;
    addWindow_.reset(New<TPartialStream>(&out, held->Offset, 0, false));
    addItem_ = std::move(held);
    addChunkStart_ = start;
    return addWindow_.get();
  } catch (...) {
    // Taken back; WriteError holds the target's reason.
    if (start >= 0) TakeBack(start);
    return nullptr;
  }
}

void TPackager::DropAdd() noexcept {
  addWindow_.reset();
  addItem_.reset();
  addChunkStart_ = 0;
}

bool TPackager::EndAddStream() {
  if (!addWindow_) return false;
  bool ok = false;
  try {
    TStream& out = PackageStream();
    out.Seek(0, TSeekOrigin::soEnd);
    addItem_->Size = out.GetPosition() - addItem_->Offset;
    PatchChunkHeader(*chunkStream_, out, addChunkStart_, kPackageDataChunkID);
    chunkStream_->IncChunkCount();
    ok = WriteItemChunk(*addItem_);
  } catch (...) {
    // Taken back; WriteError holds the target's reason.
    TakeBack(addChunkStart_);
  }
  DropAdd();
  return ok;
}

void TPackager::StartPackage(TStream* stream) {
  if (!stream) throw EZirpError(zeCantCreateFile);
  // A package replaces what the stream held; old bytes behind it would count as package bytes.
  stream->SetSize(0);
  chunkStream_.reset(New<TZirpStreamWinTypes>());
  chunkStream_->Open(stream, zmCreate);
  chunkStream_->SetFormatType(kPackageFormatType);
  chunkStream_->SetFormatVersion(kPackageFormatVersion);
}

bool TPackager::CreatePackageFile(const std::string& fileName) {
  Close();
  writeError_.clear();
  try {
    ownFile_.reset(New<TSafeFileStream>(fileName, false));
    StartPackage(ownFile_.get());
    state_ = psCreated;
    return true;
  } catch (...) {
    // WriteError or the target's own state tells the caller why.
    Close();
    return false;
  }
}

bool TPackager::CreatePackage(TStream* stream) {
  Close();
  try {
    StartPackage(stream);
    state_ = psCreated;
    return true;
  } catch (...) {
    // The caller's stream keeps its own error.
    Close();
    return false;
  }
}

bool TPackager::AppendToFile(const std::string& hostFileName) {
  Close();
  writeError_.clear();
  try {
    // The package goes onto a copy of the host, which replaces it only when Close succeeds: a failed
    // append cannot damage the host, and a running program's file is never written to. The host's
    // bytes go through the copy's own writes, so a copy that runs out of room says why (WriteError).
    TFileStream source(hostFileName, fmOpenRead);
    auto* host = New<TSafeFileStream>(hostFileName, false);
    ownFile_.reset(host);
    host->CopyFrom(source, 0);
    packageStart_ = host->GetSize();
    hostWindow_.reset(New<TPartialStream>(host, packageStart_, 0, false));
    hostWindow_->Growable = true;
    StartPackage(hostWindow_.get());
    state_ = psAppending;
    return true;
  } catch (...) {
    // WriteError or the host's own state tells the caller why.
    Close();
    return false;
  }
}

void TPackager::Abandon() {
  abandon_ = true;
  Close();
}

bool TPackager::Close() {
  bool ok = !abandon_;
  abandon_ = false;
  if (chunkStream_ && ok) {
    // An open-ended add that was never finished is taken out again.
    if (addWindow_) {
      TakeBack(addChunkStart_);
      DropAdd();
    }
    try {
      if (state_ == psAppending) {
        TStream& out = PackageStream();
        out.Seek(0, TSeekOrigin::soEnd);
        chunkStream_->WriteBuffer(kPackageTrailerMagic, 4);
        chunkStream_->WriteInt64(packageStart_);
        chunkStream_->WriteInt64(out.GetSize());
      }
      ok = chunkStream_->Finish();
      // A write that was taken back may have left bytes behind the trailer in the host's copy.
      if (ok && state_ == psAppending) ownFile_->SetSize(packageStart_ + hostWindow_->GetSize());
    } catch (...) {
      // The target's stream keeps a write's reason for WriteError below.
      ok = false;
    }
  }
  FreeStreams();
  if (auto* safe = dynamic_cast<TSafeFileStream*>(ownFile_.get())) {
    if (!ok) safe->Abandon();
    ok = safe->Commit() && ok;
    if (safe->Error()) writeError_ = safe->ErrorText();
  }
  ownFile_.reset();
  items_.Clear();
  state_ = psClosed;
  packageStart_ = 0;
  return ok;
}

void TPackager::FreeStreams() noexcept {
  DropAdd();
  if (chunkStream_) chunkStream_->Detach();
  chunkStream_.reset();
  hostWindow_.reset();
  // Item windows handed out keep the source alive for themselves.
  readWindow_.reset();
  source_ = nullptr;
  sourceStart_ = 0;
}

bool TPackager::ReadPackage(const Ref<TReadAtSource>& source, std::int64_t start, std::int64_t extent,
                            std::int64_t headerSize) {
  headerSize_ = headerSize;
  source_ = source;
  sourceStart_ = start;
  readWindow_.reset(New<TReadAtWindow>(source, start, extent));
  chunkStream_.reset(New<TZirpStreamWinTypes>());
  chunkStream_->Open(readWindow_.get(), zmRead);
  if (chunkStream_->GetFormatType() != kPackageFormatType) return false;
  return ReadItems();
}

bool TPackager::OpenPackageFile(const std::string& fileName) {
  Close();
  readError_.clear();
  try {
    const Ref<TReadAtSource> file(Make<TFileReadAtSource>(fileName));
    if (ReadPackage(file, 0, file->GetSize(), file->GetSize())) {
      state_ = psOpen;
      return true;
    }
  } catch (...) {
    // Why the package cannot be opened, for ReadError.
    readError_ = CurrentExceptionText();
  }
  Close();
  return false;
}

bool TPackager::OpenPackage(TStream* stream) {
  Close();
  readError_.clear();
  try {
    if (stream) {
      const Ref<TReadAtSource> shared(Make<TStreamReadAtSource>(stream));
      if (ReadPackage(shared, 0, shared->GetSize(), shared->GetSize())) {
        state_ = psOpen;
        return true;
      }
    }
  } catch (...) {
    // Why the package cannot be opened, for ReadError.
    readError_ = CurrentExceptionText();
  }
  Close();
  return false;
}

bool TPackager::OpenAppendedPackage(const std::string& fileName) {
  Close();
  readError_.clear();
  try {
    const Ref<TReadAtSource> host(Make<TFileReadAtSource>(fileName));
    const std::int64_t size = host->GetSize();
    if (size >= kPackageTrailerSize) {
      char trailer[kPackageTrailerSize];
      if (host->ReadAt(size - kPackageTrailerSize, trailer, kPackageTrailerSize) != kPackageTrailerSize)
        throw EReadError(SReadError);
      std::int64_t start, window;
      std::memcpy(&start, trailer + 4, 8);
      std::memcpy(&window, trailer + 12, 8);
      // The window runs from the package start up to and including the trailer's first 12 bytes; it
      // must hold a header and lie inside the file, or the trailer is damaged.
      const std::int64_t windowEnd = size - (kPackageTrailerSize - kPackageTrailerCounted);
      if (std::memcmp(trailer, kPackageTrailerMagic, 4) == 0 && start >= 0 &&
          window >= kZirpHeaderSize + kPackageTrailerCounted && start <= windowEnd - window) {
        packageStart_ = start;
        // The package proper ends where the trailer begins; only its chunks are readable.
        // Its header's size fields count the whole trailer as well.
        if (ReadPackage(host, start, window - kPackageTrailerCounted,
                        window - kPackageTrailerCounted + kPackageTrailerSize)) {
          state_ = psOpenAppended;
          return true;
        }
      }
    }
  } catch (...) {
    // Why the package cannot be opened, for ReadError.
    readError_ = CurrentExceptionText();
  }
  Close();
  return false;
}

bool TPackager::HasAppendedPackage(const std::string& fileName) {
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    const std::int64_t size = file.GetSize();
    if (size < kPackageTrailerSize) return false;
    char magic[4];
    file.SetPosition(size - kPackageTrailerSize);
    file.ReadBuffer(magic, 4);
    return std::memcmp(magic, kPackageTrailerMagic, 4) == 0;
  } catch (...) {
    // Probing: a file that cannot be read carries no package; opening it says why.
    return false;
  }
}

TOwned<TStream> TPackager::GetFileStream(std::string_view name) {
  const TPackageFileListItem* item = items_.FindByName(name);
  return item ? GetItemStream(*item) : nullptr;
}

TOwned<TStream> TPackager::GetItemStream(const TPackageFileListItem& item) {
  try {
    if (source_) {
      // Reading: nothing here moves, so any thread may ask at once.
      if (!ItemInside(item, readWindow_->GetSize())) return nullptr;
      return TOwned<TStream>(New<TReadAtWindow>(source_, sourceStart_ + item.Offset, item.Size));
    }
    TStream& package = PackageStream();
    if (!ItemInside(item, package.GetSize())) return nullptr;
    return TOwned<TStream>(New<TPartialStream>(&package, item.Offset, item.Size, false));
  } catch (...) {
    // nullptr is "cannot be opened"; the caller names the item.
    return nullptr;
  }
}

TOwned<TStream> TPackager::GetStreamByIndex(int index) {
  if (index < 0 || index >= items_.GetCount()) return nullptr;
  return GetItemStream(*items_.GetItem(index));
}

bool TPackager::ExtractFile(const TPackageFileListItem& item, const std::string& fileName) {
  writeError_.clear();
  TOwned<TStream> source = GetItemStream(item);
  if (!source) return false;
  TOwned<TSafeFileStream> target;
  try {
    target.reset(New<TSafeFileStream>(fileName, false));
    // Extracting onto the package file itself would replace the package by its own item.
    if (const auto* package = dynamic_cast<const TFileReadAtSource*>(source_.get());
        package && target->Replaces(package->Identity()))
      return false;
    target->CopyFrom(*source, 0);
    if (target->Commit()) return true;
  } catch (...) {
    // The reason, where the system gave one, is the target's; the temporary file goes with it.
  }
  if (target && target->Error()) writeError_ = target->ErrorText();
  return false;
}

std::string TPackager::WriteError() const {
  if (const auto* safe = dynamic_cast<const TSafeFileStream*>(ownFile_.get()); safe && safe->Error())
    return safe->ErrorText();
  return writeError_;
}

std::int64_t TPackager::GetFileSize(std::string_view name) const {
  const TPackageFileListItem* item = items_.FindByName(name);
  return item ? item->Size : 0;
}

}  // namespace ost
