// Month and weekday names of a calendar page. A template may carry its own names (another language,
// other wording); every key it leaves unset or empty falls back on the built-in German name. The
// calendar grid and the calendar variables ask for names by key ("monday", "mondayshort",
// "january", "januaryshort", ...; keys compared without regard to case).
//
// Stored form (the versioned property layout): header version 2, then a sub-chunk with the text of
// Names (every line ending with CR LF) and a sub-chunk with Extra, both as strings. Version 1 stored
// both as wide strings, version 0 only the names. Loading replaces the whole of Names.
//
// Threads: no lock: owned and used by one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "framework/GUIDListInt.h"
#include "persistence/PropertyImp.h"
#include "platform/StringList.h"

namespace ost {

// The property page that edits the names (the user interface registers it).
inline constexpr TGUID kAlbumLanguageNamesPage{"{5B0E2C47-91D3-4A6E-8F25-3C7D19A4E0B6}"};

// The keys of the names, in the order AddDefaultNames appends them: seven weekdays, their short
// forms, twelve months, their short forms.
const std::vector<std::string>& AlbumLanguageNameKeys();

class TAlbumLanguageProperties : public TObjectProperty {
  OST_CLASS(TAlbumLanguageProperties, TObjectProperty)

 public:
  // The same for every instance.
  static constexpr TGUID kItemGUID = TGUID::Parse("{7202AFFD-8DB6-447B-A2EF-63A0269044E9}");

  TAlbumLanguageProperties();

  // Appends the 38 built-in lines: weekday names, short weekday names, month names, short month
  // names, each "key=value".
  virtual void AddDefaultNames(TStringList& list);
  // Key's value in Names; when that is empty, its value in Defaults. True when the answer is not empty.
  bool GetName(const std::string& key, std::string& text);
  // GetName, or Default when it found nothing.
  void GetNameOrDefault(const std::string& key, const std::string& defaultText, std::string& text);

  // The names page, so that a property view finds the page that edits the names.
  Ref<IGUIDList> GetDependencies() override;
  std::int32_t GetVersion() const override { return 2; }
  TGUID GetItemGUID() override { return kItemGUID; }
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;

  TStringList Names;
  TStringList Defaults;
  // Kept and stored with the names; nothing reads it.
  std::string Extra;
};

}  // namespace ost
