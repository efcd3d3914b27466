// The program's shortcut texts: modifiers in the order Shift, Ctrl, Alt with the German texts, named
// keys, letters, keypad digits and function keys, and the toolkit's English key names mapped to them.
#include <gtest/gtest.h>

#include "desktop/TranslateableShortcuts.h"

namespace ost {
namespace {

TEST(TranslateableShortcutsTest, ShortcutTexts) {
  struct Case {
    std::uint16_t ShortCut;
    const char* Text;
  };
  const Case cases[] = {
      {kShortCutCtrl | kShortCutShift | 'S', "Umsch+Strg+S"},
      {kShortCutAlt | kShortCutCtrl | 46, "Strg+Alt+Entf"},
      {124, "F13"},  // F13
      {101, "5"},    // keypad 5
      {'7', "7"},
      {8, "Rück"},
      {13, "Eingabe"},
      {32, "Leertaste"},
      {33, "BildAuf"},
      {36, "Pos1"},
      {kShortCutShift | 135, "Umsch+F24"},
      {kShortCutCtrl | 0xBA, ""},  // a key without a name: no text, not even the modifiers
      {0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortCutToTextTranslated(c.ShortCut), c.Text) << c.ShortCut;
}

TEST(TranslateableShortcutsTest, ToolkitNamesMapToTheProgramsNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"Ctrl", "Strg"}, {"Shift", "Umsch"}, {"Del", "Entf"}, {"Delete", "Entf"}, {"PgDown", "BildAb"},
      {"Home", "Pos1"}, {"Space", "Leertaste"}, {"Meta", ""}, {"F5", ""},
  };
  for (const auto& [toolkit, program] : cases) EXPECT_EQ(TranslateToolkitKeyName(toolkit), program) << toolkit;
}

}  // namespace
}  // namespace ost
