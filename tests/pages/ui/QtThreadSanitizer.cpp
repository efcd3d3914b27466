// Under ThreadSanitizer: the toolkit's libraries are not built with it, so it sees the memory their
// worker threads (image conversion, fonts) hand each other but not the futex-based locks that order
// it. Races inside those libraries are left alone; our own code stays checked.
extern "C" const char* __tsan_default_suppressions();
extern "C" const char* __tsan_default_suppressions() {
  return "race:libQt6Core.so\nrace:libQt6Gui.so\nrace:libQt6Widgets.so\n";
}
