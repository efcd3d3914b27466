/*
 * Keeps the installed dialogs in one function-local global reference and falls back to console
 * dialogs that write to stderr.
 */
#include "platform/UserDialogs.h"

#include <cstdio>
#include <utility>

#include "platform/GlobalReference.h"

namespace ost {
namespace {

TGlobalReference<IUserDialogs>& InstalledDialogs() {
  static TGlobalReference<IUserDialogs> dialogs;
  return dialogs;
}

void WriteLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  // A newline is added only when the text lacks one, so an empty text prints a blank line.
  if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace

void TConsoleUserDialogs::ShowMessage(const std::string& text) { WriteLine(text); }

void TConsoleUserDialogs::ShowError(const std::string& text) { WriteLine(text); }

Ref<IUserDialogs> GetUserDialogs() {
  if (Ref<IUserDialogs> installed = InstalledDialogs().Get()) return installed;
  // A new console object on each call; nothing is stored.
  return Make<TConsoleUserDialogs>();
}

void SetUserDialogs(Ref<IUserDialogs> dialogs) {
  ReportHookSet(kUserDialogsHook, static_cast<bool>(dialogs));
  InstalledDialogs().Set(std::move(dialogs));
}

}  // namespace ost
