/*
 * Tells, before the application object exists, whether the display server Qt would use answers. It
 * reads QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY and tries a real connection: through xcb for
 * X, through a Unix socket for Wayland. It also supplies a translator for the toolkit's own
 * English strings. The translator picks a table by the toolkit's context and passes the matching
 * German text through Tr, giving the localizer's current language. One function-static translator
 * is shared by InstallToolkitTexts and RemoveToolkitTexts, and its texts come from the tables in
 * code.
 */
#include "platform/ui/WindowToolkit.h"

#include <QCoreApplication>
#include <QTranslator>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/Localizer.h"

namespace ost {

namespace {

// The toolkit's own texts in the program's language: the standard buttons and the file dialog (its
// labels, buttons, tool tips, menus, messages and the columns of its file list) show the German texts
// the program's own dialogs use, in the localizer's current language. Texts of other parts of the
// toolkit stay as the toolkit has them.
class TToolkitTextTranslator : public QTranslator {
 public:
  // Never reports itself empty, because its texts come from the tables below rather than from a
  // catalogue file.
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override {
    // The disambiguation and the plural count are ignored, so a source text maps to the same entry
    // in every case.
    static_cast<void>(disambiguation);
    static_cast<void>(n);
    // An empty answer means this translator does not know the text, so the toolkit looks further
    // or keeps its source text.
    if (!context || !sourceText) return {};
    const std::string_view where = context;
    struct TText {
      const char* Source;
      const char* German;
    };
    // Some source texts appear in both tables, such as "Open". The context decides which table is
    // searched.
    static const TText kButtons[] = {
        {"OK", "OK"},           {"&OK", "&OK"},           {"Cancel", "Abbrechen"}, {"&Cancel", "&Abbrechen"},
        {"Yes", "Ja"},          {"&Yes", "&Ja"},          {"No", "Nein"},          {"&No", "&Nein"},
        {"Close", "Schließen"}, {"&Close", "&Schließen"}, {"Open", "Öffnen"},     {"Save", "Speichern"},
    };
    static const TText kFileDialog[] = {
        {"Look in:", "Suchen in:"},
        {"File &name:", "Datei&name:"},
        {"Files of type:", "Dateityp:"},
        {"Directory:", "Verzeichnis:"},
        {"Back", "Zurück"},
        {"Go back", "Zurückgehen"},
        {"Forward", "Vor"},
        {"Go forward", "Vorwärtsgehen"},
        {"Parent Directory", "Übergeordneter Ordner"},
        {"Go to the parent directory", "Zum übergeordneten Ordner gehen"},
        {"Create New Folder", "Neuen Ordner erstellen"},
        {"Create a New Folder", "Einen neuen Ordner erstellen"},
        {"List View", "Liste"},
        {"Change to list view mode", "Zur Listenansicht wechseln"},
        {"Detail View", "Details"},
        {"Change to detail view mode", "Zur Detailansicht wechseln"},
        {"Sidebar", "Seitenleiste"},
        {"List of places and bookmarks", "Orte und Lesezeichen"},
        {"Files", "Dateien"},
        {"Recent Places", "Zuletzt besuchte Orte"},
        {"Open", "Öffnen"},
        {"&Open", "Ö&ffnen"},
        {"&Choose", "&Auswählen"},
        {"Save As", "Speichern unter"},
        {"&Save", "&Speichern"},
        {"Find Directory", "Verzeichnis suchen"},
        {"Directories", "Verzeichnisse"},
        {"All files (*)", "Alle Dateien (*)"},
        {"&Rename", "&Umbenennen"},
        {"&Delete", "&Löschen"},
        {"Show &hidden files", "&Versteckte Dateien anzeigen"},
        {"&New Folder", "&Neuer Ordner"},
        {"New Folder", "Neuer Ordner"},
        {"Remove", "Entfernen"},
        {"Could not delete directory.", "Der Ordner kann nicht gelöscht werden."},
        {"Are you sure you want to delete '%1'?", "Soll \"%1\" wirklich gelöscht werden?"},
        {"'%1' is write protected.\nDo you want to delete it anyway?",
         "\"%1\" ist schreibgeschützt.\nSoll es trotzdem gelöscht werden?"},
        {"%1 already exists.\nDo you want to replace it?", "%1 ist schon vorhanden.\nSoll die Datei ersetzt werden?"},
        {"%1\nFile not found.\nPlease verify the correct file name was given.",
         "%1\nDie Datei wurde nicht gefunden.\nBitte prüfen Sie den Dateinamen."},
        {"%1\nDirectory not found.\nPlease verify the correct directory name was given.",
         "%1\nDas Verzeichnis wurde nicht gefunden.\nBitte prüfen Sie den Verzeichnisnamen."},
        // The columns of its file list and the kinds of its entries.
        {"Name", "Name"},
        {"Size", "Größe"},
        {"Type", "Typ"},
        {"Date Modified", "Änderungsdatum"},
        {"My Computer", "Computer"},
        {"Computer", "Computer"},
        {"Drive", "Laufwerk"},
        {"Folder", "Ordner"},
        {"Unknown", "Unbekannt"},
    };
    // A linear search by exact byte comparison. For example, context "QMessageBox" with source
    // "&Yes" gives Tr("&Ja"). A text in no entry gives an empty answer.
    const auto find = [sourceText](const auto& table) -> QString {
      for (const TText& text : table)
        if (std::strcmp(sourceText, text.Source) == 0) return QString::fromStdString(Tr(text.German));
      return {};
    };
    // Contexts outside these two groups are never translated here.
    if (where == "QPlatformTheme" || where == "QDialogButtonBox" || where == "QMessageBox") return find(kButtons);
    if (where == "QFileDialog" || where == "QFileSystemModel" || where == "QAbstractFileIconProvider")
      return find(kFileDialog);
    return {};
  }
};

TToolkitTextTranslator& ToolkitTexts() {
  static TToolkitTextTranslator texts;
  return texts;
}

// An unset variable and an empty one both give "".
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Whether the X server of Display (as DISPLAY names it) accepts a connection.
bool XDisplayAnswers(const std::string& display) {
  // xcb_connect returns a connection object even when it fails, so checking its error state and
  // disconnecting it are needed in both cases.
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  const bool answers = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answers;
}

// Whether the compositor's socket named by WAYLAND_DISPLAY (beside XDG_RUNTIME_DIR unless absolute)
// accepts a connection.
bool WaylandDisplayAnswers(const std::string& display) {
  // A display of "wayland-0" with XDG_RUNTIME_DIR set to /run/user/1000 gives
  // "/run/user/1000/wayland-0". A display that starts with '/' is used as it stands.
  const std::string path = display.rfind('/', 0) == 0 ? display : Environment("XDG_RUNTIME_DIR") + "/" + display;
  sockaddr_un address{};
  // The path and its terminating NUL must fit into sun_path. A longer path cannot be addressed and
  // counts as not answering.
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return false;
  // Only a successful connect counts as answering. The socket is closed straight away in either
  // case.
  const bool answers = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(socket);
  return answers;
}

}  // namespace

std::string WindowDisplayProblem() {
  const std::string platform = Environment("QT_QPA_PLATFORM");
  const std::string x = Environment("DISPLAY"), wayland = Environment("WAYLAND_DISPLAY");
  // A list of platforms such as "wayland;xcb" is left to the toolkit's own fallback.
  if (platform.find(';') != std::string::npos) return {};
  // The platform's name, without its options ("xcb:option").
  const std::string name = platform.substr(0, platform.find(':'));
  // A prefix test, so names such as "wayland-egl" count as Wayland too.
  const bool onWayland = name.rfind("wayland", 0) == 0;
  // Any other named platform is not checked here and yields no problem.
  if (!name.empty() && name != "xcb" && !onWayland) return {};
  if (name.empty()) {
    // The toolkit picks the display server it finds: one of them must answer.
    if (x.empty() && wayland.empty()) return "no display to show the window on (DISPLAY and WAYLAND_DISPLAY are empty)";
    // One display server that answers is enough. X is tried first when DISPLAY is set.
    if ((!x.empty() && XDisplayAnswers(x)) || (!wayland.empty() && WaylandDisplayAnswers(wayland))) return {};
    // Names the X display whenever DISPLAY is set, even when the Wayland display was also tried
    // and failed.
    return "no display to show the window on: " +
           (x.empty() ? "the Wayland display \"" + wayland + "\"" : "the X display \"" + x + "\"") + " does not answer";
  }
  if (onWayland) {
    if (wayland.empty()) return "no display to show the window on (WAYLAND_DISPLAY is empty)";
    if (!WaylandDisplayAnswers(wayland))
      return "no display to show the window on: the Wayland display \"" + wayland + "\" does not answer";
    return {};
  }
  // What remains here is the "xcb" platform.
  if (x.empty()) return "no display to show the window on (DISPLAY is empty)";
  if (!XDisplayAnswers(x)) return "no display to show the window on: the X display \"" + x + "\" does not answer";
  return {};
}

void InstallToolkitTexts() {
  // Installed once per application object: a second install only moves it to the front.
  QCoreApplication::installTranslator(&ToolkitTexts());
}

void RemoveToolkitTexts() { QCoreApplication::removeTranslator(&ToolkitTexts()); }

}  // namespace ost
