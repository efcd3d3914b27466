// The properties every notification hint keeps (position, texts, image, display time, placement)
// and its change notifier, which tells the subscribers of a click; how the hint shows is left to the
// kind of window that shows it (framework/NotifyHintImp.h: the desktop program's balloons).
//
// Threads: main thread only.
#pragma once

#include <string>

#include "framework/InterfaceImp.h"
#include "framework/NotifyHintInt.h"

namespace ost {

// The hint's properties and change notifier; Show is left to the kind of window that shows it.
class TBaseNotifyHint : public Implements<TInterfacedObject, INotifyHintNotifier, INotifyHint> {
  OST_CLASS(TBaseNotifyHint, TInterfacedObject)

 public:
  TBaseNotifyHint();

  Ref<IChangeNotifier> GetChangeNotifier() override { return changeNotifier_; }

  TPoint GetPosition() override { return position_; }
  bool GetShowCloseButton() override { return showCloseButton_; }
  std::int32_t GetDisplayTime() override { return displayTime_; }
  std::string GetText() override { return text_; }
  std::string GetTitle() override { return title_; }
  Ref<IInterface> GetImageList() override { return imageList_; }
  std::string GetImageName() override { return imageName_; }
  std::uint8_t GetPlacement() override { return placement_; }
  void SetPosition(const TPoint& value) override { position_ = value; }
  void SetShowCloseButton(bool value) override { showCloseButton_ = value; }
  void SetDisplayTime(std::int32_t value) override { displayTime_ = value; }
  void SetText(const std::string& value) override { text_ = value; }
  void SetTitle(const std::string& value) override { title_ = value; }
  void SetImageList(const Ref<IInterface>& value) override { imageList_ = value; }
  void SetImageName(const std::string& value) override { imageName_ = value; }
  void SetPlacement(std::uint8_t value) override { placement_ = value; }
  void Close() override {}

 private:
  TPoint position_;
  bool showCloseButton_ = false;
  std::int32_t displayTime_ = 5000;
  std::string text_;
  std::string title_;
  Ref<IInterface> imageList_;
  std::string imageName_;
  std::uint8_t placement_ = 0;
  Ref<IChangeNotifier> changeNotifier_;
};

}  // namespace ost
