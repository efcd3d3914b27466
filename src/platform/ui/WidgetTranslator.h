// Puts the current language's texts into the program's windows. Every widget is translated when it
// is shown, and every open window (menus included) again after a language switch: window titles,
// docked panels' titles, labels, buttons, group boxes, tabs, the entries of lists to choose from,
// table headers, menu entries, the hints empty fields show and tool tips. A text is looked up by the German
// text it stands for, so a window shown in one language turns into another one in place.
//
// Threads: main thread only, after StartUi.
#pragma once

class QWidget;

namespace ost {

// A window with this property set keeps its texts (a window that sets them for a language of its own).
inline constexpr const char* kKeepTextsProperty = "ostKeepTexts";

// Installs the translation of shown windows, the language listener and the localizer's component
// translator.
void InstallWidgetTranslator();
void RemoveWidgetTranslator();
// Translates Window and every widget and menu entry below it.
void TranslateWidgetTree(QWidget* window);

}  // namespace ost
