// The names of keyboard shortcuts as the program shows them, in its own words ("Strg+Entf"): the key
// names and modifier texts are the program's resource texts, which the localizer translates. The
// toolkit shows menus' shortcuts through its own hook for such texts (desktop/ui installs a translator
// that answers from the table here); no routine of the toolkit is patched. The names follow the
// localizer's current language (Tr); a key outside the table keeps the toolkit's name for it.
//
// Threads: any (the tables are constant; Tr may be called from any thread).
#pragma once

#include <cstdint>
#include <string>

namespace ost {

// Modifier flags of a shortcut word; its low byte is the key's virtual key code.
inline constexpr std::uint16_t kShortCutShift = 0x2000;
inline constexpr std::uint16_t kShortCutCtrl = 0x4000;
inline constexpr std::uint16_t kShortCutAlt = 0x8000;

inline constexpr const char* SShortCutShift = "Umsch+";
inline constexpr const char* SShortCutCtrl = "Strg+";
inline constexpr const char* SShortCutAlt = "Alt+";

// The name of a key by its virtual key code: the named keys ("Rück", "Tab", "Eingabe", "Esc",
// "Leertaste", "BildAuf", "BildAb", "Ende", "Pos1", "Links", "Auf", "Rechts", "Ab", "Einfg", "Entf"),
// digits and letters as themselves, the keypad's digits as digits, "F1" to "F24"; '' for others.
std::string ShortCutKeyName(std::uint8_t key);

// The text of a shortcut: "Umsch+", "Strg+", "Alt+" for its modifiers, in this order, then the key's
// name; '' when the key has no name.
std::string ShortCutToTextTranslated(std::uint16_t shortCut);

// The program's text for a key or modifier name as the toolkit writes it in English ("Ctrl", "Del",
// "PgUp"); '' for names the program does not translate.
std::string TranslateToolkitKeyName(const std::string& toolkitName);

}  // namespace ost
