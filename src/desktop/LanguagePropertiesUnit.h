// The user-interface language as a settings object of the program property list: the language ID
// (in the localizer's numbering) and whether the language dialog comes at the next start.
//
// Threads: main thread only (start-up and the settings dialog).
#pragma once

#include <cstdint>

#include "persistence/Properties.h"
#include "platform/Localizer.h"

namespace ost {

// Stream form after the inherited data: one sub-chunk holding LanguageID (32-bit) and AskAtStart
// (one byte).
class TLanguageProperties : public TProperties {
  OST_CLASS(TLanguageProperties, TProperties)

 public:
  // The base class's frames, plus the language frame when the language can be switched and the
  // product lets the user choose one.
  std::string GetEditorFrameClassNames() const override;
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;
  // The language access switches to LanguageID.
  virtual void ApplyLanguage();

  std::int32_t LanguageID = kLanguageGerman;
  bool AskAtStart = true;
};

// The module's start-up, after the program property list exists: lists one TLanguageProperties in
// it (category "Grundeinstellungen", owned by the list), keeps it as the global language setting, and
// queues setting the category again once the language is known.
void InitLanguagePropertiesModule();
// The module's end: takes the object out of the program property list, which frees it.
void FinalizeLanguagePropertiesModule();
// The global language setting; nullptr outside the module's life.
TLanguageProperties* GetLanguageProperties();

}  // namespace ost
