// TTextSlideShowObject ("Text"): the text object users place in a show. The simple text plus an
// appearing and a disappearing effect (a pair of vector-text effects), an animated transparency and
// a motion path that moves the text block or lets its characters run along it.
//
// Path modes: 0 the block is drawn as one piece (with free placement its centre follows the path);
// 1 the characters run along the path one by one; 2 as 0, the path computing its direction angle;
// 3 as 1. Reading a record turns 2 into 0 and 3 into 1.
//
// Record, after the simple text's data, four sub-chunks: (1) the path transform mode and the path
// mode (bytes); (2) the transparency curve, empty without one; (3) the motion path; (4) the effect
// pair, empty without one. Documents below version 1024: a curve sub-chunk, a sub-chunk with the
// motion path and then the path transform mode, an empty sub-chunk, a sub-chunk with a path of the
// oldest form (converted key by key), and a sub-chunk with the effect pair.
//
// Threads: the thread that owns the show.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "slideshow/BaseBitmapSlideShowObjectPropertiesInt.h"
#include "slideshow/BaseSimpleTextSlideShowObject.h"
#include "slideshow/ComplexVectorTextEffect.h"

namespace ost {

// Benchmark key of the effect preparation step.
inline constexpr const char* kBenchTextEffects = "etxt";
inline constexpr TGUID kTextMotionPropertyPage{"{BC1843C5-84F7-4C6B-9076-EEADB7EA36D3}"};
inline constexpr TGUID kTextTransparencyPropertyPage{"{ADAE18FF-8116-4375-BD98-34DEA2F30706}"};
// The frame classes, by name, of the motion page and of the transparency page.
inline constexpr const char* kTextMotionPropertyFrame = "TTextMotionPropertyFrame";
inline constexpr const char* kTransparencyPropertyFrame = "TSlideShowObjectTransparencyPropertyFrame";

class TTextSlideShowObject
    : public Implements<TBaseSimpleTextSlideShowObject, ITransparency, IMovableText, ITextEffect, ITextMotionPath,
                        ITextPathMode, ITextPathTransformMode> {
  OST_CLASS(TTextSlideShowObject, TBaseSimpleTextSlideShowObject)

 public:
  static std::string GetCaption() { return "Text"; }
  static std::string GetDescription() {
    return "Ein Text mit Animation als Ein- und Ausblendung, sowie der Möglichkeit animierte Transparenz oder "
           "Bewegungspfade zuzuordnen.";
  }

  TTextSlideShowObject();
  ~TTextSlideShowObject() override;
  // Lets go of the transparency property before the object goes.
  void BeforeDestruction() override;

  std::int32_t GetTypeIndex() override { return 9; }
  std::int32_t GetObjectKind() override { return 1; }
  std::uint32_t GetCapabilities() override { return Implements::GetCapabilities() | 0x82000; }
  std::string GetPropertyFrameClassName() { return "TTextSlideShowObjectPropertyFrame"; }
  // The frame class, by name, that edits Page: the motion page's and the transparency page's
  // frames, the object's own frame for the text page, '' for others.
  std::string GetPageFrameClassName(const TGUID& page);
  std::int32_t GetMaxInitLevel() override { return 2; }

  // ---- motion path (never empty after construction)
  TPositionTrack& GetMotionPath() override { return *motionPath_; }
  void UpdateMotionPath() override {}
  void ClearMotionPath() override { motionPath_->DeleteAllKeys(); }
  // One key at time 0: centre (0.5, 0.5), size 0.5 x 0.5.
  void ResetMotionPath();
  void ResetPosition() override { ResetMotionPath(); }
  // The first key's bounds as fractions of the target.
  TDoubleRect GetPositionRect() override;
  TDoubleRect GetFreePlacementRect() override { return GetPositionRect(); }
  // Sets the first key from R (made when the path is empty); change kind 0x800 when it moved.
  void SetPositionRect(const TDoubleRect& r) override;
  std::uint8_t GetPathMode() override { return pathMode_; }
  // Change kind 0x808.
  void SetPathMode(std::uint8_t value) override;
  std::uint8_t GetPathTransformMode() override { return pathTransformMode_; }
  void SetPathTransformMode(std::uint8_t value) override;
  void AttachMotionPath() override;

  // ---- transparency
  TTransparencyCurve* GetTransparencyCurve() override { return transparency_.get(); }
  TTransparencyCurve* CreateTransparencyCurve() override;
  void FreeTransparencyCurve() override { transparency_.reset(); }

  // ---- effects
  TComplexVectorTextEffect* GetTextEffect() override { return textEffect_.get(); }
  void SetTextEffect(const TComplexVectorTextEffect* effect) override;
  // A plain fade-in of the whole text ("Alphablending").
  void CreateDefaultTextEffect();

  // ---- playback
  void AddInitSteps(TObject* player, std::int32_t level) override;
  bool InitializeStep(const Ref<IBitmap32>& target, TObject* player, std::int32_t step) override;
  // An object whose path has at most one key plays in path mode 0.
  void PreparePlayback() override;
  std::int32_t PlayFrame(TBitmap32& backBuffer, TBitmap32* frontBuffer, std::int32_t playerTime,
                         bool finalCall) override;
  bool PaintToBitmap(const Ref<IBitmap32>& target, bool merge) override;
  // Draws the text without effects into R; the touched rectangles.
  virtual std::unique_ptr<TRectList> PaintText(TBitmap32& target, const TFloatRect& r, bool atPathEnd);
  void Reset() override;
  std::int32_t GetAnimationEndTime() override;

  // ---- the layout designer: a TTextPreviewEditor over the motion path
  TVisualDesignHelperBase* CreatePreviewEditor() override;
  void AttachPreviewEditor(TVisualDesignHelperBase* editor) override;
  void ClosePreviewEditor() override;

  Ref<IGUIDList> GetSupportedProperties() override;
  // The transparency property for the transparency page and for all pages, then the simple text's.
  void AddPropertySources(const TGUID& pageGUID, Ref<IInterfaceList>& list) override;
  Ref<IProperty> GetTransparencyProperty() const { return transparencyProperty_; }
  // Kind 2 adds 0x08 with an effect pair and 0x200 with a moving path.
  std::uint8_t GetAttribute(std::uint8_t kind, void* buffer, std::uint32_t bufferSize,
                            std::int32_t& valueType) override;

  void AssignSettings(TSlideShowObject* source) override;
  bool WriteToStream(IZirpStream& stream) override;
  bool ReadFromStream(IZirpStream& stream, TPropertyHeader& header) override;
  bool ReadFromOldStream(IZirpStream& stream) override;

 protected:
  TFloatRect PlayRect(TBitmap32& backBuffer, std::int32_t time) override;

 private:
  TOwned<TTransparencyCurve> transparency_;
  TOwned<TPositionTrack> motionPath_;
  std::unique_ptr<TComplexVectorTextEffect> textEffect_;
  Ref<IProperty> transparencyProperty_;
  std::uint8_t pathTransformMode_ = 1;
  std::uint8_t pathMode_ = 0;
  bool atPathEnd_ = false;
};

// Registers the text object and the vector-text effects with the readers of documents.
void RegisterTextSlideShowObjectClasses();
void UnregisterTextSlideShowObjectClasses();

}  // namespace ost
