#include "persistence/Properties.h"

#include <climits>

#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/StringList.h"

namespace ost {

bool TProperties::SaveToZirpStream(TZirpStream&) { return true; }
bool TProperties::LoadFromZirpStream(TZirpStream&) { return true; }

bool TProperties::SaveToStream(TStream& stream, std::int32_t formatType, std::int32_t formatVersion) {
  try {
    TZirpStreamWinTypes zirp(&stream, zmNoHeader);
    zirp.SetFormatType(formatType);
    zirp.SetFormatVersion(formatVersion);
    const bool result = SaveToZirpStream(zirp);
    // Containers a descendant left open are completed before the bytes count as written.
    return zirp.Finish() && result;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TProperties::ReadFromStream(TStream& stream, std::int32_t formatType, std::int32_t formatVersion) {
  TZirpStreamWinTypes zirp(&stream, zmNoHeader);
  zirp.SetFormatType(formatType);
  zirp.SetFormatVersion(formatVersion);
  return LoadFromZirpStream(zirp);
}

bool TProperties::LoadFromStream(TStream& stream, std::int32_t formatType, std::int32_t formatVersion) {
  try {
    return LoadIntoCopy([&](TProperties& copy) { return copy.ReadFromStream(stream, formatType, formatVersion); });
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

bool TProperties::SaveToIStream(const Ref<IStream>& stream, std::int32_t formatType, std::int32_t formatVersion) {
  if (!stream) return false;
  TIStreamWrapper adapter(stream);
  return SaveToStream(adapter, formatType, formatVersion);
}

bool TProperties::LoadFromIStream(const Ref<IStream>& stream, std::int32_t formatType, std::int32_t formatVersion) {
  if (!stream) return false;
  TIStreamWrapper adapter(stream);
  return LoadFromStream(adapter, formatType, formatVersion);
}

bool TProperties::SaveToRegistry(TRegistry& registry, const std::string& valueName, std::int32_t formatType,
                                 std::int32_t formatVersion) {
  try {
    TMemoryStream memory;
    if (!SaveToStream(memory, formatType, formatVersion)) return false;
    if (memory.GetSize() > INT_MAX) return false;
    registry.WriteBinaryData(valueName, memory.GetMemory(), static_cast<int>(memory.GetSize()));
    return true;
  } catch (...) {
    // The store refused: false is the settings' answer, which their caller reports.
    return false;
  }
}

bool TProperties::LoadFromRegistry(TRegistry& registry, const std::string& valueName, std::int32_t formatType,
                                   std::int32_t formatVersion) {
  try {
    if (!registry.ValueExists(valueName)) return false;
    const std::vector<std::uint8_t> bytes = registry.ReadBinaryData(valueName);
    TMemoryStream memory;
    memory.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    memory.SetPosition(0);
    return LoadFromStream(memory, formatType, formatVersion);
  } catch (...) {
    // The store refused: false is the settings' answer, which their caller reports.
    return false;
  }
}

bool TProperties::SaveToRegistryKey(HKEY root, const std::string& key, std::int32_t formatType,
                                    std::int32_t formatVersion) {
  try {
    TRegistry registry;
    registry.SetRootKey(root);
    if (!registry.OpenKey(key, true)) return false;
    if (!SaveToRegistry(registry, ClassName(), formatType, formatVersion)) return false;
    registry.CloseKey();
    return true;
  } catch (...) {
    // The store refused: false is the settings' answer, which their caller reports.
    return false;
  }
}

void TProperties::Assign(TPersistent* source) {
  auto* properties = dynamic_cast<TProperties*>(source);
  if (!properties) return;
  TMemoryStream memory;
  if (!properties->SaveToStream(memory, 0, 0)) return;
  memory.SetPosition(0);
  ReadFromStream(memory, 0, 0);
}

std::string TProperties::AppendEditorFrameNames(std::string inherited,
                                                std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    if (!inherited.empty()) inherited += "\r\n";
    inherited += name;
  }
  return inherited;
}

TOwnedProperties TProperties::NewOfOwnClass() const {
  TOwnedProperties properties = CreateOwnedAs<TProperties>(ClassType());
  if (!properties) throw EAbstractError();
  return properties;
}

TOwnedProperties TProperties::Clone() {
  TOwnedProperties copy = NewOfOwnClass();
  copy->Assign(this);
  return copy;
}

void TProperties::ResetToDefaults() {
  const TOwnedProperties defaults = NewOfOwnClass();
  Assign(defaults.get());
}

bool TProperties::LoadIntoCopy(const std::function<bool(TProperties& copy)>& load) {
  // The copy starts as this object, so fields that an older layout does not hold keep their values
  // just as a read straight into the object would keep them.
  const TOwnedProperties copy = Clone();
  if (!load(*copy)) return false;
  Assign(copy.get());
  return true;
}

TPropertyEditorFrameClassList TProperties::CreateEditorFrameClassList() const {
  TPropertyEditorFrameClassList list = GetEditorFrameClasses();
  if (!list.empty()) return list;
  TStringList names;
  names.SetText(GetEditorFrameClassNames());
  for (int i = 0; i < names.GetCount(); ++i)
    if (TClass cls = GetClass(names.Get(i))) list.push_back(cls);
  return list;
}

TClass TProperties::GetDefaultEditorFrameClass() const {
  const TPropertyEditorFrameClassList list = CreateEditorFrameClassList();
  return list.empty() ? nullptr : list.front();
}

std::string TProperties::GetEditorCaption() const { return GetEditorFrameCaption(GetDefaultEditorFrameClass()); }

std::string TProperties::GetEditorFrameCaption(TClass frameClass) const {
  const auto* frame = dynamic_cast<const TPropertyEditorFrameClassInfo*>(frameClass);
  return frame ? frame->GetEditorCaption() : std::string();
}

}  // namespace ost
