/*
 * Maps virtual key codes and the toolkit's English key names to the program's translatable texts
 * through one constant table, kNamedKeys, which holds a code, a program name and a toolkit name
 * for each key. ShortCutKeyName looks in the table first, then derives names from code ranges.
 * ShortCutToTextTranslated puts modifier texts before that name. TranslateToolkitKeyName works
 * from the toolkit's name instead. Names pass through Tr at call time, so they follow the current
 * language.
 */
#include "desktop/TranslateableShortcuts.h"

#include <cstring>

#include "platform/Localizer.h"

namespace ost {

namespace {

struct TNamedKey {
  std::uint8_t Key;
  const char* Name;
  // The toolkit's English name of the same key.
  const char* Toolkit;
};

// No code and no toolkit name appears twice, so the first match in each loop is the only one.
constexpr TNamedKey kNamedKeys[] = {
    {8, "Rück", "Backspace"}, {9, "Tab", "Tab"},         {13, "Eingabe", "Return"}, {27, "Esc", "Esc"},
    {32, "Leertaste", "Space"}, {33, "BildAuf", "PgUp"}, {34, "BildAb", "PgDown"}, {35, "Ende", "End"},
    {36, "Pos1", "Home"},     {37, "Links", "Left"},      {38, "Auf", "Up"},         {39, "Rechts", "Right"},
    {40, "Ab", "Down"},       {45, "Einfg", "Ins"},       {46, "Entf", "Del"},
};

}  // namespace

std::string ShortCutKeyName(std::uint8_t key) {
  for (const TNamedKey& named : kNamedKeys)
    if (named.Key == key) return Tr(named.Name);
  // Digit and capital-letter codes equal their characters, so 65 gives "A".
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, static_cast<char>(key));
  // Subtracting 48 turns 96 to 105 into '0' to '9'; 97 gives "1".
  if (key >= 96 && key <= 105) return std::string(1, static_cast<char>(key - 48));
  // 112 gives "F1" and 135 gives "F24".
  if (key >= 112 && key <= 135) return "F" + std::to_string(key - 111);
  return {};
}

std::string ShortCutToTextTranslated(std::uint16_t shortCut) {
  // The low byte is the key: kShortCutCtrl | 46 gives "Strg+" followed by "Entf".
  const std::string name = ShortCutKeyName(static_cast<std::uint8_t>(shortCut & 0xFF));
  // A key without a name gives '' even when modifier bits are set.
  if (name.empty()) return {};
  std::string text;
  if (shortCut & kShortCutShift) text += Tr(SShortCutShift);
  if (shortCut & kShortCutCtrl) text += Tr(SShortCutCtrl);
  if (shortCut & kShortCutAlt) text += Tr(SShortCutAlt);
  return text + name;
}

std::string TranslateToolkitKeyName(const std::string& toolkitName) {
  // The modifiers without their "+", which the toolkit adds itself.
  if (toolkitName == "Shift") return Tr("Umsch");
  if (toolkitName == "Ctrl") return Tr("Strg");
  if (toolkitName == "Alt") return Tr("Alt");
  // These toolkit spellings differ from the table's ("Return", "Del", "Ins"), so they are mapped
  // to the same program texts here.
  if (toolkitName == "Enter") return Tr("Eingabe");
  if (toolkitName == "Delete") return Tr("Entf");
  if (toolkitName == "Insert") return Tr("Einfg");
  for (const TNamedKey& named : kNamedKeys)
    if (toolkitName == named.Toolkit) return Tr(named.Name);
  return {};
}

}  // namespace ost
