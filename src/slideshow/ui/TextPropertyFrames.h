// The property frames of text objects and of vector-text effects, as widgets, registered by the
// class names the objects answer:
//
//   TTextSlideShowObjectPropertyFrame       text, font, colours, draw style, alignment, placement
//   TVectorTexteffectPropertyFrame          an effect's duration ("Dauer:"), 350 x 240
//   TExtZoomVectorTextEffectPropertyFrame   every setting of the zoom effect, its oscillations too
//   TTextMotionPropertyFrame                the text object's motion page: path mode, path
//                                           transform mode, resetting the path
//   TSlideShowObjectTransparencyPropertyFrame  the transparency page of any object with a
//                                           transparency: its curve's keys
//
// A frame shows what its object holds when it is given the object; the controls change only the
// frame's values; Commit checks them and writes them into the object (TextPropertyFrameLogic.h),
// and IsValid tells whether Commit would accept them.
//
// Threads: main thread only, after the toolkit's application object exists.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "editing/ui/PropertyEditorFrame.h"
#include "slideshow/ui/TextPropertyFrameLogic.h"

namespace ost {

class TSlideShowObject;

// A frame over a slide-show object.
class TSlideShowObjectPropertyFrame : public TPropertyEditorFrame {
  OST_CLASS(TSlideShowObjectPropertyFrame, TPropertyEditorFrame)

 public:
  // Takes the object (not owned; nil for none), reads its values and updates the controls.
  virtual void SetObject(TSlideShowObject* obj);
  TSlideShowObject* GetObject() const { return object_; }
  // Writes the frame's values into the object; False when they do not pass the checks (nothing is
  // written) or nothing changed.
  virtual bool Commit() { return false; }
  // The check's message for the values shown, '' when they may be confirmed.
  virtual std::string GetValidationMessage() { return {}; }
  bool IsValid() override { return GetValidationMessage().empty(); }

 protected:
  // Reads the values of the object just set.
  virtual void ReadObject() {}

 private:
  TSlideShowObject* object_ = nullptr;
};

// Answers the effect-pair file the user picked, '' when the choice was cancelled.
using TEffectFileChooser = std::function<std::string(QWidget* parent)>;

// The text frame. Of an animated text object it also shows the effect pair's name and loads a pair
// file ("Effekt laden..."): the loaded pair goes into the object at once, with its own undo step.
class TTextSlideShowObjectPropertyFrame : public TSlideShowObjectPropertyFrame {
  OST_CLASS(TTextSlideShowObjectPropertyFrame, TSlideShowObjectPropertyFrame)

 public:
  static std::string EditorCaption() { return "Text"; }

  TTextSlideShowObjectPropertyFrame();
  ~TTextSlideShowObjectPropertyFrame() override;

  const TTextObjectValues& GetValues() const { return values_; }
  bool Commit() override;
  std::string GetValidationMessage() override { return CheckTextObjectValues(values_); }
  void UpdateControls() override;

  // Replaces the file dialog that picks a pair file (nullptr restores the dialog).
  void SetEffectFileChooser(TEffectFileChooser chooser) { chooser_ = std::move(chooser); }
  // Lets the user pick a pair file and loads it into the object: True when the object took it.
  // A cancelled choice answers False and says nothing; a file that could not be loaded leaves the
  // object as it was and shows why (GetEffectFileMessage).
  bool LoadEffectFile();
  const std::string& GetEffectFileMessage() const { return effectFileMessage_; }

 protected:
  QWidget* CreateWidget(QWidget* parent) override;
  void ReadObject() override;

 private:
  struct TControls;  // the controls, owned by the widget
  std::unique_ptr<TControls> controls_;
  TTextObjectValues values_;
  TEffectFileChooser chooser_;
  std::string effectFileMessage_;
};

class TTextMotionPropertyFrame : public TSlideShowObjectPropertyFrame {
  OST_CLASS(TTextMotionPropertyFrame, TSlideShowObjectPropertyFrame)

 public:
  static std::string EditorCaption() { return "Bewegung"; }

  TTextMotionPropertyFrame();
  ~TTextMotionPropertyFrame() override;

  const TTextMotionValues& GetValues() const { return values_; }
  bool Commit() override;
  std::string GetValidationMessage() override { return CheckTextMotionValues(values_); }
  void UpdateControls() override;

 protected:
  QWidget* CreateWidget(QWidget* parent) override;
  void ReadObject() override;

 private:
  struct TControls;  // the controls, owned by the widget
  std::unique_ptr<TControls> controls_;
  TTextMotionValues values_;
};

class TSlideShowObjectTransparencyPropertyFrame : public TSlideShowObjectPropertyFrame {
  OST_CLASS(TSlideShowObjectTransparencyPropertyFrame, TSlideShowObjectPropertyFrame)

 public:
  static std::string EditorCaption() { return "Transparenz"; }

  TSlideShowObjectTransparencyPropertyFrame();
  ~TSlideShowObjectTransparencyPropertyFrame() override;

  const TTransparencyValues& GetValues() const { return values_; }
  // SetObject with the object a transparency property edits (none for any other property).
  void SetTransparencyProperty(const Ref<IProperty>& property) { SetObject(TransparencyPropertyObject(property)); }
  bool Commit() override;
  std::string GetValidationMessage() override { return CheckTransparencyValues(values_); }
  void UpdateControls() override;

 protected:
  QWidget* CreateWidget(QWidget* parent) override;
  void ReadObject() override;

 private:
  struct TControls;  // the controls, owned by the widget
  std::unique_ptr<TControls> controls_;
  TTransparencyValues values_;
};

// The frame of every effect: its duration. An effect is edited in place (SetEffect) or as the
// appearing or disappearing effect of a text object (SetTextObjectEffect), whose change then goes
// through the object with an undo step.
class TVectorTexteffectPropertyFrame : public TPropertyEditorFrame {
  OST_CLASS(TVectorTexteffectPropertyFrame, TPropertyEditorFrame)

 public:
  static std::string EditorCaption() { return "Effekt"; }

  TVectorTexteffectPropertyFrame();
  ~TVectorTexteffectPropertyFrame() override;

  void SetEffect(TVectorTextEffect* effect);
  void SetTextObjectEffect(TTextSlideShowObject* obj, bool outEffect);
  // The effect edited: the one given, or the text object's (nil when it has none).
  TVectorTextEffect* GetEffect() const;

  const TZoomEffectValues& GetValues() const { return values_; }
  // Writes the values into the effect; False when they do not pass the checks or nothing changed.
  bool Commit();
  virtual std::string GetValidationMessage() { return CheckEffectDuration(values_.Duration); }
  bool IsValid() override { return GetValidationMessage().empty(); }
  void UpdateControls() override;

 protected:
  QWidget* CreateWidget(QWidget* parent) override;
  // Adds the frame's own controls below the duration.
  virtual void AddControls(QWidget* widget) { (void)widget; }
  // Writes the values into an effect.
  virtual void Apply(TVectorTextEffect& effect) { ApplyEffectDuration(values_.Duration, effect); }
  // The values into the controls of a subclass.
  virtual void ShowValues() {}

  TZoomEffectValues values_;

 private:
  void ReadEffect();

  QWidget* duration_ = nullptr;
  TVectorTextEffect* effect_ = nullptr;
  TTextSlideShowObject* textObject_ = nullptr;
  bool outEffect_ = false;
};

class TExtZoomVectorTextEffectPropertyFrame : public TVectorTexteffectPropertyFrame {
  OST_CLASS(TExtZoomVectorTextEffectPropertyFrame, TVectorTexteffectPropertyFrame)

 public:
  static std::string EditorCaption() { return "Zoomer"; }

  TExtZoomVectorTextEffectPropertyFrame();
  ~TExtZoomVectorTextEffectPropertyFrame() override;

  std::string GetValidationMessage() override { return CheckZoomEffectValues(values_); }

 protected:
  void AddControls(QWidget* widget) override;
  void Apply(TVectorTextEffect& effect) override;
  void ShowValues() override;

 private:
  struct TControls;  // the controls, owned by the widget
  std::unique_ptr<TControls> controls_;
};

// Registers the frame classes by name, and takes them back.
void RegisterTextPropertyFrames();
void UnregisterTextPropertyFrames();

}  // namespace ost
