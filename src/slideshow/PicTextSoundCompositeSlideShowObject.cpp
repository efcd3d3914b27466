/*
 * Implements a composite slide-show object made of a picture, a caption laid out as scalable
 * vector text, an optional transition at its start and an optional sound file. To prepare a frame,
 * ScaleBitmap scales the picture, measures the caption through LayoutCaption and CalcCaptionRect,
 * and merges both into one bitmap. It records pictureInBitmap_ and captionBlends_, which PaintTo,
 * DrawPrepared and GetBlendMode later read. The transition is prepared in a timed initialization
 * step at level 20 and drawn by PlayFrame until it finishes. For playing, GetExpansion splits the
 * object into a play copy of itself (picture, caption and transition) and a sound object that
 * share its duration and start time. Its record adds three sub-chunks to the base data: the
 * transition, the caption and the sound settings.
 */
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>

#include "editing/VisualDesignHelperItemEditor.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/ProgramVariables.h"
#include "framework/StringListImp.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/RectTools.h"
#include "imaging/bitmap/Resamplers.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/SysUtils.h"
#include "slideshow/BaseSimpleTextSlideShowObject.h"
#include "slideshow/Benchmark.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/ObjectTextVariables.h"
#include "slideshow/PicTextSoundPreviewEditor.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SlideShowPropertiesInt.h"

namespace ost {

namespace {

// Documents of the old layout store the caption as a wide string above this version and the fade
// time from this version on.
constexpr std::int32_t kOldVersionWideCaption = 777;
constexpr std::int32_t kOldVersionWithFadeTime = 770;

}  // namespace

// A new object starts with a random transition plugin, which picks the actual transition when it
// is prepared, and a 20-point Arial caption drawn with fill and outline.
TPicTextSoundCompositeSlideShowObject::TPicTextSoundCompositeSlideShowObject()
    : text_(std::make_unique<TVectorTextExt>(GetTextGlyphSourceFactory())),
      transition_(New<TRandomTransitionPlugin>()) {
  TFont& font = text_->GetFont();
  font.Name = "Arial";
  font.SetSize(20);
  text_->SetDrawStyle(dsFillAndOutline);
}

TPicTextSoundCompositeSlideShowObject::~TPicTextSoundCompositeSlideShowObject() = default;

// The expansion list and the transition are released before the inherited teardown runs; the
// expansion was created with this object as its owner.
void TPicTextSoundCompositeSlideShowObject::BeforeDestruction() {
  expansion_.reset();
  transition_.reset();
  Implements::BeforeDestruction();
}

// ---- caption

void TPicTextSoundCompositeSlideShowObject::SetTextString(const std::string& text) {
  // An equal text sends nothing. A text change is signalled as kChangeText, while the styling
  // setters below signal kChangeDisplay.
  if (text == caption_) return;
  caption_ = text;
  NotifyChanged(kChangeText, nullptr);
}

void TPicTextSoundCompositeSlideShowObject::SetCaptionFont(const TFont& font) {
  // Unlike the text and placement setters, the styling setters notify even when the new value
  // equals the old one.
  text_->SetFont(font);
  NotifyChanged(kChangeDisplay, nullptr);
}

void TPicTextSoundCompositeSlideShowObject::SetCaptionColor(TColor32 value) {
  text_->FillColor = value;
  NotifyChanged(kChangeDisplay, nullptr);
}

void TPicTextSoundCompositeSlideShowObject::SetCaptionOutlineColor(TColor32 value) {
  text_->OutlineColor = value;
  NotifyChanged(kChangeDisplay, nullptr);
}

void TPicTextSoundCompositeSlideShowObject::SetCaptionDrawStyle(std::uint8_t value) {
  text_->SetDrawStyle(value);
  NotifyChanged(kChangeDisplay, nullptr);
}

void TPicTextSoundCompositeSlideShowObject::SetCaptionAlignment(std::uint8_t value) {
  text_->SetAlignment(value);
  NotifyChanged(kChangeDisplay, nullptr);
}

void TPicTextSoundCompositeSlideShowObject::SetCaptionPlacement(std::uint8_t value) {
  if (value == placement_) return;
  placement_ = value;
  NotifyChanged(kChangeDisplay, nullptr);
}

// Takes the larger of the two ratios to the reference size and converts it from the reference dpi
// to screen pixels per inch. For example, an area twice the reference width and at the reference
// height gives 2 times that dpi ratio.
float TPicTextSoundCompositeSlideShowObject::GetScaleFactor(std::int32_t width, std::int32_t height) {
  const float scale = std::max(static_cast<float>(width) / kTextReferenceWidth,
                               static_cast<float>(height) / kTextReferenceHeight);
  return scale * kTextReferenceDpi / kTextScreenPixelsPerInch;
}

// P is the picture's rectangle and A the area. An all-zero Bounds means the text is not measured
// yet: the result is then the rectangle the layout pass works in. With a measured size it is the
// caption block's final place.
TFloatRect TPicTextSoundCompositeSlideShowObject::CalcCaptionRect(const TRect& p, const TRect& a,
                                                                 const TFloatRect& bounds) {
  const auto f = [](std::int32_t v) { return static_cast<float>(v); };
  const bool measured = !(bounds == TFloatRect{});
  const float textHeight = bounds.Bottom - bounds.Top;
  switch (placement_) {
    case kPlacementWhole:
      return {f(a.Left), f(a.Top), f(a.Right), f(a.Bottom)};
    case kPlacementCentred:
      if (!measured) return {f(a.Left), f(a.Top), f(a.Right), f(a.Bottom)};
      // Centred with measured text: an area from 0 to 600 and a text 100 high gives a top of 250.
      return {f(a.Left), f(a.Top) + (f(a.Bottom - a.Top) - textHeight) / 2, f(a.Right), f(a.Bottom)};
    case kPlacementBottom:
      // Before measuring, a bottom caption gets a zero-height rectangle on the area's bottom edge.
      if (!measured) return {f(a.Left), f(a.Bottom), f(a.Right), f(a.Bottom)};
      return {f(a.Left), f(a.Bottom) - textHeight, f(a.Right), f(a.Bottom)};
    case kPlacementBelowPicture: {
      // Before measuring, the layout space runs from the picture's bottom edge down to the area's
      // bottom edge.
      if (!measured) return {f(p.Left), f(p.Bottom), f(p.Right), f(a.Bottom)};
      TFloatRect r{f(p.Left), f(p.Bottom), f(p.Right), f(p.Bottom) + textHeight};
      // A caption that would pass the area's bottom is pushed up onto the picture. For example, a
      // picture bottom of 550, a text 100 high and an area bottom of 600 give 500 to 600.
      if (r.Bottom > f(a.Bottom)) {
        r.Top -= r.Bottom - f(a.Bottom);
        r.Bottom = f(a.Bottom);
      }
      return r;
    }
    // Free placement maps captionRect_, held as fractions of the area. An empty rectangle is first
    // replaced by the whole area, and this changes the stored field.
    default: {
      if (captionRect_.Right - captionRect_.Left == 0 && captionRect_.Bottom - captionRect_.Top == 0)
        captionRect_ = {0, 0, 1, 1};
      const float w = f(a.Right - a.Left), h = f(a.Bottom - a.Top);
      // The fractions are rounded to whole pixels. For example, 0.1 to 0.9 on a width of 1000
      // starting at 0 gives 100 to 900.
      const auto map = [](double fraction, float size) { return static_cast<float>(Round(size * fraction)); };
      return {f(a.Left) + map(captionRect_.Left, w), f(a.Top) + map(captionRect_.Top, h),
              f(a.Left) + map(captionRect_.Right, w), f(a.Top) + map(captionRect_.Bottom, h)};
    }
  }
}

std::string TPicTextSoundCompositeSlideShowObject::ExpandedCaption() {
  // Without program variables the raw caption is used. Otherwise the placeholders are expanded
  // with this object and its show as the context.
  if (!FindProgramVariables()) return caption_;
  const Ref<IInterfaceList> context = Make<TInterfaceList>();
  if (IInterface* self = ObjectInterface()) context->Add(Ref<IInterface>(self));
  if (TSlideShowBase* show = GetSlideShow())
    if (IInterface* intf = show->ObjectInterface()) context->Add(Ref<IInterface>(intf));
  return ExpandObjectText(caption_, context);
}

// Always returns true. It measures the caption without drawing (null target) and keeps the result
// in captionBounds_ for CalcCaptionRect and ScaleBitmap.
bool TPicTextSoundCompositeSlideShowObject::LayoutCaption(const TRect& picture, const TRect& area) {
  if (!HasCaptionToDraw()) return true;
  // The characters' outlines are made at the scale they were made for: another size needs new ones.
  const float scale = GetScaleFactor(area.Right - area.Left, area.Bottom - area.Top);
  if (scale != text_->GetScale()) text_->ClearChars();
  text_->SetScale(scale);
  text_->SetText(ExpandedCaption());
  text_->InvalidateLayout();
  // The all-zero bounds select the unmeasured layout rectangle for this pass.
  const TFloatRect r = CalcCaptionRect(picture, area, TFloatRect{});
  text_->DrawToRect(r, nullptr, true);
  captionBounds_ = text_->GetBounds();
  TSlideShowBase* show = GetSlideShow();
  const Ref<ISlideShowProperties> properties = show ? show->GetSlideShowProperties() : nullptr;
  // Character bitmaps are built only when the show's properties report a nonzero quality preset.
  if (properties && properties->GetQualityPreset() != 0) text_->BuildCharBitmaps();
  return true;
}

void TPicTextSoundCompositeSlideShowObject::DrawCaption(TBitmap32& target, const TFloatRect& r) {
  text_->DrawToRect(r, &target, false);
}

// ---- drawing

bool TPicTextSoundCompositeSlideShowObject::ScaleBitmap(const TRect& area, std::uint8_t resampler,
                                                       std::unique_ptr<TBitmap32>& bitmap, bool skip, bool toArea) {
  // Nothing is scaled when skipped. The merge state is cleared before the work starts, so a
  // caption-less or failed pass leaves no rectangle from an earlier one.
  if (!bitmap || skip) return true;
  pictureInBitmap_ = {};
  captionBlends_ = false;
  if (!HasCaptionToDraw()) return Implements::ScaleBitmap(area, resampler, bitmap, skip, toArea);
  // Dest is where the picture lands in Area; the caption is placed relative to it.
  const TRect dest = CalcBitmapDestRect(bitmap->Width(), bitmap->Height(), GetCurrentRect(), area, GetAlignment(),
                                        GetScaleToArea(), GetFitMode());
  if (!RectHasArea(dest) || !RectHasArea(area)) return false;
  const bool prescaled = UsesPrescaledBitmap() && toArea;
  // The picture at its size (or the area with the background around it) first.
  std::unique_ptr<TBitmap32> scaled = std::make_unique<TBitmap32>();
  // Work goes on a copy. The caller's bitmap is replaced only at the successful ends, so any
  // failure, including a thrown one, leaves it unchanged.
  scaled->Assign(*bitmap);
  if (!Implements::ScaleBitmap(area, resampler, scaled, false, toArea)) return false;
  try {
    LayoutCaption(dest, area);
    const auto measured = [&] {
      const TFloatRect b = captionBounds_;
      // With the measured size the placement gives the caption block's final rectangle.
      return CalcCaptionRect(dest, area, {0, 0, b.Right - b.Left, b.Bottom - b.Top});
    }();
    if (prescaled) {
      // The area-sized bitmap holds picture and background; the caption goes over it.
      DrawCaption(*scaled, {measured.Left - area.Left, measured.Top - area.Top, measured.Right - area.Left,
                            measured.Bottom - area.Top});
      bitmap = std::move(scaled);
      pictureInBitmap_ = {dest.Left - area.Left, dest.Top - area.Top, dest.Right - area.Left, dest.Bottom - area.Top};
      return true;
    }
    // The caption's block in whole pixels, and the bitmap that holds picture and caption.
    const TRect text{static_cast<std::int32_t>(std::floor(captionBounds_.Left)),
                     static_cast<std::int32_t>(std::floor(captionBounds_.Top)),
                     static_cast<std::int32_t>(std::ceil(captionBounds_.Right)),
                     static_cast<std::int32_t>(std::ceil(captionBounds_.Bottom))};
    // R is the caption block at the rounded measured corner with that whole-pixel size.
    const TRect r{static_cast<std::int32_t>(std::lround(measured.Left)),
                  static_cast<std::int32_t>(std::lround(measured.Top)),
                  static_cast<std::int32_t>(std::lround(measured.Left)) + RectWidth(text),
                  static_cast<std::int32_t>(std::lround(measured.Top)) + RectHeight(text)};
    // U is the smallest rectangle holding both picture and caption; the merged bitmap has exactly
    // this size.
    const TRect u{std::min(r.Left, dest.Left), std::min(r.Top, dest.Top), std::max(r.Right, dest.Right),
                  std::max(r.Bottom, dest.Bottom)};
    const bool outside = r.Left < dest.Left || r.Top < dest.Top || r.Right > dest.Right || r.Bottom > dest.Bottom;
    // Where the caption reaches beyond the picture, what lies below must show through. This is
    // state of the prepared bitmap, not a change to the document: preparing runs on a worker while
    // the show may be read or saved elsewhere, and playing a show must not mark it as modified.
    captionBlends_ = outside;
    auto merged = std::make_unique<TBitmap32>();
    merged->SetSize(RectWidth(u), RectHeight(u));
    // Parts of U covered by neither the picture nor the caption start cleared to 0.
    merged->Clear(0);
    // The picture is copied into the merged bitmap without blending against the cleared pixels.
    scaled->SetDrawMode(dmOpaque);
    merged->Draw(dest.Left - u.Left, dest.Top - u.Top, *scaled);
    DrawCaption(*merged, {measured.Left - u.Left, measured.Top - u.Top, measured.Right - u.Left,
                          measured.Bottom - u.Top});
    // The object's current rectangle becomes U as fractions of the area, so the player places the
    // larger bitmap over picture and caption. For example, with an area 1000 wide, U.Left 100
    // gives 0.1.
    const double w = RectWidth(area), h = RectHeight(area);
    SetCurrentRect(DoubleRect((u.Left - area.Left) / w, (u.Top - area.Top) / h, (u.Right - area.Left) / w,
                              (u.Bottom - area.Top) / h));
    SetBitmap32ResamplerIndex(*merged, resampler);
    // Blend mode 1 is used when the caption reaches past the picture; otherwise the stored blend
    // mode applies.
    ApplyBlendMode(*merged, outside ? std::uint8_t{1} : GetStoredBlendMode());
    bitmap = std::move(merged);
    // Where the picture sits in the merged bitmap, for the picture-only path of PaintTo.
    pictureInBitmap_ = {dest.Left - u.Left, dest.Top - u.Top, dest.Right - u.Left, dest.Bottom - u.Top};
    return true;
  } catch (const std::exception&) {
    // A thrown error ends the pass with the merge state cleared and the caller's bitmap as it was.
    return false;
  }
}

// Blend mode 1 draws blended, merging when Merge is set; any other mode draws opaque. A
// non-negative show resampler overrides the bitmap's resampler. Afterwards the draw mode is
// restored and the combine mode is left at cmBlend.
void TPicTextSoundCompositeSlideShowObject::DrawPrepared(TBitmap32& target, const TRect& dest, const TRect& part,
                                                         bool usePrepareResampler, bool merge) {
  TBitmap32& bitmap = *Bitmap();
  const TDrawMode oldMode = bitmap.DrawMode();
  if (GetBlendMode() == 1) {
    bitmap.SetDrawMode(dmBlend);
    if (merge) bitmap.SetCombineMode(cmMerge);
  } else {
    bitmap.SetDrawMode(dmOpaque);
  }
  if (const std::int32_t resampler = ShowResampler(usePrepareResampler); resampler >= 0)
    SetBitmap32ResamplerIndex(bitmap, static_cast<std::uint8_t>(resampler));
  bitmap.SetMasterAlpha(255);
  target.Draw(dest, part, bitmap);
  bitmap.SetCombineMode(cmBlend);
  bitmap.SetDrawMode(oldMode);
}

// Without a loaded, non-empty bitmap the object is painted through PaintAtTime at time 0 with full
// alpha.
bool TPicTextSoundCompositeSlideShowObject::PaintTo(TBitmap32& target, bool usePrepareResampler, bool merge) {
  const TRect area = target.BoundsRect();
  TBitmap32* bitmap = Bitmap();
  if (!bitmap || GetLoadState() != kLoadStateOk || bitmap->Width() <= 0 || bitmap->Height() <= 0)
    return PaintAtTime(target, area, 0, usePrepareResampler, merge, 255);
  // Without the prepare resampler the whole prepared bitmap goes where the current rectangle puts
  // it.
  if (!usePrepareResampler) {
    // The prepared bitmap is the frame as played: picture and caption where the player puts them.
    DrawPrepared(target,
                 CalcBitmapDestRect(bitmap->Width(), bitmap->Height(), GetCurrentRect(), area, GetAlignment(),
                                    GetScaleToArea(), GetFitMode()),
                 bitmap->BoundsRect(), false, merge);
    return true;
  }
  // The picture alone: the part of the prepared bitmap that holds it when the caption was drawn in.
  const TRect bounds = bitmap->BoundsRect();
  // The stored picture part is used only when it has area and lies wholly inside the bitmap;
  // otherwise the whole bitmap counts as the picture.
  const bool hasPart = RectHasArea(pictureInBitmap_) && IntersectRect(pictureInBitmap_, bounds) == pictureInBitmap_;
  const TRect part = hasPart ? pictureInBitmap_ : bounds;
  // The picture alone is placed by the start rectangle, not the current one, which ScaleBitmap may
  // have widened to hold the caption.
  const TRect dest = CalcBitmapDestRect(RectWidth(part), RectHeight(part), StartRect(), area, GetAlignment(),
                                        GetScaleToArea(), GetFitMode());
  DrawPrepared(target, dest, part, true, merge);
  if (!HasCaptionToDraw() || !RectHasArea(dest)) return true;
  // The caption laid out for this target, below or over the picture as its placement says.
  LayoutCaption(dest, area);
  const TFloatRect block = CalcCaptionRect(
      dest, area, {0, 0, captionBounds_.Right - captionBounds_.Left, captionBounds_.Bottom - captionBounds_.Top});
  // The caption merges or blends onto the target as Merge asks; the target is left at cmBlend.
  target.SetCombineMode(merge ? cmMerge : cmBlend);
  DrawCaption(target, block);
  target.SetCombineMode(cmBlend);
  return true;
}

bool TPicTextSoundCompositeSlideShowObject::PaintTo(const Ref<IBitmap32>& target) {
  // A target that is not a TBitmap32 paints nothing and returns false.
  TBitmap32* bitmap = GetTBitmap32(target);
  return bitmap ? PaintTo(*bitmap, false, false) : false;
}

std::uint8_t TPicTextSoundCompositeSlideShowObject::GetBlendMode() {
  // While the caption reaches past the picture the merged bitmap is reported as blending (mode 1),
  // so DrawPrepared blends it.
  return captionBlends_ ? 1 : Implements::GetBlendMode();
}

// Ends any running transition and drops the merge state and the character outlines along with the
// inherited preparation.
void TPicTextSoundCompositeSlideShowObject::Reset() {
  Implements::Reset();
  pictureInBitmap_ = {};
  captionBlends_ = false;
  if (transition_) transition_->Finish();
  text_->ClearChars();
}

void TPicTextSoundCompositeSlideShowObject::ReleaseResources() {
  Implements::ReleaseResources();
  // The play expansion is freed with the other resources.
  FreeExpansion();
}

void TPicTextSoundCompositeSlideShowObject::Unprepare() {
  Implements::Unprepare();
  captionBlends_ = false;
  text_->ClearChars();
}

// The prepared bitmap depends on the layout, so it is unprepared as well.
void TPicTextSoundCompositeSlideShowObject::InvalidateLayout() {
  Implements::InvalidateLayout();
  Unprepare();
}

// The caption is measured anew for the target's size, placed against the picture's display
// rectangle.
void TPicTextSoundCompositeSlideShowObject::InvalidateLayoutFor(const Ref<IBitmap32>& target) {
  Implements::InvalidateLayoutFor(target);
  if (!target) return;
  const TRect area{0, 0, target->GetWidth(), target->GetHeight()};
  LayoutCaption(CalcDisplayRect(area.Right, area.Bottom), area);
}

// The text layout is invalidated before the base moves the object.
void TPicTextSoundCompositeSlideShowObject::SetPositionRect(const TDoubleRect& r) {
  text_->InvalidateLayout();
  Implements::SetPositionRect(r);
}

// ---- transition

namespace {

// The initialization level of the transition step, also used as the step's id.
constexpr std::int32_t kStepTransition = 20;

}  // namespace

// No transition counts as prepared. Smooth drawing is used unless the show's properties report
// quality preset 0; with no show or no properties it is used too. The transition covers the
// picture's place, or the whole target without a bitmap.
bool TPicTextSoundCompositeSlideShowObject::PrepareTransition(std::int32_t width, std::int32_t height) {
  if (!transition_) return true;
  TSlideShowBase* show = GetSlideShow();
  const Ref<ISlideShowProperties> properties = show ? show->GetSlideShowProperties() : nullptr;
  const bool smooth = !properties || properties->GetQualityPreset() != 0;
  TBitmap32* bitmap = Bitmap();
  const TRect dest = bitmap ? CalcBitmapDestRect(bitmap->Width(), bitmap->Height(), GetCurrentRect(),
                                                 TRect{0, 0, width, height}, GetAlignment(), GetScaleToArea(),
                                                 GetFitMode())
                            : TRect{0, 0, width, height};
  if (auto* random = dynamic_cast<TRandomTransitionPlugin*>(transition_.get())) {
    // The choice leaves out the classes the show's properties exclude; the list is only lent for it.
    const auto* limits = dynamic_cast<const TSlideShowProperties*>(properties.get());
    // The exclusion list is only lent and is cleared again after Prepare, on a thrown error too,
    // before that error is passed on.
    random->Exclusions = limits ? &limits->GetTransitionExclusions() : nullptr;
    bool prepared = false;
    try {
      prepared = random->Prepare(dest, bitmap, smooth);
    } catch (...) {
      random->Exclusions = nullptr;
      throw;
    }
    random->Exclusions = nullptr;
    // A random transition with nothing to pick from is dropped, so no frame waits for it.
    if (!random->GetChosen()) transition_.reset();
    // A dropped transition counts as prepared.
    return prepared || !transition_;
  }
  return transition_->Prepare(dest, bitmap, smooth);
}

// When the show's properties turn transitions off, the transition is freed and no step is added.
// Otherwise a step is added when level 20 itself is asked for, or all levels while the list's
// level is below 20, with a time estimated from the benchmark.
void TPicTextSoundCompositeSlideShowObject::AddInitSteps(TObject* player, std::int32_t level) {
  Implements::AddInitSteps(player, level);
  TSlideShowObjectInitializationList* list = GetInitList();
  if (!list) return;
  TSlideShowBase* show = GetSlideShow();
  const Ref<ISlideShowProperties> properties = show ? show->GetSlideShowProperties() : nullptr;
  if (properties && properties->GetNoTransitions()) {
    FreeTransition();
    return;
  }
  if (level == kStepTransition || (level == kInitAllLevels && list->GetLevel() < kStepTransition))
    list->Add({kStepTransition, kStepTransition,
               GetGlobalBenchmark().EstimateTime(kBenchTransition, TIntegerBenchmarkValue::Create(0), 20)});
}

bool TPicTextSoundCompositeSlideShowObject::InitializeStep(const Ref<IBitmap32>& target, TObject* player,
                                                          std::int32_t level) {
  if (level != kStepTransition) return Implements::InitializeStep(target, player, level);
  // Without a target the step succeeds without preparing or starting the transition.
  if (!target) return true;
  const std::int32_t width = target->GetWidth(), height = target->GetHeight();
  const bool ok = TimedStep(kBenchTransition, [] { return TIntegerBenchmarkValue::Create(0); },
                            [&] { return PrepareTransition(width, height); });
  if (!ok) {
    // A failed preparation marks the load as failed and ends initialization with false.
    SetLoadFailed();
    return false;
  }
  // PrepareTransition may have dropped the transition, hence the test.
  if (transition_) transition_->Start();
  return true;
}

// The transition runs on time since the show started, computed in 64 bits. It draws while it is
// unfinished, this is not the final call and the time fits in 32 bits. For example, player time
// 5000 with a start of 4000 gives 1000. A drawn frame records its update rectangle and returns -1;
// otherwise the base plays the frame.
std::int32_t TPicTextSoundCompositeSlideShowObject::PlayFrame(TBitmap32& backBuffer, TBitmap32* frontBuffer,
                                                             std::int32_t playerTime, bool finalCall) {
  TBitmap32* bitmap = Bitmap();
  const std::int64_t t = std::int64_t{playerTime} - GetShowStartTime();
  if (transition_ && bitmap && !finalCall && t <= std::numeric_limits<std::int32_t>::max() &&
      !transition_->IsFinishedAt(static_cast<std::int32_t>(t))) {
    SetPlayState(kPlayPlaying);
    ClearUpdateRects();
    const TRect dest = CalcBitmapDestRect(bitmap->Width(), bitmap->Height(), GetCurrentRect(),
                                          backBuffer.BoundsRect(), GetAlignment(), GetScaleToArea(), GetFitMode());
    TRect update{};
    if (transition_->DrawFrame(backBuffer, *bitmap, bitmap->BoundsRect(), dest, static_cast<std::int32_t>(t), 255,
                               update)) {
      AddUpdateRect(update);
      return -1;
    }
  }
  return Implements::PlayFrame(backBuffer, frontBuffer, playerTime, finalCall);
}

std::vector<std::string> TPicTextSoundCompositeSlideShowObject::GetFrameTexts() {
  TBitmap32* bitmap = Bitmap();
  // Reports the text of the last layout, and only while a caption is drawn over a loaded picture.
  if (!HasCaptionToDraw() || !bitmap || GetLoadState() != kLoadStateOk || text_->GetText().empty()) return {};
  return {text_->GetText()};
}

// ---- preview editor

TVisualDesignHelperBase* TPicTextSoundCompositeSlideShowObject::CreatePreviewEditor() {
  return New<TPicTextSoundPreviewEditor>();
}

void TPicTextSoundCompositeSlideShowObject::AttachPreviewEditor(TVisualDesignHelperBase* editor) {
  Implements::AttachPreviewEditor(editor);
  auto* own = dynamic_cast<TPicTextSoundPreviewEditor*>(editor);
  if (!own) return;
  own->Object = this;
  editorPath_ = MakeOwned<TMovementPath>();
  const auto addKey = [&](double time, const TDoubleRect& r) {
    TTimeRect* key = editorPath_->AddKey();
    key->SetTime(time);
    key->SetX((r.Left + r.Right) / 2);
    key->SetY((r.Top + r.Bottom) / 2);
    key->SetWidth(r.Right - r.Left);
    key->SetHeight(r.Bottom - r.Top);
  };
  addKey(0, StartRect());
  addKey(1, captionRect_);
  own->SetPath(editorPath_.get());
}

void TPicTextSoundCompositeSlideShowObject::FreePreviewEditor() {
  // The editor is detached from the path before the path is freed.
  if (auto* own = dynamic_cast<TPicTextSoundPreviewEditor*>(PreviewEditor())) own->SetPath(nullptr);
  editorPath_.reset();
  Implements::FreePreviewEditor();
}

void TPicTextSoundCompositeSlideShowObject::ClosePreviewEditor() {
  // The editor's link to this object is cut before the inherited close.
  if (auto* own = dynamic_cast<TPicTextSoundPreviewEditor*>(PreviewEditor())) own->Object = nullptr;
  Implements::ClosePreviewEditor();
}

void TPicTextSoundCompositeSlideShowObject::AdaptToOutputSize(const Ref<IInterface>& sender, void* /*param*/,
                                                              std::int32_t /*userData*/) {
  // The editor that reports the change; without one the object's own editor.
  Ref<IInterface> source = sender;
  if (!source && PreviewEditor()) source = Ref<IInterface>(static_cast<IVisualDesignHelper*>(PreviewEditor()));
  if (!source) return;
  const Ref<IItemVisualDesignHelper> items = source.As<IItemVisualDesignHelper>();
  TMovementPath* path = items ? items->GetPath() : nullptr;
  // Key 0 is written back as the position and key 1 as the caption rectangle, but not when the
  // editor shows the object's own position track.
  if (path && path != &PositionTrack() && path->GetKeyCount() > 0) {
    const auto rectOf = [](const TTimeRect& key) {
      return TDoubleRect{key.GetLeft(), key.GetTop(), key.GetRight(), key.GetBottom()};
    };
    SetPositionRect(rectOf(*path->GetKey(0)));
    if (path->GetKeyCount() > 1) captionRect_ = rectOf(*path->GetKey(1));
  }
  const Ref<IVisualDesignHelper> editor = source.As<IVisualDesignHelper>();
  // After an edit, a picture that is not loaded yet is loaded and scaled for the editor's content
  // size, so the editor has something to show.
  if (!editor || Bitmap() || GetStoredFileName().empty()) return;
  std::int32_t width = 0, height = 0;
  editor->GetContentSize(width, height);
  if (width <= 0 || height <= 0 || !LoadFile(width, height)) return;
  // A negative show resampler falls back to index 0.
  const std::int32_t resampler = std::max(ShowResampler(true), 0);
  ScaleBitmap(TRect{0, 0, width, height}, static_cast<std::uint8_t>(resampler), BitmapSlot(), false, true);
}

// ---- sound

std::string TPicTextSoundCompositeSlideShowObject::GetSoundFileName() {
  // The sound is located through the document's folders; when it cannot be found, the stored name
  // is returned.
  if (soundFile_.empty()) return soundFile_;
  std::string found;
  FindFile(soundFile_, found);
  return found.empty() ? soundFile_ : found;
}

// A probe sound object measures the new file's length. A length of -1 (unknown) keeps the previous
// soundLength_.
void TPicTextSoundCompositeSlideShowObject::SetSoundFile(const std::string& fileName) {
  if (fileName == soundFile_) return;
  soundFile_ = fileName;
  // The sound object learns the length through the sound system the show uses.
  TOwned<TSoundSlideShowObject> probe(New<TSoundSlideShowObject>());
  probe->SetOwnerList(OwnerList());
  probe->SetSoundFile(fileName);
  if (probe->GetSoundLength() != -1) soundLength_ = probe->GetSoundLength();
  NotifyChanged(kChangeDisplay, nullptr);
}

TSlideShowSound* TPicTextSoundCompositeSlideShowObject::GetSound() {
  // Asks only the first object of the current expansion; without an expansion the result is null.
  const Ref<ISoundObject> sound =
      expansion_ && expansion_->GetCount() > 0 ? QueryAs<ISoundObject>(expansion_->Item(0)) : nullptr;
  return sound ? sound->GetSound() : nullptr;
}

TOwned<TSlideShowSound> TPicTextSoundCompositeSlideShowObject::CreateSound() {
  // A fresh sound is opened from the stored sound file on each call; an empty name gives none.
  if (soundFile_.empty()) return {};
  TOwned<TSoundSlideShowObject> probe(New<TSoundSlideShowObject>());
  probe->SetOwnerList(OwnerList());
  probe->SetSoundFileForced(soundFile_, false);
  probe->OpenSound();
  return probe->CreateSound();
}

void TPicTextSoundCompositeSlideShowObject::StartFade(ISoundPlayer* player, std::int32_t volume,
                                                      std::int32_t duration) {
  const Ref<ISoundObject> sound =
      expansion_ && expansion_->GetCount() > 0 ? QueryAs<ISoundObject>(expansion_->Item(0)) : nullptr;
  if (sound) sound->StartFade(player, volume, duration);
}

std::int32_t TPicTextSoundCompositeSlideShowObject::MusicFade() {
  auto* show = dynamic_cast<TSlideShow*>(GetSlideShow());
  TMusicProperties* music = show ? show->MusicProperties() : nullptr;
  // The fade comes from the music properties of a TSlideShow; in any other case it is 0.
  return music ? music->ObjectSoundFade : 0;
}

std::int32_t TPicTextSoundCompositeSlideShowObject::GetDuration() {
  // The sound's length replaces the set duration when the duration follows the sound and the
  // length is known. With background-music fading, twice the fade is added and the sum is clamped
  // to 32 bits. For example, a sound of 8000 and a fade of 500 give 9000.
  std::int64_t d = durationFromSound_ && HasSoundFile() && soundLength_ != -1 ? soundLength_ : Implements::GetDuration();
  if (fadeBackgroundMusic_ && HasSoundFile()) d += 2 * std::int64_t{MusicFade()};
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(d, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Builds the expansion anew on each call: a play copy of the picture when a file is stored, then a
// sound object when there is a sound file.
TSlideShowObjectList* TPicTextSoundCompositeSlideShowObject::GetExpansion() {
  FreeExpansion();
  expansion_ = MakeOwned<TSlideShowObjectList>(this, true);
  const std::int32_t duration = GetDuration();
  if (!GetStoredFileName().empty()) {
    // The picture with its caption and transition plays as a copy on the composite's time.
    TOwned<TPicTextSoundPlayCopy> picture(New<TPicTextSoundPlayCopy>());
    picture->SetOwnerList(OwnerList());
    picture->AssignSettings(this);
    {
      // The copy is of another class: AssignSettings leaves its file name out. Its metadata is
      // the composite's; reading the file again here would be wasted work.
      const bool reread = GetReadMetaDataOnFileNameChange();
      SetReadMetaDataOnFileNameChange(false);
      picture->SetFileName(GetStoredFileName());
      SetReadMetaDataOnFileNameChange(reread);
    }
    // The copy plays no sound of its own and keeps the duration set next, instead of taking it
    // from a sound.
    picture->soundFile_.clear();
    picture->soundLength_ = -1;
    picture->SetDuration(duration);
    picture->SetShowStartTime(GetShowStartTime());
    picture->SetRunID(GetRunID());
    // The owner list serves only while the copy is set up and is cleared before the copy joins the
    // expansion.
    picture->SetOwnerList(nullptr);
    expansion_->AddObject(picture.detach());
    expansion_->Item(0)->OnChange = {};
  }
  if (!HasSoundFile()) return expansion_.get();
  TOwned<TSoundSlideShowObject> sound(New<TSoundSlideShowObject>());
  sound->SetOwnerList(OwnerList());
  sound->SetSoundFileForced(soundFile_, false);
  sound->SetFadeBackgroundMusic(fadeBackgroundMusic_);
  sound->SetVolume(volume_);
  sound->SetEndMode(endMode_);
  sound->SetDuration(duration);
  sound->SetShowStartTime(GetShowStartTime());
  // The sound also ends by its own length when it is shorter than the composite. For example, a
  // duration of 10000 with a sound of 8000 lets the sound take its own length.
  sound->SetDurationFromSound(durationFromSound_ || (soundLength_ != -1 && soundLength_ < duration));
  TSoundSlideShowObject* placed = sound.get();
  expansion_->AddObject(sound.detach());
  // A play copy: its changes are no edits of the document.
  placed->OnChange = {};
  return expansion_.get();
}

HRESULT TPicTextSoundPlayCopy::QueryInterface(const TGUID& iid, void** obj) noexcept {
  // The play copy denies IExpandable, so the player plays it as itself rather than expanding it
  // again.
  if (iid == IExpandable::IID) {
    *obj = nullptr;
    return E_NOINTERFACE;
  }
  return TPicTextSoundCompositeSlideShowObject::QueryInterface(iid, obj);
}

// ---- file references

void TPicTextSoundCompositeSlideShowObject::SetFileName(const std::string& name) {
  // The first picture given to an object without a sound looks for a .wav file of the same name,
  // first through the document's folders and then as given. The name stored is the .wav path as
  // given, for example "a/b.jpg" gives "a/b.wav".
  if (GetStoredFileName().empty() && !name.empty() && soundFile_.empty()) {
    std::filesystem::path wav(name);
    wav.replace_extension(".wav");
    std::string located;
    std::error_code error;
    if (FindFile(wav.string(), located) && std::filesystem::is_regular_file(located, error))
      SetSoundFile(wav.string());
    else if (std::filesystem::is_regular_file(wav, error))
      SetSoundFile(wav.string());
  }
  Implements::SetFileName(name);
}

Ref<IStringList> TPicTextSoundCompositeSlideShowObject::GetFileNames() {
  Ref<IStringList> names = Implements::GetFileNames();
  if (!names) names = Make<TInterfacedStringList>();
  // The sound file follows the picture's names, located when possible.
  if (HasSoundFile()) names->Add(GetSoundFileName());
  return names;
}

Ref<IStringList> TPicTextSoundCompositeSlideShowObject::GetStoredFileNames() {
  Ref<IStringList> names = Implements::GetStoredFileNames();
  if (!names) names = Make<TInterfacedStringList>();
  if (HasSoundFile()) names->Add(soundFile_);
  return names;
}

void TPicTextSoundCompositeSlideShowObject::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  Implements::ReplaceFileName(oldName, newName);
  // The sound file is renamed when Old matches its stored or its located name.
  if (HasSoundFile() && (oldName == soundFile_ || oldName == GetSoundFileName())) soundFile_ = newName;
}

// ---- copies and streams

void TPicTextSoundCompositeSlideShowObject::AssignSettings(TSlideShowObject* source) {
  Implements::AssignSettings(source);
  auto* other = dynamic_cast<TPicTextSoundCompositeSlideShowObject*>(source);
  if (!other || other == this) return;
  // The transition is cloned rather than shared; a source without one leaves this object without
  // one.
  transition_.reset(other->transition_ ? other->transition_->Clone() : nullptr);
  caption_ = other->caption_;
  text_->SetFont(other->text_->GetFont());
  text_->FillColor = other->text_->FillColor;
  text_->OutlineColor = other->text_->OutlineColor;
  text_->SetDrawStyle(other->text_->GetDrawStyle());
  text_->SetAlignment(other->text_->GetAlignment());
  text_->Antialiased = other->text_->Antialiased;
  placement_ = other->placement_;
  captionRect_ = other->captionRect_;
  showCaption_ = other->showCaption_;
  soundFile_ = other->soundFile_;
  soundLength_ = other->soundLength_;
  durationFromSound_ = other->durationFromSound_;
  fadeBackgroundMusic_ = other->fadeBackgroundMusic_;
  volume_ = other->volume_;
  endMode_ = other->endMode_;
  fadeTime_ = other->fadeTime_;
}

// Writes three sub-chunks: transition, caption and sound. No transition writes an empty class
// name, which ReadComposite reads back as none. A thrown error gives false.
bool TPicTextSoundCompositeSlideShowObject::WriteToStream(IZirpStream& stream) {
  if (!Implements::WriteToStream(stream)) return false;
  try {
    {
      TWriteSubChunkScope chunk(stream);
      if (transition_) {
        if (!WriteTransitionRecord(stream, transition_.get())) return false;
      } else {
        stream.WriteString("");
      }
      chunk.Close();
    }
    {
      TWriteSubChunkScope chunk(stream);
      stream.WriteWideString(caption_);
      const TFont& font = text_->GetFont();
      WriteFontToZirpStream(stream, TFontRecord{font.Name, font.Size(), font.Color, font.Style});
      stream.WriteInteger(static_cast<std::int32_t>(text_->FillColor));
      stream.WriteInteger(static_cast<std::int32_t>(text_->OutlineColor));
      stream.WriteByte(text_->GetDrawStyle());
      stream.WriteByte(text_->GetAlignment());
      stream.WriteByte(text_->Antialiased ? 1 : 0);
      stream.WriteByte(placement_);
      for (double v : {captionRect_.Left, captionRect_.Top, captionRect_.Right, captionRect_.Bottom})
        stream.WriteDouble(v);
      stream.WriteByte(showCaption_ ? 1 : 0);
      chunk.Close();
    }
    TWriteSubChunkScope chunk(stream);
    stream.WriteString(soundFile_);
    stream.WriteInteger(soundLength_);
    stream.WriteByte(durationFromSound_ ? 1 : 0);
    stream.WriteByte(fadeBackgroundMusic_ ? 1 : 0);
    stream.WriteInteger(volume_);
    stream.WriteByte(endMode_);
    stream.WriteInteger(fadeTime_);
    chunk.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Old (pre-1024 layout) records carry an integer presence flag before the transition. Their
// caption is a narrow string up to version 777, and their fade time is present only from version
// 770 on.
bool TPicTextSoundCompositeSlideShowObject::ReadComposite(IZirpStream& stream, bool old) {
  const std::int32_t version = stream.GetFormatVersion();
  bool ok = true;
  {
    TReadSubChunkScope chunk(stream);
    // Without a known class the object has no transition; its data is passed over with the sub-chunk.
    transition_.reset();
    // In the new layout a non-empty transition sub-chunk always holds a transition.
    const bool present = !stream.EndOfSubChunk() && (!old || stream.ReadInteger() != 0);
    if (present && !stream.EndOfSubChunk()) {
      const std::string name = stream.ReadString();
      if (!name.empty()) {
        // An unknown class name leaves no transition, and its data is passed over when the
        // sub-chunk closes.
        transition_ = CreateOwnedAs<TTransitionPlugin>(FindTransitionClass(name));
        if (transition_) ok = transition_->ReadFromStream(stream);
      }
    }
  }
  {
    TReadSubChunkScope chunk(stream);
    caption_ = !old || version > kOldVersionWideCaption ? stream.ReadWideString() : stream.ReadString();
    std::optional<TFontRecord> record;
    ReadFontFromZirpStream(stream, record);
    if (record) {
      // A size no text is drawn at is a damaged record.
      if (record->Size < 1 || record->Size > kMaxTextFontSize) return false;
      TFont font = text_->GetFont();
      font.Name = record->Name;
      font.SetSize(record->Size);
      font.Color = record->Color;
      font.Style = record->Style;
      text_->SetFont(font);
    }
    text_->FillColor = static_cast<TColor32>(stream.ReadInteger());
    text_->OutlineColor = static_cast<TColor32>(stream.ReadInteger());
    text_->SetDrawStyle(stream.ReadByte());
    text_->SetAlignment(stream.ReadByte());
    text_->Antialiased = stream.ReadByte() != 0;
    placement_ = stream.ReadByte();
    captionRect_.Left = stream.ReadDouble();
    captionRect_.Top = stream.ReadDouble();
    captionRect_.Right = stream.ReadDouble();
    captionRect_.Bottom = stream.ReadDouble();
    // An all-zero caption rectangle is read as the whole area.
    if (captionRect_.Left == 0 && captionRect_.Top == 0 && captionRect_.Right == 0 && captionRect_.Bottom == 0)
      captionRect_ = {0, 0, 1, 1};
    showCaption_ = stream.ReadByte() != 0;
  }
  TReadSubChunkScope chunk(stream);
  soundFile_ = stream.ReadString();
  soundLength_ = stream.ReadInteger();
  durationFromSound_ = stream.ReadByte() != 0;
  fadeBackgroundMusic_ = stream.ReadByte() != 0;
  volume_ = stream.ReadInteger();
  endMode_ = stream.ReadByte();
  if (!old || version >= kOldVersionWithFadeTime) fadeTime_ = stream.ReadInteger();
  return ok;
}

bool TPicTextSoundCompositeSlideShowObject::ReadFromStream(IZirpStream& stream, TPropertyHeader& header) {
  if (!Implements::ReadFromStream(stream, header)) return false;
  try {
    // Errors thrown while reading are turned into false.
    return ReadComposite(stream, false);
  } catch (const std::exception&) {
    return false;
  }
}

bool TPicTextSoundCompositeSlideShowObject::ReadFromOldStream(IZirpStream& stream) {
  if (!Implements::ReadFromOldStream(stream)) return false;
  try {
    return ReadComposite(stream, true);
  } catch (const std::exception&) {
    return false;
  }
}

// ---- registration

void RegisterPicTextSoundComposite() { RegisterClass(TPicTextSoundCompositeSlideShowObject::StaticClass()); }

void UnregisterPicTextSoundComposite() { UnRegisterClass(TPicTextSoundCompositeSlideShowObject::StaticClass()); }

}  // namespace ost
