#include "desktop/ui/WaitWindowDialogs.h"

#include <utility>

#include "editing/ImWorkingImp.h"

namespace ost {

namespace {

class TWaitWindowDialogs : public Implements<TInterfacedObject, IUserDialogs> {
  OST_CLASS(TWaitWindowDialogs, TInterfacedObject)

 public:
  explicit TWaitWindowDialogs(Ref<IUserDialogs> inner) : inner_(std::move(inner)) {}
  // Shows still open when the dialogs go are closed with them.
  ~TWaitWindowDialogs() override {
    for (; shown_ > 0; --shown_) HideWorkingWindow();
  }

  // The wait window has no title bar: the caption is not shown.
  void ShowWaitWindow(const std::string& text, const std::string&) override {
    ++shown_;
    ShowWorkingWindow(text);
  }
  void HideWaitWindow() override {
    // A surplus hide leaves other users' shows alone.
    if (shown_ == 0) return;
    --shown_;
    HideWorkingWindow();
  }
  void ShowMessage(const std::string& text) override { inner_->ShowMessage(text); }
  void ShowError(const std::string& text) override { inner_->ShowError(text); }

 private:
  Ref<IUserDialogs> inner_;
  int shown_ = 0;
};

}  // namespace

Ref<IUserDialogs> WithWorkingWindow(Ref<IUserDialogs> inner) {
  if (!inner) inner = Make<TConsoleUserDialogs>();
  return Make<TWaitWindowDialogs>(std::move(inner));
}

}  // namespace ost
