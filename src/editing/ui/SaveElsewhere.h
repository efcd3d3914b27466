// What an editor window does when its file cannot be saved: it says so with the file and the reason
// and offers to save elsewhere ("Speichern unter...") or to go on editing; the place elsewhere is
// chosen in the toolkit's file dialog (in the program's language, the toolkit's own texts included).
//
// Threads: main thread (the toolkit's GUI thread).
#pragma once

#include <string>

class QWidget;

namespace ost {

inline constexpr const char* kSaveElsewhereButton = "Speichern &unter...";
inline constexpr const char* kGoOnEditingButton = "&Weiter bearbeiten";
inline constexpr const char* kSaveElsewhereCaption = "Speichern unter";

// Shows Message (which names the file and says why it was not saved) under Caption, over Owner;
// True when the user chose to save elsewhere, False to go on editing.
bool AskSaveElsewhere(QWidget* owner, const std::string& caption, const std::string& message);

// The file dialog for saving, in Current's folder with Current's name chosen, offering Filter (a
// name filter, "Diashows (*.qvs)"); a name typed without an extension gets Suffix. The chosen file,
// "" when the user cancelled.
std::string ChooseSaveFileName(QWidget* owner, const std::string& current, const std::string& filter,
                               const std::string& suffix);

}  // namespace ost
