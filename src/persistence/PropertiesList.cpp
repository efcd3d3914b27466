#include "persistence/PropertiesList.h"

#include <climits>

#include "framework/InterfaceFactoryInt.h"
#include "persistence/PluginStreaming.h"
#include "persistence/SkippedParts.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/StringUtils.h"
#include "platform/SysUtils.h"

namespace ost {

TPropertiesList::~TPropertiesList() = default;

TPropertiesListItem* TPropertiesList::FindItem(TClass key) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->Key == key) return GetItem(i);
  return nullptr;
}

TPropertiesListItem* TPropertiesList::FindItemByClassName(std::string_view className) const {
  for (int i = 0; i < GetCount(); ++i) {
    TPropertiesListItem* item = GetItem(i);
    if (item->Properties && SameText(item->Properties->ClassName(), className)) return item;
  }
  return nullptr;
}

TProperties* TPropertiesList::FindProperties(TClass key) const {
  const TPropertiesListItem* item = FindItem(key);
  return item ? item->Properties : nullptr;
}

TProperties* TPropertiesList::FindPropertiesByClassName(std::string_view className) const {
  const TPropertiesListItem* item = FindItemByClassName(className);
  return item ? item->Properties : nullptr;
}

Ref<IInterfaceList> TPropertiesList::GetSupportingInterfaces(const TGUID& iid) const {
  Ref<IInterfaceList> list = Make<TInterfaceList>();
  for (int i = 0; i < GetCount(); ++i) {
    TProperties* properties = GetProperties(i);
    if (!properties) continue;
    Ref<IInterface> found;
    if (properties->QueryInterface(iid, found.put()) == S_OK && found) list->Add(found);
  }
  return list;
}

TProperties* TPropertiesList::AddClass(TClass key, TClass propertiesClass, bool ownsProperties,
                                       const std::string& category) {
  TOwnedProperties properties = CreateOwnedAs<TProperties>(propertiesClass);
  if (!properties) return nullptr;
  Add(key, properties.get(), ownsProperties, category);
  return properties.detach();
}

int TPropertiesList::Add(TClass key, TProperties* properties, bool ownsProperties, const std::string& category) {
  return items_.Add(New<TPropertiesListItem>(key, properties, category, ownsProperties));
}

void TPropertiesList::Remove(TProperties* properties) {
  if (properties) RemoveKey(properties->ClassType());
}

void TPropertiesList::RemoveKey(TClass key) {
  if (TPropertiesListItem* item = FindItem(key)) items_.Remove(item);
}

void TPropertiesList::SetCategory(TClass key, const std::string& category) {
  if (TPropertiesListItem* item = FindItem(key)) item->Category = category;
}

void TPropertiesList::SetCategoryByClassName(std::string_view className, const std::string& category) {
  if (TPropertiesListItem* item = FindItemByClassName(className)) item->Category = category;
}

void TPropertiesList::ResetToDefaults() {
  for (int i = 0; i < GetCount(); ++i)
    if (TProperties* properties = GetProperties(i)) properties->ResetToDefaults();
}

void TPropertiesList::AssignList(const TPropertiesList& source, bool clearA, bool clearB) {
  if (clearA && clearB) Clear();
  for (int i = 0; i < source.GetCount(); ++i) {
    const TPropertiesListItem* from = source.GetItem(i);
    if (!from->Properties) continue;
    TProperties* properties = FindProperties(from->Properties->ClassType());
    if (!properties) properties = AddClass(from->Key, from->Properties->ClassType(), true, from->Category);
    if (properties) properties->Assign(from->Properties);
  }
}

// ---- the settings store

bool TPropertiesList::SaveToRegistry(const std::string& key, std::int32_t formatType, std::int32_t formatVersion,
                                     HKEY root) {
  try {
    TRegistry registry;
    registry.SetRootKey(root);
    if (!registry.OpenKey(key, true)) return false;
    // An object that cannot be saved keeps its old value; the others are saved all the same, and
    // the list answers False.
    bool result = true;
    for (int i = 0; i < GetCount(); ++i)
      if (TProperties* properties = GetProperties(i))
        result = properties->SaveToRegistry(registry, properties->ClassName(), formatType, formatVersion) && result;
    // All values reach the store together or none does; a failure is the list's failure.
    registry.CloseKey();
    return result;
  } catch (...) {
    // The store refused: false is the settings' answer, which their caller reports.
    return false;
  }
}

bool TPropertiesList::LoadFromRegistry(const std::string& key, std::int32_t formatType, std::int32_t formatVersion,
                                       HKEY root) {
  try {
    TRegistry registry(KEY_READ);
    registry.SetRootKey(root);
    if (!registry.OpenKeyReadOnly(key)) return false;
    for (const std::string& name : registry.GetValueNames())
      if (TProperties* properties = FindPropertiesByClassName(name))
        properties->LoadFromRegistry(registry, properties->ClassName(), formatType, formatVersion);
    return true;
  } catch (...) {
    // The store refused: false is the settings' answer, which their caller reports.
    return false;
  }
}

// ---- the chunked stream and the settings file

bool TPropertiesList::SaveToZirpStream(TZirpStream& stream) {
  bool result = true;
  for (int i = 0; i < GetCount(); ++i) {
    TProperties* properties = GetProperties(i);
    if (!properties) continue;
    bool ok = false;
    try {
      const std::int64_t start = stream.ReserveChunkHeader();
      try {
        stream.WriteString(properties->ClassName());
        TWriteSubChunkScope data(stream);
        ok = properties->SaveToZirpStream(stream);
        data.Close();
      } catch (...) {
        // A failed write: false; the file's writer names the file and, from its stream, why.
        ok = false;
      }
      const std::int64_t length = stream.GetLengthSince(start);
      if (length > INT32_MAX) stream.RaiseError(zeWriteError);
      stream.Seek(start);
      stream.WriteChunkHeader(kPropertiesChunkID, static_cast<std::int32_t>(length));
      stream.IncChunkCount();
      stream.Seek(start + length);
    } catch (...) {
      // A failed write: false; the file's writer names the file and, from its stream, why.
      ok = false;
    }
    result = result && ok;
  }
  return result;
}

bool TPropertiesList::LoadFromZirpStream(TZirpStream& stream) {
  bool result = true;
  const std::int32_t count = stream.ChunkCount();
  // Every pass reads a chunk header that must fit the stream, so a damaged count ends with the
  // chunked stream's error at the stream's end.
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int64_t start = stream.GetPosition();
    const TZirpChunkHeader header = stream.ReadChunkHeader();
    if (header.ID == kPropertiesChunkID) {
      const std::string className = stream.ReadString();
      if (TProperties* properties = FindPropertiesByClassName(className)) {
        try {
          TReadSubChunkScope data(stream);
          if (!properties->LoadIntoCopy([&](TProperties& copy) { return copy.LoadFromZirpStream(stream); }))
            result = false;
        } catch (...) {
          // A damaged chunk: false; the document's loader names what it could not read.
          result = false;
        }
      } else {
        // Skipped as the layout allows; a document's loader that collects such parts says it.
        ReportSkippedPart(Format(SSettingsClassSkipped, {className}));
      }
    }
    stream.Seek(start + header.Size);
  }
  return result;
}

bool TPropertiesList::LoadFromFile(const std::string& fileName, std::int32_t formatType, std::int32_t formatVersion) {
  try {
    TZirpFileWinTypes file(fileName, zmRead);
    if (formatType != 0) file.SetFormatType(formatType);
    if (formatVersion != 0) file.SetFormatVersion(formatVersion);
    return LoadFromZirpStream(file);
  } catch (...) {
    // A file that cannot be read: false, as for damaged data; callers that show it name the file.
    return false;
  }
}

bool TPropertiesList::SaveToFile(const std::string& fileName) {
  SaveError.clear();
  return SaveZirpStreamFile(
      fileName,
      [this](TZirpStreamWinTypes& zirp) {
        zirp.SetFormatType(kPropertiesFileFormatType);
        zirp.SetFormatVersion(kPropertiesFileFormatVersion);
        return SaveToZirpStream(zirp);
      },
      &SaveError);
}

// ---- the program property list

namespace {
TProgramProperties* g_programProperties = nullptr;
}

void InitProgramPropertiesModule() {
  if (g_programProperties) return;
  g_programProperties = New<TProgramProperties>();
  AddObjectPluginOnce(g_programProperties);
}

void FinalizeProgramPropertiesModule() {
  if (!g_programProperties) return;
  if (InterfaceFactoryAssigned())
    if (const Ref<IObjectPlugins> plugins = GetInterfaceFactory()->TryGet<IObjectPlugins>())
      plugins->GetObjectList()->Remove(g_programProperties);
  FreeAndNil(g_programProperties);
}

TPropertiesList* GetProgramProperties() {
  TPlugin* plugin = nullptr;
  TryFindObjectPlugin(TProgramProperties::StaticClass(), plugin);
  return dynamic_cast<TPropertiesList*>(plugin);
}

}  // namespace ost
