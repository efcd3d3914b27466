// The toolkit's application object for the widget tests, on the offscreen screen: made by the fixture
// before its widgets and freed after them (so the toolkit's own caches go with it).
#pragma once

#include <QApplication>
#include <cstdlib>
#include <memory>

namespace ost::test {

struct TWithOffscreenApp {
  TWithOffscreenApp() {
    if (QApplication::instance()) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    App = std::make_unique<QApplication>(argc, argv);
  }
  ~TWithOffscreenApp() {
    if (App) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  int argc = 1;
  char name[16] = "test_editing";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> App;
};

}  // namespace ost::test
