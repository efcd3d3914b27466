// Reads what a program's windows show, as a screen reader does: through the desktop's accessibility
// bus. The test starts a session bus of its own whose only service is the accessibility bus
// launcher; a toolkit program started with Environment() registers its windows there, and Names()
// walks every registered program's tree of accessible objects (window titles, labels, buttons,
// group boxes, tabs, list entries) with gdbus.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Localizer.h"

namespace ost::test {

class TAccessibilityBus {
 public:
  // The bus's files go into Folder. Address() is empty when dbus-daemon, the launcher or gdbus is
  // missing or the bus did not start.
  explicit TAccessibilityBus(const std::filesystem::path& folder);
  ~TAccessibilityBus();
  TAccessibilityBus(const TAccessibilityBus&) = delete;
  TAccessibilityBus& operator=(const TAccessibilityBus&) = delete;

  const std::string& Address() const { return address_; }
  // "DBUS_SESSION_BUS_ADDRESS=... QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1": for env or setenv, so that the
  // program registers with this bus.
  std::vector<std::pair<std::string, std::string>> Environment() const;
  // The names of every accessible object of the registered programs, in tree order, each with its
  // role before a tab ("label\tSprache"); access-key marks are not part of a name. Empty while no
  // program is registered.
  std::vector<std::string> Names() const;

 private:
  std::string address_;
  pid_t pid_ = -1;
};

// The name alone of a line of Names().
std::string NameOf(const std::string& line);
// Whether a line of Names() has Name.
bool HasName(const std::vector<std::string>& lines, const std::string& name);
// The lines of Names() whose name is German: a German text the catalogue gives another English text
// (compared without access-key marks), or a name with a German letter.
std::vector<std::string> GermanNames(const std::vector<std::string>& lines, const TCatalog& catalog);
// The German source texts, with their access-key marks taken out, as an accessible name shows them.
std::string WithoutAccessKeys(const std::string& text);

}  // namespace ost::test
