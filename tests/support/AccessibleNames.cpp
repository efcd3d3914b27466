/*
 * Starts a private D-Bus session bus that can launch the accessibility bus, then reads the
 * accessible tree over it by running gdbus commands and parsing their printed replies.
 * TAccessibilityBus owns the bus process and hands out the environment a child process needs to
 * join it. Names asks the launcher for the accessibility bus address and has a TWalker collect one
 * "role\tname" line per accessible below the registry's root. NameOf, HasName and GermanNames then
 * filter those lines, the last by umlauts or by translated catalog keys.
 */
#include "support/AccessibleNames.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <utility>

namespace ost::test {
namespace {

namespace fs = std::filesystem;

// This service file is copied into the private bus's service folder, so org.a11y.Bus can be
// started on demand there.
constexpr const char* kLauncherService = "/usr/share/dbus-1/services/org.a11y.Bus.service";

// Runs the command through the shell and returns all it printed; if popen fails, the result is
// empty.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

// Wraps text in single quotes for the shell, and each embedded quote becomes '\'' ; for example,
// it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// gdbus prints a string as a quoted literal: 'text' or "text" when it holds a quote.
std::string Unquote(const std::string& literal) {
  if (literal.size() < 2) return literal;
  std::string out;
  for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
    if (literal[i] == '\\' && i + 2 < literal.size()) {
      ++i;
      out += literal[i] == 'n' ? '\n' : literal[i] == 't' ? '\t' : literal[i];
    } else {
      out += literal[i];
    }
  }
  return out;
}

// Depth-first walk over accessibles on the accessibility bus. seen_ holds each visited bus name
// plus path, so a node reached twice, or a cycle, is walked only once.
class TWalker {
 public:
  explicit TWalker(std::string address) : address_(std::move(address)) {}

  void Walk(const std::string& dest, const std::string& path, int depth, std::vector<std::string>& names) {
    // Depth 0 is an application object under the registry root. It is walked but not recorded, so
    // only its descendants become lines; below depth 60 nothing more is visited.
    if (depth > 60 || !seen_.insert(dest + path).second) return;
    const std::string role = Single(Call(dest, path, "org.a11y.atspi.Accessible.GetRoleName", ""));
    const std::string name = Single(Call(dest, path, "org.freedesktop.DBus.Properties.Get", "org.a11y.atspi.Accessible Name"));
    if (depth > 0) names.push_back(role + "\t" + name);
    for (const auto& [childDest, childPath] : Children(dest, path)) Walk(childDest, childPath, depth + 1, names);
  }

  std::vector<std::pair<std::string, std::string>> Children(const std::string& dest, const std::string& path) {
    const std::string out = Call(dest, path, "org.a11y.atspi.Accessible.GetChildren", "");
    // Matches each ('bus', 'path') pair in the printed reply, with or without the objectpath type
    // prefix gdbus may add.
    static const std::regex child(R"re(\('([^']*)', (?:objectpath )?'([^']*)'\))re");
    std::vector<std::pair<std::string, std::string>> children;
    for (std::sregex_iterator it(out.begin(), out.end(), child), end; it != end; ++it)
      children.emplace_back((*it)[1], (*it)[2]);
    return children;
  }

 private:
  // args is appended unquoted and stderr is discarded. A failed call prints nothing, which Single
  // turns into an empty string.
  std::string Call(const std::string& dest, const std::string& path, const std::string& method, const std::string& args) {
    return Output("gdbus call --timeout 10 --address " + Quoted(address_) + " --dest " + Quoted(dest) + " --object-path " +
                  Quoted(path) + " --method " + method + " " + args + " 2>/dev/null");
  }
  // The one value of a reply "(VALUE,)" or "(<VALUE>,)".
  static std::string Single(std::string out) {
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    if (out.size() < 3 || out.front() != '(' || out.substr(out.size() - 2) != ",)") return {};
    out = out.substr(1, out.size() - 3);
    if (out.size() >= 2 && out.front() == '<' && out.back() == '>') out = out.substr(1, out.size() - 2);
    return Unquote(out);
  }

  std::string address_;
  std::set<std::string> seen_;
};

}  // namespace

// If dbus-daemon, gdbus or the launcher service is missing, nothing is started and address_ stays
// empty, so Names returns no lines. The config makes a session bus that listens in folder,
// launches services from folder/services and allows every send and own.
TAccessibilityBus::TAccessibilityBus(const fs::path& folder) {
  if (std::system("command -v dbus-daemon >/dev/null 2>&1 && command -v gdbus >/dev/null 2>&1") != 0 ||
      !fs::exists(kLauncherService))
    return;
  fs::create_directories(folder / "services");
  std::error_code error;
  fs::copy_file(kLauncherService, folder / "services" / "org.a11y.Bus.service", fs::copy_options::overwrite_existing, error);
  std::ofstream(folder / "session.conf")
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig><type>session</type><listen>unix:tmpdir="
      << folder.string() << "</listen><servicedir>" << (folder / "services").string()
      << "</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  // With these flags dbus-daemon forks and prints its address on the first line and its process id
  // on the second. Output with no second line, or with an id that is not positive, leaves the bus
  // unused.
  const std::string out = Output("dbus-daemon --config-file=" + Quoted((folder / "session.conf").string()) +
                                 " --fork --print-address=1 --print-pid=1");
  const std::size_t newline = out.find('\n');
  if (newline == std::string::npos) return;
  address_ = out.substr(0, newline);
  pid_ = std::atoi(out.c_str() + newline + 1);
  if (pid_ <= 0) address_.clear();
}

TAccessibilityBus::~TAccessibilityBus() {
  // The launcher and its accessibility bus end when the session bus goes.
  if (pid_ > 0) ::kill(pid_, SIGTERM);
}

// The variables a child process is started with so it joins this session bus and Qt exposes its
// accessibles.
std::vector<std::pair<std::string, std::string>> TAccessibilityBus::Environment() const {
  return {{"DBUS_SESSION_BUS_ADDRESS", address_}, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}};
}

std::vector<std::string> TAccessibilityBus::Names() const {
  std::vector<std::string> names;
  if (address_.empty()) return names;
  // The launcher replies ('address',); without that shape nothing is walked and the result is
  // empty.
  const std::string reply = Output("gdbus call --timeout 10 --address " + Quoted(address_) +
                                   " --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress 2>/dev/null");
  static const std::regex quoted(R"re(\('([^']*)',\))re");
  std::smatch match;
  if (!std::regex_search(reply, match, quoted)) return names;
  TWalker walker(match[1]);
  for (const auto& [dest, path] : walker.Children("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"))
    walker.Walk(dest, path, 0, names);
  return names;
}

// Returns the name after the first tab of a "role\tname" line, or the whole line when it has no
// tab.
std::string NameOf(const std::string& line) {
  const std::size_t tab = line.find('\t');
  return tab == std::string::npos ? line : line.substr(tab + 1);
}

bool HasName(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& line : lines)
    if (NameOf(line) == name) return true;
  return false;
}

// Translated catalog entries are those whose text differs from their key; their keys, with access
// keys removed, are taken as German names. A line is also kept when its name holds an umlaut or ß,
// found by a plain search for the UTF-8 bytes.
std::vector<std::string> GermanNames(const std::vector<std::string>& lines, const TCatalog& catalog) {
  std::set<std::string> german;
  for (const auto& [key, text] : catalog)
    if (key != text) german.insert(WithoutAccessKeys(key));
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    const std::string name = NameOf(line);
    bool letter = false;
    for (const char* umlaut : {"ä", "ö", "ü", "Ä", "Ö", "Ü", "ß"}) letter = letter || name.find(umlaut) != std::string::npos;
    if (letter || german.contains(name)) found.push_back(line);
  }
  return found;
}

// A single & is dropped and && becomes one &, so "&Datei && Mehr" gives "Datei & Mehr"; a lone &
// at the end is dropped.
std::string WithoutAccessKeys(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '&') {
      out += '&';
      ++i;
    }
  }
  return out;
}

}  // namespace ost::test
