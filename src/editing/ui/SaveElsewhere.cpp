/*
 * Turns a failed save into a question and then a file choice. AskSaveElsewhere shows a warning
 * with two buttons and reports which one ended it, and ChooseSaveFileName runs a modal save dialog
 * that starts at the current file. Both block until the user ends the dialog.
 */
#include "editing/ui/SaveElsewhere.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>

#include "platform/Localizer.h"

namespace ost {

// Returns true only when the save-elsewhere button ended the box, so Escape, which triggers go-on,
// gives false.
bool AskSaveElsewhere(QWidget* owner, const std::string& caption, const std::string& message) {
  QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), QString::fromStdString(message),
                  QMessageBox::NoButton, owner);
  QPushButton* elsewhere = box.addButton(QString::fromStdString(Tr(kSaveElsewhereButton)), QMessageBox::AcceptRole);
  QPushButton* goOn = box.addButton(QString::fromStdString(Tr(kGoOnEditingButton)), QMessageBox::RejectRole);
  // Enter picks saving elsewhere.
  box.setDefaultButton(elsewhere);
  box.setEscapeButton(goOn);
  box.exec();
  return box.clickedButton() == elsewhere;
}

std::string ChooseSaveFileName(QWidget* owner, const std::string& current, const std::string& filter,
                               const std::string& suffix) {
  QFileDialog dialog(owner, QString::fromStdString(Tr(kSaveElsewhereCaption)));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The toolkit's own dialog: it speaks the program's language, whatever the desktop offers.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter(QString::fromStdString(filter));
  dialog.setDefaultSuffix(QString::fromStdString(suffix));
  // A relative name is resolved against the working directory, so the dialog opens in the file's
  // real folder with its name already selected.
  const std::filesystem::path path = std::filesystem::absolute(current);
  dialog.setDirectory(QString::fromStdString(path.parent_path().string()));
  dialog.selectFile(QString::fromStdString(path.filename().string()));
  // Cancelling, or accepting with no file selected, gives the empty string.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first().toStdString();
}

}  // namespace ost
