// The wheel over a panel of fields changes a field only when the user gave that field the focus
// (a click or Tab): the wheel gives none of them the focus, and turned over a field without the focus
// it goes on to what holds the field (the pages, which scroll, and the panel, which hands it to its
// view), as if the field were not there.
//
// Threads: main thread (the toolkit's GUI thread).
#pragma once

#include <memory>

class QObject;
class QWidget;

namespace ost {

class TPanelWheelGuard {
 public:
  // Guards the fields in Panel (and those added later) while the guard lives.
  explicit TPanelWheelGuard(QWidget* panel);
  ~TPanelWheelGuard();
  TPanelWheelGuard(const TPanelWheelGuard&) = delete;
  TPanelWheelGuard& operator=(const TPanelWheelGuard&) = delete;

 private:
  std::unique_ptr<QObject> filter_;
};

}  // namespace ost
