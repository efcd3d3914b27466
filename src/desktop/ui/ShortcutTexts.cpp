/*
 * Answers the toolkit's key and modifier names for the QShortcut context from
 * TranslateToolkitKeyName, through one translator held in a function-local static.
 * InstallShortcutTexts makes and installs it once, and only when an application object exists;
 * RemoveShortcutTexts uninstalls it before freeing it.
 */
#include "desktop/ui/ShortcutTexts.h"

#include <QCoreApplication>
#include <QTranslator>

#include <cstring>
#include <memory>

#include "desktop/TranslateableShortcuts.h"

namespace ost {

namespace {

class TShortcutTranslator : public QTranslator {
 public:
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* sourceText, const char* = nullptr, int = -1) const override {
    // Any other context, or a name without a translation, gives an empty string, which makes the
    // toolkit keep its own text.
    if (!context || !sourceText || std::strcmp(context, "QShortcut") != 0) return {};
    const std::string name = TranslateToolkitKeyName(sourceText);
    return name.empty() ? QString() : QString::fromStdString(name);
  }
};

std::unique_ptr<TShortcutTranslator>& Installed() {
  static std::unique_ptr<TShortcutTranslator> translator;
  return translator;
}

}  // namespace

void InstallShortcutTexts() {
  if (Installed() || !QCoreApplication::instance()) return;
  Installed() = std::make_unique<TShortcutTranslator>();
  QCoreApplication::installTranslator(Installed().get());
}

void RemoveShortcutTexts() {
  if (!Installed()) return;
  if (QCoreApplication::instance()) QCoreApplication::removeTranslator(Installed().get());
  Installed().reset();
}

}  // namespace ost
