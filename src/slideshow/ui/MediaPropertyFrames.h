// The property pages of picture and sound objects, as widgets, registered by the class names the
// objects answer:
//
//   TExtPicSlideShowObjectPropertyFrame   how the picture fills its area: fit mode and alignment
//   TSoundSlideShowObjectPropertyFrame    the sound's volume, fade time, start offset, end mode,
//                                         fading the background music, lasting as long as the sound
//
// As the text objects' frames: a frame shows what its object holds, the controls change the frame's
// values, Commit checks them and writes them into the object (MediaPropertyFrameLogic.h).
//
// Threads: main thread only, after the toolkit's application object exists.
#pragma once

#include <memory>
#include <string>

#include "slideshow/ui/MediaPropertyFrameLogic.h"
#include "slideshow/ui/TextPropertyFrames.h"

namespace ost {

class TExtPicSlideShowObjectPropertyFrame : public TSlideShowObjectPropertyFrame {
  OST_CLASS(TExtPicSlideShowObjectPropertyFrame, TSlideShowObjectPropertyFrame)

 public:
  static std::string EditorCaption() { return "Bild"; }

  TExtPicSlideShowObjectPropertyFrame();
  ~TExtPicSlideShowObjectPropertyFrame() override;

  const TPictureObjectValues& GetValues() const { return values_; }
  bool Commit() override;
  std::string GetValidationMessage() override { return CheckPictureObjectValues(values_); }
  void UpdateControls() override;

 protected:
  QWidget* CreateWidget(QWidget* parent) override;
  void ReadObject() override;

 private:
  struct TControls;  // the controls, owned by the widget
  std::unique_ptr<TControls> controls_;
  TPictureObjectValues values_;
};

class TSoundSlideShowObjectPropertyFrame : public TSlideShowObjectPropertyFrame {
  OST_CLASS(TSoundSlideShowObjectPropertyFrame, TSlideShowObjectPropertyFrame)

 public:
  static std::string EditorCaption() { return "Sound"; }

  TSoundSlideShowObjectPropertyFrame();
  ~TSoundSlideShowObjectPropertyFrame() override;

  const TSoundObjectValues& GetValues() const { return values_; }
  bool Commit() override;
  std::string GetValidationMessage() override { return CheckSoundObjectValues(values_); }
  void UpdateControls() override;

 protected:
  QWidget* CreateWidget(QWidget* parent) override;
  void ReadObject() override;

 private:
  struct TControls;  // the controls, owned by the widget
  std::unique_ptr<TControls> controls_;
  TSoundObjectValues values_;
};

// Registers the frame classes by name, and takes them back.
void RegisterMediaPropertyFrames();
void UnregisterMediaPropertyFrames();

}  // namespace ost
