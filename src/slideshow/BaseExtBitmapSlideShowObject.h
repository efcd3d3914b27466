// The bitmap object that moves and changes over its duration: a movement path (the position track
// with all its keys, relative to the area), a pan-zoom path (the visible part of the picture,
// relative to the picture), a transparency curve, a transition and effect data with two effect
// trees; the geometry of one frame, the size the prepared bitmap needs so that no frame enlarges
// it, and the staged preparation that sizes the picture, applies the effects and prepares the
// transition (levels 8 to 21).
//
// Frame positions are planned in sub-units of 1/10,000 pixel and snapped to 1/1,000 pixel, so slow
// movements stay smooth; an object whose paths have one key is snapped to whole pixels.
//
// A picture of the show's own sequence (first track of every list up to the root, outside collages;
// not a watermark) stands on its background colour as its prescaled form does: what a moved or
// zoomed frame leaves uncovered is filled with that colour, fading in with the picture, so the
// picture kept visible before shows there only while the new one fades or a transition draws it in.
//
// Stored after the bitmap object's data, four sub-chunks: the motion (pan-zoom path, movement path,
// one byte follow-path flag), the transition (empty, or its class name and its own data), the
// transparency curve (empty without one) and the effects (the effect editor property, then one byte
// Enabled). Documents below version 1024 use an older layout of five sub-chunks.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/effects/BitmapFXData.h"
#include "slideshow/BaseBitmapSlideShowObject.h"
#include "slideshow/TransitionPlugin.h"

namespace ost {

// Sub-units per pixel of the frame planning.
inline constexpr double kFrameSubUnits = 10000;

// One frame: where it goes in the area and which part of the bitmap it shows.
struct TFrameGeometry {
  TDoubleRect DestD;   // destination, offset by the area's origin
  TRect Dest;          // the same in whole pixels
  TDoubleRect KeyDest; // the movement key's rectangle before fitting, offset by the area's origin
  TDoubleRect SourceD; // the part of the bitmap
  TRect Source;
  double Angle = 0;
};

// True when the track has at least two keys whose widths or heights differ.
template <class Track>
bool PathChangesSize(const Track& path) {
  for (int i = 1; i < path.GetKeyCount(); ++i) {
    if (path.GetKey(i)->GetWidth() != path.GetKey(0)->GetWidth()) return true;
    if (path.GetKey(i)->GetHeight() != path.GetKey(0)->GetHeight()) return true;
  }
  return false;
}

// Benchmark keys and step levels of the staged preparation.
inline constexpr const char* kBenchScaleProportional = "ScaleProportional";
inline constexpr const char* kBenchApplyEffects = "iApplyFXEffects";
inline constexpr const char* kBenchCorrectScale = "CorrectScale";
inline constexpr const char* kBenchTransition = "iTransition";
enum : std::int32_t {
  kInitStepScaleProportional = 8,
  kInitStepEffects = 9,
  kInitStepOutputEffects = 11,
  kInitStepCorrectScale = 12,
  kInitStepFillBorder = 13,
  kInitStepTransparentBorder = 14,
  kInitStepTransitionBuffer = 19,
  kInitStepPrepareTransition = 20,
  kInitStepStartTransition = 21,
};
// Effect sizes are given for this resolution.
inline constexpr float kEffectReferenceDpi = 96;

class TBaseExtBitmapSlideShowObject
    : public Implements<TBaseBitmapSlideShowObject, IHasTransition, ITransparency, IMovable, IPanZoom> {
  OST_CLASS(TBaseExtBitmapSlideShowObject, TBaseBitmapSlideShowObject)

 public:
  // Raises when the effect trees cannot be made (the interface factory has no effect tree).
  TBaseExtBitmapSlideShowObject();
  ~TBaseExtBitmapSlideShowObject() override;
  // The effect data's interface comes from the effect data.
  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override;

  TPositionTrack& GetMotionPath() override { return PositionTrack(); }
  void UpdateMotionPath() override {}
  void ClearMotionPath() override { PositionTrack().DeleteAllKeys(); }
  void ResetPosition() override { TBaseBitmapSlideShowObject::ResetPosition(); }
  TPanZoomPath& GetPanZoomPath() override { return *panZoomPath_; }
  void ClearPanZoomPath() override { panZoomPath_->DeleteAllKeys(); }
  // One key showing the whole picture.
  void ResetPanZoomPath() override;

  // The master alpha over time; nullptr until created.
  TTransparencyCurve* GetTransparencyCurve() override { return transparency_.get(); }
  TTransparencyCurve* CreateTransparencyCurve() override;
  void FreeTransparencyCurve() override { transparency_.reset(); }

  // ---- transition
  TTransitionPlugin* GetTransition() override { return transition_.get(); }
  // Takes Transition and signals change kind 0x4000; the previous one is not freed here.
  void SetTransition(TTransitionPlugin* transition) override;
  bool SupportsTransition() override { return true; }
  virtual void FreeTransition() { transition_.reset(); }
  // Prepares the transition for a target of Width x Height (level 20): the source is the transition
  // buffer when one is needed, else the prepared bitmap. A random transition that picks none is
  // freed, and the object has no transition from then on.
  virtual bool PrepareTransition(std::int32_t width, std::int32_t height);
  TBitmap32* TransitionBuffer() const { return transitionBuffer_.get(); }
  // Whether the transition draws through a buffer: not for a picture prescaled to the area or
  // without a transition; for a still picture of exactly the needed size only when it is prescaled
  // and moves.
  virtual bool NeedsTransitionBuffer();
  // The buffer for a Width x Height output (level 19); False when it cannot be made.
  virtual bool CreateTransitionBuffer(std::int32_t width, std::int32_t height);

  // ---- effects
  TBitmapFXData& EffectData() const { return *effectData_; }
  Ref<IBitmapFXTree> GetEffectTree();
  Ref<IBitmapFXTree> GetOutputEffectTree();
  // Either tree holds an enabled effect; the effect tree counts only while the effect data is
  // enabled.
  bool HasEffects();
  // Switches the effect data and resets the object when the switch changes.
  virtual void SetEffectMode(bool enabled);
  // Applies every root effect of Tree to Picture at Scale times the reference resolution.
  virtual bool ApplyEffectTree(Ref<IBitmap32>& picture, const Ref<IBitmapFXTree>& tree, float resolution);
  // Applies Tree to the prepared bitmap.
  virtual bool ApplyEffects(const Ref<IBitmapFXTree>& tree, float resolution);
  // 1 (blend) also when effects apply.
  std::uint8_t GetBlendMode() override;
  // Kind 2 adds fade (0x40), pan-zoom (0x400), transition (4) and effect (0x80, 0x100) bits.
  std::uint8_t GetAttribute(std::uint8_t kind, void* buffer, std::uint32_t bufferSize,
                            std::int32_t& valueType) override;
  // The curve's alpha at Time, limited to 0..255; 255 without a curve.
  std::uint8_t GetAlphaAt(std::int32_t time);

  // A picture inside a collage is drawn into the collage's merged picture, never onto the output, so
  // it is never prescaled to the output's size.
  bool UsesPrescaledBitmap() override;
  // False when either path has more than one key or the movement path turns.
  bool IsPositionStatic() override;
  // False when the pan-zoom path moves, the movement path changes size or turns.
  virtual bool IsStaticImage();

  // The frame at Time for Area and a Width x Height bitmap (see the header's opening block).
  TFrameGeometry CalcFrameGeometry(double time, const TRect& area, std::int32_t width, std::int32_t height,
                                   bool allowFit, bool clipToBitmap, bool usePanZoom);
  // The shift of the fitted picture inside its key's rectangle toward the alignment's side; none for
  // alignments above 8.
  TDoublePoint GetAlignmentOffset(const TFrameGeometry& frame);
  // The pixel size the prepared bitmap needs so that no frame of the animation enlarges a Width x
  // Height picture, and the part of it that is ever shown.
  void CalcRequiredSize(const TRect& area, std::int32_t width, std::int32_t height, std::int32_t& requiredWidth,
                        std::int32_t& requiredHeight, TRect& sourcePart);
  // Shrinks Bitmap to the smallest size of its proportions that covers the required size (never
  // enlarging it); the effect scale follows unless KeepEffectScale.
  virtual bool ScaleForAnimation(const TRect& area, std::uint8_t resampler, std::unique_ptr<TBitmap32>& bitmap,
                                 bool keepEffectScale);
  // Prescales a still object at the area's size, else brings the bitmap to the required size.
  bool ScaleBitmap(const TRect& area, std::uint8_t resampler, std::unique_ptr<TBitmap32>& bitmap, bool skip,
                   bool toArea) override;
  // The frame at Time: a stretched copy of the source part, or an affine one for a turned key.
  bool PaintAtTime(TBitmap32& target, const TRect& area, std::int32_t time, bool usePrepareResampler, bool merge,
                   std::uint8_t masterAlpha) override;
  // With a bitmap the frame at time 0 in (0, 0, Width, Height).
  TRect CalcDisplayRect(std::int32_t width, std::int32_t height) override;
  // One frame of the running show into the back buffer (and the front buffer on the final call of an
  // object that stays visible): the frame at the object's time with the transparency curve's alpha,
  // through the transition while it runs. Answers the milliseconds until the picture next changes
  // (duration - t while nothing animates), or -1 when it must be called again in the next frame.
  std::int32_t PlayFrame(TBitmap32& backBuffer, TBitmap32* frontBuffer, std::int32_t playerTime,
                         bool finalCall) override;

  // ---- staged preparation
  std::int32_t GetMaxInitLevel() override { return 21; }
  bool GetInitLevelInfo(std::int32_t level, TInitLevelInfo& info) override;
  void AddInitSteps(TObject* player, std::int32_t level) override;
  bool InitializeStep(const Ref<IBitmap32>& target, TObject* player, std::int32_t level) override;

  // The layout designer: a TBaseExtBitmapPreviewEditor over the movement and the pan-zoom path.
  TVisualDesignHelperBase* CreatePreviewEditor() override;
  void AttachPreviewEditor(TVisualDesignHelperBase* editor) override;

  std::string GetPropertyFrameClassName() override { return "TBaseExtBitmapSlideShowObjectPropertyFrame"; }
  Ref<IGUIDList> GetSupportedProperties() override;
  void AddPropertySources(const TGUID& pageGUID, Ref<IInterfaceList>& list) override;

  void AssignSettings(TSlideShowObject* source) override;
  // Also the transition's end and the transition buffer.
  void Reset() override;
  bool WriteToStream(IZirpStream& stream) override;
  bool ReadFromStream(IZirpStream& stream, TPropertyHeader& header) override;
  bool ReadFromOldStream(IZirpStream& stream) override;

 protected:
  // Whether the subclass plans the border steps (levels 13 and 14).
  virtual bool WantsFillBorder() { return false; }
  virtual bool WantsTransparentBorder() { return false; }

 private:
  // Rescales Bitmap from Source to Width x Height (never beyond the source unless AllowEnlarge).
  bool RescaleBitmapTo(std::unique_ptr<TBitmap32>& bitmap, const TRect& source, bool allowEnlarge,
                       std::int32_t width, std::int32_t height, std::uint8_t resampler);
  // Draws Bitmap for Frame into Target (alignment offset Offset); Affine draws through the affine
  // transformation also without an angle (sub-pixel placement). Answers the changed rectangle.
  TRect DrawFrame(TBitmap32& target, TBitmap32& bitmap, const TFrameGeometry& frame, TDoublePoint offset,
                  bool affine = false);
  // The frame of one Play call drawn into Target (steps of PlayFrame), its update rectangles added
  // when Record; False while a transition draws the frame.
  struct TPlayFrame;
  bool PlayInto(TBitmap32& target, TPlayFrame& frame, bool record);
  bool ReadTransition(IZirpStream& stream);
  void NewEffectData(bool enabled);

  // Larger of the width and height magnification of the frame at Time.
  double Magnification(double time, const TRect& area, std::int32_t width, std::int32_t height);
  void LimitSize(std::int32_t width, std::int32_t height, std::int32_t& requiredWidth, std::int32_t& requiredHeight);

  TOwned<TPanZoomPath> panZoomPath_;
  TOwned<TTransparencyCurve> transparency_;
  TOwned<TTransitionPlugin> transition_;
  std::unique_ptr<TBitmapFXData> effectData_;
  std::unique_ptr<TBitmap32> transitionBuffer_;
};

}  // namespace ost
