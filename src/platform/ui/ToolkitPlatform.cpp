/*
 * Lets a Wayland session without the toolkit's Wayland plug-in fall back on X11 quietly, and
 * passes that choice on in the program's arguments. ChooseToolkitPlatform reads the environment
 * and searches the plug-in folders only in that case. TToolkitArguments copies argv and appends
 * "-platform xcb" unless a platform is already named. It also keeps the strings and a null-ended
 * pointer array alive for the application object.
 */
#include "platform/ui/ToolkitPlatform.h"

#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <cstring>

#include "platform/DynamicLibrary.h"

namespace ost {

namespace {

// An empty variable counts as unset.
bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Whether a folder the toolkit loads platform plug-ins from holds its Wayland platform: its
// installation's plug-in folder, the folders of QT_PLUGIN_PATH (each with "platforms" below it) and
// of QT_QPA_PLATFORM_PLUGIN_PATH, and the program's own folder.
bool WaylandPluginInstalled(const std::string& programFolder) {
  QStringList folders;
  folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
  for (const QString& folder : qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
    folders << folder + QStringLiteral("/platforms");
  folders << qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
  if (!programFolder.empty()) folders << QString::fromStdString(programFolder) + QStringLiteral("platforms");
  // A file whose name contains "qwayland" in any listed folder counts; the first hit ends the
  // search.
  for (const QString& folder : folders)
    if (!QDir(folder).entryList({QStringLiteral("*qwayland*")}, QDir::Files).isEmpty()) return true;
  return false;
}

}  // namespace

std::string ChooseToolkitPlatform() {
  // A platform the user named, or no X server, leaves the choice to the toolkit.
  if (Set("QT_QPA_PLATFORM") || !Set("DISPLAY")) return {};
  const char* session = std::getenv("XDG_SESSION_TYPE");
  if (!Set("WAYLAND_DISPLAY") && !(session && std::strcmp(session, "wayland") == 0)) return {};
  // Empty when the plug-in is there, so the toolkit uses Wayland itself.
  return WaylandPluginInstalled(GetProgramFolder()) ? std::string() : std::string("xcb");
}

TToolkitArguments::TToolkitArguments(int argc, char** argv) {
  bool named = false;
  // Copies up to argc entries and stops early at a null pointer.
  for (int i = 0; i < argc && argv[i]; ++i) {
    words_.emplace_back(argv[i]);
    named = named || words_.back() == "-platform";
  }
  if (!named)
    if (const std::string platform = ChooseToolkitPlatform(); !platform.empty()) {
      words_.emplace_back("-platform");
      words_.push_back(platform);
    }
  // The pointers are taken only after words_ is complete, so no later push_back moves the strings
  // they point into. The array ends in a null like argv, and count_ leaves that null out.
  for (std::string& word : words_) pointers_.push_back(word.data());
  // Kept as a member because Count hands out a reference the application object holds on to.
  count_ = static_cast<int>(words_.size());
  pointers_.push_back(nullptr);
}

}  // namespace ost
