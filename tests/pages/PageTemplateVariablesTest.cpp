// User variables of a page-template project: names in the list, content texts, the text export and
// import, and the stored form (hand-written golden bytes, older layouts, unknown classes, damage).
#include "pages/PageTemplateVariables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/VariableImp.h"
#include "pages/CalendarEventTools.h"
#include "slideshow/StoredFormTools.h"

namespace ost {
namespace {

using test::H;
using test::LoadHex;
using test::SavedHex;

// A stored string that holds only the three-byte UTF-8 mark. Its length word 3 counts the mark, so
// "x" is stored as 04000000 EFBBBF 78.
const char* const kEmptyString = "03000000 EFBBBF";

// A string variable named "Start" with the content "x", as the current version writes it.
const std::string kStoredStringVariable =
    "5D000000"
    "03000000 EFBBBF 03000000 EFBBBF 03000000 EFBBBF"  // the first generation's places
    "17000000 03000000 EFBBBF 00000000 04000000 EFBBBF 78"  // content: '', wide '', "x"
    "03000000 EFBBBF"                                   // the second generation's caption
    "00000000 00000000 00000000"                        // the wide generation
    "08000000 EFBBBF 5374617274 03000000 EFBBBF 03000000 EFBBBF";  // Name, Description, Caption

// The list holding that one variable.
const std::string kStoredList =
    "8B000000 01000000"
    "83000000 1E000000 EFBBBF 545061676554656D706C617465537472696E675661726961626C65" + kStoredStringVariable;

// Copies a TStringList into a vector so that EXPECT_EQ compares whole lists at once and prints
// both of them when they differ.
std::vector<std::string> Lines(const TStringList& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.GetCount(); ++i) lines.push_back(list.Get(i));
  return lines;
}

// AddNew names each new variable itself: the first two added get Variable0 and Variable1.
TEST(PageTemplateVariablesTest, NamesInTheList) {
  TPageTemplateVariableList list;
  TPageTemplateVariable* first = list.AddNew(TPageTemplateVariableProperties::GetStringVariableClass());
  TPageTemplateVariable* second = list.AddNew(TPageTemplateVariableProperties::GetDateVariableClass());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Name, "Variable0");
  EXPECT_EQ(second->Name, "Variable1");
  // AddNew answers nullptr for a class that is not a variable class and for the abstract base, and
  // adds nothing in either case; the count below stays 2.
  EXPECT_EQ(list.AddNew(TCalendarDate::StaticClass()), nullptr) << "no variable class";
  EXPECT_EQ(list.AddNew(TPageTemplateVariable::StaticClass()), nullptr) << "the abstract base";
  EXPECT_EQ(list.GetCount(), 2);

  second->Name = "Start";
  // FindByName ignores ASCII case, so "START" finds "Start" and "variable0" finds "Variable0".
  EXPECT_EQ(list.FindByName("START"), second);
  EXPECT_EQ(list.FindByName("variable0"), first);
  EXPECT_EQ(list.FindByName("Ende"), nullptr);
  // The name is lower-cased one character at a time with no case folding, so "ß" never matches
  // "SS" and only "GRÖßE" finds it.
  first->Name = "Größe";
  EXPECT_EQ(list.FindByName("GRÖSSE"), nullptr) << "lower-cased names, no case folding";
  EXPECT_EQ(list.FindByName("GRÖßE"), first);

  TPageTemplateVariableProperties properties;
  EXPECT_EQ(properties.GetCount(), 0);
  EXPECT_EQ(properties.FindByName("Start"), nullptr);
  // SupportsContext accepts a TVariable and refuses another class and null.
  EXPECT_TRUE(properties.SupportsContext(Make<TVariable>()));
  EXPECT_FALSE(properties.SupportsContext(Make<TInterfacedStringList>()));
  EXPECT_FALSE(properties.SupportsContext(nullptr));
}

TEST(PageTemplateVariablesTest, ContentTexts) {
  TOwned<TPageTemplateStringVariable> string(New<TPageTemplateStringVariable>());
  std::string text;
  // A new string variable's content is "Inhalt".
  string->GetContent(text);
  EXPECT_EQ(text, "Inhalt");

  TOwned<TPageTemplateDateVariable> date(New<TPageTemplateDateVariable>());
  // A new date variable starts at today's date.
  EXPECT_EQ(date->Date, TodayDate());
  date->SetContent("2013-03-15");
  date->GetContent(text);
  EXPECT_EQ(text, "2013-03-15");
  // SetContent takes only the yyyy-mm-dd form; any other text, the empty one included, throws
  // EConvertError and keeps the earlier date.
  EXPECT_THROW(date->SetContent("15.03.2013"), EConvertError);
  EXPECT_THROW(date->SetContent(""), EConvertError);
  date->GetContent(text);
  EXPECT_EQ(text, "2013-03-15") << "a text that is no date leaves the date";

  TOwned<TPageTemplateTextVariable> lines(New<TPageTemplateTextVariable>());
  // GetContent ends every line with CRLF, so "a\r\nb" comes back as "a\r\nb\r\n".
  lines->SetContent("a\r\nb");
  lines->GetContent(text);
  EXPECT_EQ(text, "a\r\nb\r\n");

  TOwned<TPageTemplateCalendarDateVariable> calendar(New<TPageTemplateCalendarDateVariable>());
  calendar->SetContent("2013-03-15");
  calendar->GetContent(text);
  // A calendar date variable accepts a date text but gives no content text.
  EXPECT_EQ(text, "") << "a calendar date expands to nothing";

  // Editor heights depend on the class: 21 for the one-line string and date, 60 for text, 100 for
  // a calendar date.
  EXPECT_EQ(string->GetEditorHeight(), 21);
  EXPECT_EQ(date->GetEditorHeight(), 21);
  EXPECT_EQ(lines->GetEditorHeight(), 60);
  EXPECT_EQ(calendar->GetEditorHeight(), 100);
}

TEST(PageTemplateVariablesTest, TextExportAndImport) {
  TPageTemplateVariableProperties properties;
  auto* notes = static_cast<TPageTemplateTextVariable*>(
      properties.Variables->AddNew(TPageTemplateVariableProperties::GetTextVariableClass()));
  notes->Name = "Notes";
  notes->Lines.SetText("a\r\nb");
  auto* title = static_cast<TPageTemplateStringVariable*>(
      properties.Variables->AddNew(TPageTemplateVariableProperties::GetStringVariableClass()));
  title->Name = "Titel";
  title->Caption = "Überschrift";
  title->Description = "Zeile 1\r\nZeile 2";
  title->Content = "eins\r\nzwei";
  // This date variable keeps its given name, Variable2, because it is the third one added.
  properties.Variables->AddNew(TPageTemplateVariableProperties::GetDateVariableClass());

  TStringList exported;
  properties.ExportTexts(exported);
  // Each exported line is Var + Name + field. A caption falls back to the name (Notes). Only Titel
  // has a description, so only it gets one. Line breaks become #13#10, except in a string
  // variable's content. The date variable exports only its caption.
  EXPECT_EQ(Lines(exported), (std::vector<std::string>{
                                 "VarNotesCaption=Notes",
                                 "VarNotesContent=a#13#10b#13#10",
                                 "VarTitelCaption=Überschrift",
                                 "VarTitelDescription=Zeile 1#13#10Zeile 2",
                                 "VarTitelContent=eins\r\nzwei",  // a string's content as it is
                                 "VarVariable2Caption=Variable2",
                             }));

  // Importing the exported lines gives the same texts back; lines put before them translate.
  TStringList file;
  // The section header names the file; LoadSection below reads only the lines under it.
  file.Add("[t.pwt]");
  // A Name key placed before the exported lines renames the variable when the texts are imported.
  file.Add("VarTitelName=Title");
  // This key appears again in the exported lines. The earlier line wins, so Notes ends up with x
  // and y rather than a and b.
  file.Add("VarNotesContent=x#13#10y");
  file.AddStrings(exported);
  TSimpleTranslation translation;
  translation.SetFileLines(file);
  ASSERT_TRUE(translation.LoadSection("t.pwt", false, true, false));
  // ImportTexts looks up every variable's keys by its current name and applies the translated
  // texts.
  properties.ImportTexts(translation);
  EXPECT_EQ(Lines(notes->Lines), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(title->Content, "eins\r\nzwei");
  // The variable is renamed Title, and ImportName keeps Titel, the name its keys carry.
  EXPECT_EQ(title->Name, "Title");
  EXPECT_EQ(title->ImportName, "Titel");
  EXPECT_EQ(title->Caption, "Überschrift");
  EXPECT_EQ(title->Description, "Zeile 1\r\nZeile 2");
}

TEST(PageTemplateVariablesTest, StoredStringVariable) {
  TOwned<TPageTemplateStringVariable> variable(New<TPageTemplateStringVariable>());
  variable->Name = "Start";
  variable->Content = "x";
  // The current layout is compared byte for byte with the hand-written golden bytes.
  EXPECT_EQ(SavedHex(*variable), H(kStoredStringVariable));

  TOwned<TPageTemplateStringVariable> loaded(New<TPageTemplateStringVariable>());
  // A caption set before loading shows that the load overwrites it with the stored empty caption.
  loaded->Caption = "alt";
  ASSERT_TRUE(LoadHex(*loaded, kStoredStringVariable));
  EXPECT_EQ(loaded->Name, "Start");
  EXPECT_EQ(loaded->Content, "x");
  EXPECT_EQ(loaded->Caption, "");

  // The oldest layout: Name and Description in the first strings, the content holding one string.
  const std::string oldest =
      "2D000000 08000000 EFBBBF 5374617274 04000000 EFBBBF 44 03000000 EFBBBF"
      "0E000000 06000000 EFBBBF 616C74";
  // In the oldest layout the content chunk 0E000000 is 14 bytes: its own length word plus one
  // string of 4 + 6 bytes, whose length 6 is the 3-byte mark plus "alt".
  TOwned<TPageTemplateStringVariable> old(New<TPageTemplateStringVariable>());
  // Loading the oldest layout clears a caption set beforehand.
  old->Caption = "bleibt nicht";
  ASSERT_TRUE(LoadHex(*old, oldest));
  EXPECT_EQ(old->Name, "Start");
  EXPECT_EQ(old->Description, "D");
  EXPECT_EQ(old->Content, "alt");
  EXPECT_EQ(old->Caption, "");
  // With an empty caption, GetDisplayCaption falls back to the name.
  EXPECT_EQ(old->GetDisplayCaption(), "Start");
}

TEST(PageTemplateVariablesTest, StoredTextVariable) {
  TOwned<TPageTemplateTextVariable> variable(New<TPageTemplateTextVariable>());
  variable->Name = "Notes";
  variable->Lines.SetText("a\r\nb");
  const std::string saved = SavedHex(*variable);
  // The content sub-chunk is 0x15 = 21 bytes: its length word, the ID word 1, and a 13-byte
  // string. That string's length 9 is the mark plus the six bytes of "a\r\nb\r\n". Unlike the
  // other chunks, its length word has its top bit set.
  const std::string content = H("15000080 01000000 09000000 EFBBBF 610D0A620D0A");  // sub-chunk ID 1
  // Only the three empty caption strings followed by the content are searched for, not the whole
  // saved bytes.
  EXPECT_NE(saved.find(H(std::string(kEmptyString) + kEmptyString + kEmptyString) + content), std::string::npos)
      << saved;

  TOwned<TPageTemplateTextVariable> loaded(New<TPageTemplateTextVariable>());
  // The lines survive a save and load, and GetText ends the last line with CRLF.
  ASSERT_TRUE(LoadHex(*loaded, saved));
  EXPECT_EQ(loaded->Lines.GetText(), "a\r\nb\r\n");
  EXPECT_EQ(loaded->Name, "Notes");

  // An older content without ID: the string, then a wide string that replaces it.
  const std::string older =
      "2E000000 03000000 EFBBBF 03000000 EFBBBF 03000000 EFBBBF"
      "15000000 07000000 EFBBBF 610D0A62 01000000 7700";
  // The older layout is loaded into the same object. Its content has no ID, and the wide string
  // after the plain one replaces it, leaving only "w".
  ASSERT_TRUE(LoadHex(*loaded, older));
  EXPECT_EQ(loaded->Lines.GetText(), "w\r\n");
}

TEST(PageTemplateVariablesTest, StoredDateAndCalendarDateVariables) {
  TOwned<TPageTemplateDateVariable> date(New<TPageTemplateDateVariable>());
  date->SetContent("2013-03-15");
  const std::string savedDate = SavedHex(*date);
  // The date is stored in a 12-byte chunk: the length word plus 8 bytes.
  EXPECT_NE(savedDate.find(H("0C000000 000000008030E440")), std::string::npos) << "the 8-byte date";
  TOwned<TPageTemplateDateVariable> loadedDate(New<TPageTemplateDateVariable>());
  ASSERT_TRUE(LoadHex(*loadedDate, savedDate));
  std::string text;
  loadedDate->GetContent(text);
  EXPECT_EQ(text, "2013-03-15");

  TOwned<TPageTemplateCalendarDateVariable> variable(New<TPageTemplateCalendarDateVariable>());
  variable->Name = "Beginn";
  // The value holds the year 2013 and the function takes the year's end, so GetDate gives
  // 2013-12-31.
  variable->CalendarDate->Value->Kind = kCalendarValueYears;
  variable->CalendarDate->Value->Years = 2013;
  variable->CalendarDate->Function.reset(New<TCalendarDateFunctionYearEnd>());
  const std::string saved = SavedHex(*variable);

  TOwned<TPageTemplateCalendarDateVariable> loaded(New<TPageTemplateCalendarDateVariable>());
  ASSERT_TRUE(LoadHex(*loaded, saved));
  EXPECT_EQ(loaded->Name, "Beginn");
  EXPECT_EQ(FormatIsoDate(loaded->CalendarDate->GetDate(nullptr)), "2013-12-31");
  // Saving the loaded variable gives the same bytes again, so loading keeps every field that
  // saving writes.
  EXPECT_EQ(SavedHex(*loaded), saved);
}

TEST(PageTemplateVariablesTest, StoredList) {
  TPageTemplateVariableProperties properties;
  auto* start = static_cast<TPageTemplateStringVariable*>(
      properties.Variables->AddNew(TPageTemplateVariableProperties::GetStringVariableClass()));
  start->Name = "Start";
  start->Content = "x";
  // The whole list is compared with the golden bytes: its head, then the record with the class
  // name and the variable.
  EXPECT_EQ(SavedHex(properties), H(kStoredList));

  // An unknown class first: it is skipped with its data, the known one after it loads.
  const std::string withUnknown = "A3000000 02000000"
                                  "18000000 0C000000 EFBBBF 544E697267656E6473 DEADBEEF" +
                                  kStoredList.substr(17);
  TPageTemplateVariableProperties loaded;
  ASSERT_TRUE(LoadHex(loaded, withUnknown));
  ASSERT_EQ(loaded.GetCount(), 1);
  // The search ignores case, so "start" finds the variable loaded as "Start".
  auto* read = dynamic_cast<TPageTemplateStringVariable*>(loaded.FindByName("start"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Content, "x");

  // Damage leaves the list as it was.
  const std::string full = H(kStoredList);
  // The damaged copies are: one cut two hex digits short, a head with a count far beyond its
  // bytes, a count of two over one record, and nothing at all.
  for (const std::string& damaged : {full.substr(0, full.size() - 2), H("0C000000 FFFFFF7F 00000000"),
                                     "8B000000 02000000" + full.substr(16), std::string("")}) {
    EXPECT_FALSE(LoadHex(loaded, damaged)) << damaged;
    ASSERT_EQ(loaded.GetCount(), 1) << damaged;
    // A failed load keeps the very same variable object, so nothing in the list was replaced.
    EXPECT_EQ(loaded.Variables->Variable(0), read) << damaged;
  }
  // A head with count 0 and no records loads and empties the list.
  ASSERT_TRUE(LoadHex(loaded, "08000000 00000000"));
  EXPECT_EQ(loaded.GetCount(), 0) << "an empty list";
}

}  // namespace
}  // namespace ost
