// The property frames of text objects and of vector-text effects, as widgets, registered by the
// class names the objects answer:
//
//   TTextSlideShowObjectPropertyFrame       text, font, colours, draw style, alignment, placement
//   TVectorTexteffectPropertyFrame          an effect's duration ("Dauer:"), 350 x 240
//   TExtZoomVectorTextEffectPropertyFrame   every setting of the zoom effect
//
// A frame shows what its object holds when it is given the object; the controls change only the
// frame's values; Commit checks them and writes them into the object (TextPropertyFrameLogic.h),
// and IsValid tells whether Commit would accept them.
//
// Threads: main thread only, after the toolkit's application object exists.
#pragma once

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

 protected:
  QWidget* CreateWidget(QWidget* parent) override;
  void ReadObject() override;

 private:
  struct TControls;  // the controls, owned by the widget
  std::unique_ptr<TControls> controls_;
  TTextObjectValues values_;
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

// Registers the three frame classes by name, and takes them back.
void RegisterTextPropertyFrames();
void UnregisterTextPropertyFrames();

}  // namespace ost
