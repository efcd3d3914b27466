// Notification hints: a small balloon with a title, a text and an optional image that shows at a
// screen point, closes by itself after its display time and tells its subscribers when the user
// clicks it. Clients take a new hint from the interface factory for every message, fill it in and
// call Show:
//
//   Ref<INotifyHint> hint = GetService<INotifyHint>();
//   hint->SetPosition({x, y});
//   hint->SetText("Der Wert ist zu groß.");
//   hint->Show();
//
// A hint lives while a client holds it or its balloon is on screen.
//
// Threads: main thread only (a balloon is a window).
#pragma once

#include <cstdint>
#include <string>

#include "framework/ChangeNotifier.h"
#include "platform/Geometry.h"
#include "platform/Interface.h"

namespace ost {

class INotifyHint : public IInterface {
  OST_INTERFACE(IInterface, "{E858610A-1C75-43F5-9D60-F96C53EA2C44}")
  virtual TPoint GetPosition() = 0;
  virtual bool GetShowCloseButton() = 0;
  virtual std::int32_t GetDisplayTime() = 0;
  virtual std::string GetText() = 0;
  virtual std::string GetTitle() = 0;
  // The image-list service (IBaseImageList) the image is taken from; nullptr when none.
  virtual Ref<IInterface> GetImageList() = 0;
  virtual std::string GetImageName() = 0;
  virtual std::uint8_t GetPlacement() = 0;
  // Screen pixels.
  virtual void SetPosition(const TPoint& value) = 0;
  virtual void SetShowCloseButton(bool value) = 0;
  // Milliseconds.
  virtual void SetDisplayTime(std::int32_t value) = 0;
  virtual void SetText(const std::string& value) = 0;
  virtual void SetTitle(const std::string& value) = 0;
  virtual void SetImageList(const Ref<IInterface>& value) = 0;
  virtual void SetImageName(const std::string& value) = 0;
  // Where the balloon stands relative to the position: 1 left and up, 2 left and down, 3 right
  // and up, 4 right and down; 0 and anything above 4 let the balloon choose.
  virtual void SetPlacement(std::uint8_t value) = 0;
  // Shows the balloon. A balloon this hint still shows is closed first: one balloon per hint.
  virtual void Show() = 0;
  // Closes the balloon on screen, if any.
  virtual void Close() = 0;
};

class INotifyHintNotifier : public IInterface {
  OST_INTERFACE(IInterface, "{22544774-51EF-48EE-93AB-CACFA22ED184}")
  // Its subscribers are notified, with the hint as sender, when the user clicks the balloon.
  virtual Ref<IChangeNotifier> GetChangeNotifier() = 0;
};

}  // namespace ost
