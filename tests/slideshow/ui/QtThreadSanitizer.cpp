// Under ThreadSanitizer: the toolkit's libraries are not built with it, so it sees the memory their
// threads (the session bus connection, the X event reader) hand each other but not the locks that
// order it. Races inside those libraries are left alone; our own code stays checked.
extern "C" const char* __tsan_default_suppressions();
extern "C" const char* __tsan_default_suppressions() {
  return "race:libQt6Core.so\nrace:libQt6Gui.so\nrace:libQt6DBus.so\nrace:libQt6XcbQpa.so\nrace:libglib-2.0.so\n"
         "race:libdbus-1.so\nrace:libxcb.so\n";
}
