/*
 * Holds the built-in German weekday and month names and a template's own names for them. One table
 * feeds both the key list of AlbumLanguageNameKeys and the Defaults lines the constructor adds, so
 * keys and defaults stay in step. GetName looks in Names before Defaults. SaveData and LoadData
 * write and read Names and Extra as two sub-chunks, with the string width chosen by the header
 * version.
 */
#include "pages/AlbumLanguageProperties.h"

#include <iterator>

#include "persistence/PluginStreaming.h"

namespace ost {

namespace {

struct TDefaultName {
  const char* Key;
  const char* Value;
};

// In the order AddDefaultNames appends them.
constexpr TDefaultName kDefaultNames[] = {
    {"monday", "Montag"},         {"tuesday", "Dienstag"},        {"wednesday", "Mittwoch"},
    {"thursday", "Donnerstag"},   {"friday", "Freitag"},          {"saturday", "Samstag"},
    {"sunday", "Sonntag"},        {"mondayshort", "Mo"},          {"tuesdayshort", "Di"},
    {"wednesdayshort", "Mi"},     {"thursdayshort", "Do"},        {"fridayshort", "Fr"},
    {"saturdayshort", "Sa"},      {"sundayshort", "So"},          {"january", "Januar"},
    {"february", "Februar"},      {"march", "März"},              {"april", "April"},
    {"may", "Mai"},               {"june", "Juni"},               {"july", "Juli"},
    {"august", "August"},         {"september", "September"},     {"october", "Oktober"},
    {"november", "November"},     {"december", "Dezember"},       {"januaryshort", "Jan"},
    {"februaryshort", "Feb"},     {"marchshort", "Mär"},          {"aprilshort", "Apr"},
    {"mayshort", "Mai"},          {"juneshort", "Jun"},           {"julyshort", "Jul"},
    {"augustshort", "Aug"},       {"septembershort", "Sep"},      {"octobershort", "Okt"},
    {"novembershort", "Nov"},     {"decembershort", "Dez"},
};
// Holds the count that the header's AddDefaultNames comment states; a row added here must change
// both.
static_assert(std::size(kDefaultNames) == 38);

}  // namespace

const std::vector<std::string>& AlbumLanguageNameKeys() {
  // Built from the table on the first call only; the static lives for the whole program, so
  // callers may keep the reference.
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> list;
    for (const TDefaultName& name : kDefaultNames) list.emplace_back(name.Key);
    return list;
  }();
  return keys;
}

Ref<IGUIDList> TAlbumLanguageProperties::GetDependencies() {
  Ref<IGUIDList> list = TObjectProperty::GetDependencies();
  if (list) list->Add(kAlbumLanguageNamesPage);
  return list;
}

TAlbumLanguageProperties::TAlbumLanguageProperties() { AddDefaultNames(Defaults); }

void TAlbumLanguageProperties::AddDefaultNames(TStringList& list) {
  // Each row becomes one line such as "marchshort=Mär".
  for (const TDefaultName& name : kDefaultNames) list.Add(std::string(name.Key) + "=" + name.Value);
}

bool TAlbumLanguageProperties::GetName(const std::string& key, std::string& text) {
  // An empty value counts as unset: a template line "monday=" still gives "Montag", and a key
  // found in neither list leaves text empty and returns false.
  text = Names.GetValue(key);
  if (text.empty()) text = Defaults.GetValue(key);
  return !text.empty();
}

void TAlbumLanguageProperties::GetNameOrDefault(const std::string& key, const std::string& defaultText,
                                                std::string& text) {
  if (!GetName(key, text)) text = defaultText;
}

bool TAlbumLanguageProperties::SaveData(IZirpStream& stream, TPropertyHeader&) {
  try {
    {
      // Names first, then Extra, each in its own sub-chunk: the order LoadData reads for versions
      // 1 and 2.
      TWriteSubChunkScope chunk(stream);
      stream.WriteString(Names.GetText());
      chunk.Close();
    }
    TWriteSubChunkScope chunk(stream);
    stream.WriteString(Extra);
    chunk.Close();
    return true;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TAlbumLanguageProperties::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  try {
    // Only version 1 used wide strings; version 2 went back to plain strings, and version 0 has no
    // second chunk, so Extra is then empty.
    const bool wide = header.Version == 1;
    const auto readText = [&] { return wide ? stream.ReadWideString() : stream.ReadString(); };
    std::string names;
    {
      TReadSubChunkScope chunk(stream);
      names = readText();
    }
    std::string extra;
    if (header.Version >= 1) {
      TReadSubChunkScope chunk(stream);
      extra = readText();
    }
    // Both values are assigned only after every chunk was read, so a throw midway leaves Names and
    // Extra unchanged.
    Names.SetText(names);
    Extra = std::move(extra);
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

}  // namespace ost
