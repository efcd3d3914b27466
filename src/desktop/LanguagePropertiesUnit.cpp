/*
 * Keeps the program's language setting as one entry of the program property list.
 * InitLanguagePropertiesModule adds the entry and remembers its pointer, GetLanguageProperties
 * hands that pointer out, and FinalizeLanguagePropertiesModule removes the entry again. The object
 * writes and reads LanguageID and AskAtStart in one sub-chunk after the base class's data, and
 * ApplyLanguage passes LanguageID on to the language access.
 */
#include "desktop/LanguagePropertiesUnit.h"

#include <utility>

#include "desktop/ApplicationInfoInt.h"
#include "framework/AfterInitialization.h"
#include "framework/LanguageInterface.h"
#include "persistence/PropertiesList.h"

namespace ost {

namespace {

// A function-local static is made on first use. The pointer only refers to the object; the
// property list holds it.
TLanguageProperties*& GlobalLanguageProperties() {
  static TLanguageProperties* properties = nullptr;
  return properties;
}

}  // namespace

std::string TLanguageProperties::GetEditorFrameClassNames() const {
  Ref<ILanguageAccess> access = GetLanguageAccess();
  Ref<IApplicationLanguageInfo> info = GetLanguageInfo();
  // The frame needs a language access that can switch. A missing application language info does
  // not block it; only an info that refuses a choice does.
  const bool choosable = access && access->CanSwitchLanguage() && (!info || info->CanChooseLanguage());
  const std::string inherited = TProperties::GetEditorFrameClassNames();
  return choosable ? AppendEditorFrameNames(inherited, {"TLanguagePropertyEditorFrame"}) : inherited;
}

bool TLanguageProperties::SaveToZirpStream(TZirpStream& stream) {
  if (!TProperties::SaveToZirpStream(stream)) return false;
  TWriteSubChunkScope chunk(stream, 0);
  stream.WriteInteger(LanguageID);
  stream.WriteByte(AskAtStart ? 1 : 0);
  chunk.Close();
  return true;
}

// Both values go into locals first and are stored only after the second read succeeds. A short or
// broken chunk that throws leaves LanguageID and AskAtStart as they were, and the load answers
// false.
bool TLanguageProperties::LoadFromZirpStream(TZirpStream& stream) {
  if (!TProperties::LoadFromZirpStream(stream)) return false;
  try {
    TReadSubChunkScope chunk(stream);
    const std::int32_t languageID = stream.ReadInteger();
    const bool askAtStart = stream.ReadByte() != 0;
    LanguageID = languageID;
    AskAtStart = askAtStart;
    return true;
  } catch (const Exception&) {
    return false;
  }
}

void TLanguageProperties::ApplyLanguage() {
  if (Ref<ILanguageAccess> access = GetLanguageAccess()) access->SwitchLanguage(LanguageID);
}

void InitLanguagePropertiesModule() {
  TPropertiesList* program = GetProgramProperties();
  if (!program) return;
  const TClass cls = TLanguageProperties::StaticClass();
  // AddClass creates the instance; the cast relies on the listed object being of class cls.
  GlobalLanguageProperties() = static_cast<TLanguageProperties*>(program->AddClass(cls, cls, true, SBasicSettingsCategory));
  // The queued procedure looks the list up again instead of capturing program, so it does nothing
  // if the list is gone by then.
  GetAfterInitialization()->AddProc([] {
    if (TPropertiesList* list = GetProgramProperties())
      list->SetCategory(TLanguageProperties::StaticClass(), SBasicSettingsCategory);
  });
}

void FinalizeLanguagePropertiesModule() {
  // The global is cleared before the removal. From here on GetLanguageProperties answers nullptr,
  // and a second call returns at once.
  TLanguageProperties* listed = std::exchange(GlobalLanguageProperties(), nullptr);
  if (!listed) return;
  if (TPropertiesList* program = GetProgramProperties()) {
    TPropertiesListItem* item = program->FindItem(TLanguageProperties::StaticClass());
    // The entry is removed only while it still holds this same object; an entry that another
    // object has replaced is left alone.
    if (item && item->Properties == listed) program->RemoveKey(TLanguageProperties::StaticClass());
  }
}

TLanguageProperties* GetLanguageProperties() { return GlobalLanguageProperties(); }

}  // namespace ost
