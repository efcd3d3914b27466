/*
 * Byte-stream clipboard formats, the process-wide clipboard slot and the payload codecs for object
 * lists and in-process references. GetClipboard and SetClipboard share one slot under a mutex, and
 * a memory clipboard is made on demand when the slot is empty. Each format keeps its payload in
 * its own memory stream, and an empty stream means no data. Object lists are written and read
 * through a chunked stream. Reference formats store the process tag and raw addresses, and hold a
 * reference on each target until they are cleared, overwritten or destroyed.
 */
#include "slideshow/ClipboardFormats.h"

#include <unistd.h>

#include <cstring>
#include <mutex>
#include <random>

#include "slideshow/SlideShowObjectListImp.h"

namespace ost {

// ---- the clipboard

namespace {

// Guards the clipboard slot in both GetClipboard and SetClipboard.
std::mutex gClipboardLock;
Ref<IClipboard>& CurrentClipboard() {
  static Ref<IClipboard> clipboard;
  return clipboard;
}

}  // namespace

// On a miss, returns false and leaves data untouched.
bool TMemoryClipboard::GetData(const std::string& format, std::vector<std::uint8_t>& data) {
  auto it = items_.find(format);
  if (it == items_.end()) return false;
  data = it->second;
  return true;
}

// Creates a memory clipboard on the first call, or after SetClipboard(nullptr), and returns that
// same one until it is replaced.
Ref<IClipboard> GetClipboard() {
  std::lock_guard<std::mutex> lock(gClipboardLock);
  Ref<IClipboard>& current = CurrentClipboard();
  if (!current) current = Ref<IClipboard>(Make<TMemoryClipboard>());
  return current;
}

void SetClipboard(const Ref<IClipboard>& clipboard) {
  // The hook is reported before the lock is taken, with whether a clipboard or null is being set.
  ReportHookSet(kClipboardHook, static_cast<bool>(clipboard));
  std::lock_guard<std::mutex> lock(gClipboardLock);
  CurrentClipboard() = clipboard;
}

TProcessTag CurrentProcessTag() {
  // The lambda runs once per process, so the token stays fixed for the process's lifetime.
  static const TProcessTag tag = [] {
    std::random_device device;
    TProcessTag t;
    t.ProcessID = static_cast<std::uint32_t>(::getpid());
    // Two draws from random_device, the first shifted into the upper 32 bits.
    t.Token = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    return t;
  }();
  // A child made by fork has another id: its tag is its own.
  if (tag.ProcessID != static_cast<std::uint32_t>(::getpid())) return {static_cast<std::uint32_t>(::getpid()), 0};
  return tag;
}

// ---- stream formats

TCustomStreamClipboardFormat::TCustomStreamClipboardFormat(std::string name)
    : name_(std::move(name)), stream_(MakeOwned<TMemoryStream>()) {}

TCustomStreamClipboardFormat::~TCustomStreamClipboardFormat() = default;

// Emptying the stream is what makes HasData false.
void TCustomStreamClipboardFormat::Clear() { stream_->SetSize(0); }

// Rewinds after writing, so a reader starts at the first byte.
void TCustomStreamClipboardFormat::SetBytes(const std::vector<std::uint8_t>& bytes) {
  stream_->SetSize(0);
  if (!bytes.empty()) stream_->WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  stream_->SetPosition(0);
}

std::vector<std::uint8_t> TCustomStreamClipboardFormat::GetBytes() const {
  // Copies the whole stream regardless of its current position.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream_->GetSize()));
  if (!bytes.empty()) std::memcpy(bytes.data(), stream_->GetMemory(), bytes.size());
  return bytes;
}

bool TCustomStreamClipboardFormat::ReadFrom(IClipboard& clipboard) {
  // Cleared first, so a missing format leaves the format with no data.
  Clear();
  std::vector<std::uint8_t> bytes;
  if (!clipboard.GetData(name_, bytes)) return false;
  SetBytes(bytes);
  // A clipboard entry with zero bytes also yields false.
  return HasData();
}

void TCustomStreamClipboardFormat::AddTo(TClipboardItems& items) const {
  // With no data, any existing item under this name in items is left as it was.
  if (HasData()) items[name_] = GetBytes();
}

void TCustomStreamDataFormat::Assign(const TCustomStreamClipboardFormat& format) { SetBytes(format.GetBytes()); }

void TCustomStreamDataFormat::AssignTo(TCustomStreamClipboardFormat& format) const { format.SetBytes(GetBytes()); }

TOwned<TZirpStreamWinTypes> TCustomStreamDataFormat::CreateZirpStream() {
  // Returns an empty owner when there is no data; otherwise rewinds, because the reader starts at
  // the stream's position.
  if (!HasData()) return {};
  Stream().SetPosition(0);
  return MakeOwned<TZirpStreamWinTypes>(&Stream(), zmRead);
}

// ---- object lists

bool SetObjectsInto(TCustomStreamClipboardFormat& format, TSlideShowObjectList* list) {
  // Cleared up front, so a null list returns false with an empty payload.
  format.Clear();
  if (!list) return false;
  bool ok = false;
  try {
    {
      // The inner scope ends the writer's life, and runs its destructor, before the payload is
      // checked and rewound.
      TZirpStreamWinTypes z(&format.Stream(), zmCreate);
      z.SetFormatType(kSlideShowFormat);
      z.SetFormatVersion(kSlideShowVersion);
      ok = list->WriteToStream(z);
    }
  } catch (const std::exception&) {
    ok = false;
  }
  // A failed or throwing write leaves no partial payload behind.
  if (!ok) format.Clear();
  format.Stream().SetPosition(0);
  return ok;
}

bool SetObjectInto(TCustomStreamClipboardFormat& format, TSlideShowObject* obj) {
  // A null obj still writes a list, with no objects in it.
  TOwned<TSlideShowObjectList> one = MakeOwned<TSlideShowObjectList>(nullptr, false);
  if (obj) one->AddObject(obj);
  return SetObjectsInto(format, one.get());
}

TOwned<TSlideShowObjectList> GetObjectsFrom(const TCustomStreamClipboardFormat& format) {
  if (!format.HasData()) return {};
  try {
    format.Stream().SetPosition(0);
    TZirpStreamWinTypes z(&format.Stream(), zmRead);
    // A stream of another format type yields null rather than an error.
    if (z.GetFormatType() != kSlideShowFormat) return {};
    TOwned<TSlideShowObjectList> list = MakeOwned<TSlideShowObjectList>(nullptr, true);
    TObjectListReadContext context;
    // Null only when the reader returned 0 and read no object; a list with some objects, or a
    // nonzero result, is returned.
    if (list->ReadFromStream(z, context) == 0 && list->GetCount() == 0) return {};
    return list;
  } catch (const std::exception&) {
    return {};
  }
}

// ---- references

void TClipboardReferences::Hold(IInterface* intf) {
  // A null interface is ignored. Holding the same interface twice takes two references, and
  // ReleaseAll releases both.
  if (!intf) return;
  held_.push_back(intf);
  ForceAddRef(intf);
}

void TClipboardReferences::ReleaseAll() noexcept {
  std::vector<IInterface*> held;
  // Swapped out first, so held_ is already empty while the releases run.
  held.swap(held_);
  for (IInterface* intf : held) ForceRelease(intf);
}

// Layout: a 4-byte process id, an 8-byte token, a 4-byte count, then 8 bytes per address. For
// example, two objects make a 32-byte payload.
void WriteReferencePayload(TCustomStreamClipboardFormat& format, const std::vector<void*>& pointers) {
  const TProcessTag tag = CurrentProcessTag();
  TMemoryStream& m = format.Stream();
  // The stream only: the format's references stay with the new payload.
  m.SetSize(0);
  m.WriteBuffer(&tag.ProcessID, 4);
  m.WriteBuffer(&tag.Token, 8);
  const auto count = static_cast<std::int32_t>(pointers.size());
  m.WriteBuffer(&count, 4);
  for (void* p : pointers) {
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
    m.WriteBuffer(&address, 8);
  }
  m.SetPosition(0);
}

bool ReadReferencePayload(const TCustomStreamClipboardFormat& format, std::vector<void*>& pointers) {
  pointers.clear();
  const std::vector<std::uint8_t> bytes = format.GetBytes();
  // Fewer than 16 bytes cannot hold the header.
  if (bytes.size() < 16) return false;
  TProcessTag tag;
  std::memcpy(&tag.ProcessID, bytes.data(), 4);
  std::memcpy(&tag.Token, bytes.data() + 4, 8);
  // A forked child tags its payloads with token 0, so this check refuses them even inside that
  // child.
  if (!(tag == CurrentProcessTag()) || tag.Token == 0) return false;
  std::int32_t count = 0;
  std::memcpy(&count, bytes.data() + 12, 4);
  // The count must match the bytes after the header exactly. Example: 32 bytes give (32 - 16) / 8
  // = 2, so the count must be 2; 33 bytes leave a remainder of 1 and are refused.
  if (count < 0 || static_cast<std::size_t>(count) != (bytes.size() - 16) / 8 || (bytes.size() - 16) % 8 != 0)
    return false;
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint64_t address = 0;
    std::memcpy(&address, bytes.data() + 16 + 8 * static_cast<std::size_t>(i), 8);
    pointers.push_back(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)));
  }
  return true;
}

namespace {

void SetObjectReferences(TCustomStreamClipboardFormat& format, TClipboardReferences& references,
                         TSlideShowObjectList* list) {
  // The old references go before the new ones are taken. A null list writes a 16-byte payload with
  // count 0, which still counts as data.
  references.ReleaseAll();
  std::vector<void*> pointers;
  for (int i = 0; list && i < list->GetCount(); ++i) {
    TSlideShowObject* obj = list->Item(i);
    pointers.push_back(obj);
    // Cast to the interface so Hold can take a reference on the object.
    references.Hold(static_cast<ISlideShowObject*>(obj));
  }
  WriteReferencePayload(format, pointers);
}

TOwned<TSlideShowObjectList> GetObjectReferences(const TCustomStreamClipboardFormat& format) {
  std::vector<void*> pointers;
  if (!format.HasData() || !ReadReferencePayload(format, pointers)) return {};
  TOwned<TSlideShowObjectList> list = MakeOwned<TSlideShowObjectList>(nullptr, false);
  // The list is built without ownership, so it only points at the held objects.
  for (void* p : pointers) list->AddObject(static_cast<TSlideShowObject*>(p));
  return list;
}

void SetPresetReference(TCustomStreamClipboardFormat& format, TClipboardReferences& references,
                        const Ref<IInterface>& preset) {
  references.ReleaseAll();
  // A null preset leaves the format with no data and no held reference.
  format.Stream().SetSize(0);
  if (!preset) return;
  references.Hold(preset.get());
  WriteReferencePayload(format, {preset.get()});
}

Ref<IInterface> GetPresetReference(const TCustomStreamClipboardFormat& format) {
  std::vector<void*> pointers;
  // Any count other than exactly one address is refused.
  if (!format.HasData() || !ReadReferencePayload(format, pointers) || pointers.size() != 1) return nullptr;
  return Ref<IInterface>(static_cast<IInterface*>(pointers[0]));
}

}  // namespace

TSlideShowObjectRefClipboardFormat::~TSlideShowObjectRefClipboardFormat() = default;
// The held references go before the stream is emptied, matching how SetObjects replaces them.
void TSlideShowObjectRefClipboardFormat::Clear() {
  references_.ReleaseAll();
  TCustomStreamClipboardFormat::Clear();
}
void TSlideShowObjectRefClipboardFormat::SetObjects(TSlideShowObjectList* list) {
  SetObjectReferences(*this, references_, list);
}
TOwned<TSlideShowObjectList> TSlideShowObjectRefClipboardFormat::GetObjects() const { return GetObjectReferences(*this); }

TSlideShowObjectRefDataFormat::~TSlideShowObjectRefDataFormat() = default;
void TSlideShowObjectRefDataFormat::Clear() {
  references_.ReleaseAll();
  TCustomStreamDataFormat::Clear();
}
void TSlideShowObjectRefDataFormat::SetObjects(TSlideShowObjectList* list) {
  SetObjectReferences(*this, references_, list);
}
TOwned<TSlideShowObjectList> TSlideShowObjectRefDataFormat::GetObjects() const { return GetObjectReferences(*this); }

TToolBoxPresetClipboardFormat::~TToolBoxPresetClipboardFormat() = default;
void TToolBoxPresetClipboardFormat::Clear() {
  references_.ReleaseAll();
  TCustomStreamClipboardFormat::Clear();
}
void TToolBoxPresetClipboardFormat::SetPreset(const Ref<IInterface>& preset) {
  SetPresetReference(*this, references_, preset);
}
Ref<IInterface> TToolBoxPresetClipboardFormat::GetPreset() const { return GetPresetReference(*this); }

TToolBoxPresetDataFormat::~TToolBoxPresetDataFormat() = default;
void TToolBoxPresetDataFormat::Clear() {
  references_.ReleaseAll();
  TCustomStreamDataFormat::Clear();
}
void TToolBoxPresetDataFormat::SetPreset(const Ref<IInterface>& preset) {
  SetPresetReference(*this, references_, preset);
}
Ref<IInterface> TToolBoxPresetDataFormat::GetPreset() const { return GetPresetReference(*this); }

}  // namespace ost
