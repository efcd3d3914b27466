// The extended picture's preparation steps: scaling, effects, borders and the transition.
#include "slideshow/BaseExtBitmapSlideShowObject.h"
#include <algorithm>
#include <cmath>
#include <vector>

#include "editing/BaseMultiPropEditorSrcListImp.h"
#include "framework/TreeInt.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/RectTools.h"
#include "imaging/bitmap/Resamplers.h"
#include "slideshow/BitmapPreviewEditor.h"
#include "slideshow/PictureSlideShowObject.h"
#include "imaging/bitmap/Transforms.h"
#include "persistence/PluginStreaming.h"
#include "slideshow/BaseBitmapSlideShowObjectPropertiesImp.h"
#include "slideshow/Benchmark.h"
#include "platform/SysUtils.h"
#include "platform/codecs/PictureCodec.h"
#include "slideshow/SlideShowInt.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SlideShowPropertiesInt.h"

namespace ost {

namespace {

bool HasEnabledEffect(const Ref<IBitmapFXTree>& tree) {
  return tree && HasEnabledBitmapFX(Ref<IInterface>(tree).As<ITree>());
}

std::int32_t CountNodes(const Ref<ITreeItemList>& list) {
  std::int32_t count = 0;
  for (int i = 0; list && i < list->GetCount(); ++i) {
    const Ref<ITreeItem> item = list->GetItem(i);
    ++count;
    if (item && item->HasChildren()) count += CountNodes(item->GetChildren());
  }
  return count;
}

std::int32_t CountNodes(const Ref<IBitmapFXTree>& tree) {
  const Ref<ITree> t = tree ? Ref<IInterface>(tree).As<ITree>() : nullptr;
  return t ? CountNodes(t->GetItems()) : 0;
}

}  // namespace

// Level 21 is answered here with Flags set to 1 and success, without asking the base class. Every
// other level goes to the base.
bool TBaseExtBitmapSlideShowObject::GetInitLevelInfo(std::int32_t level, TInitLevelInfo& info) {
  if (level == 21) {
    info.Flags = 1;
    return true;
  }
  return Implements::GetInitLevelInfo(level, info);
}

namespace {

// Returns false when the object has no slide show or the show has no properties, so transitions
// are kept in both cases.
bool ShowHasNoTransitions(TSlideShowObject* obj) {
  TSlideShowBase* show = obj->GetSlideShow();
  const Ref<ISlideShowProperties> properties = show ? show->GetSlideShowProperties() : nullptr;
  return properties && properties->GetNoTransitions();
}

}  // namespace

// The base class adds its steps first. This class then appends its own, each with a cost looked up
// in the global benchmark from the picture size, and for the effect steps also the node count.
void TBaseExtBitmapSlideShowObject::AddInitSteps(TObject* player, std::int32_t level) {
  Implements::AddInitSteps(player, level);
  TSlideShowObjectInitializationList* list = GetInitList();
  if (!list) return;
  // A step is planned either when it is the requested level, or when all levels are requested and
  // the list has not yet reached it. Example: with kInitAllLevels and a list at level 5, step 3 is
  // skipped and step 7 is added.
  const auto planned = [&](std::int32_t step) {
    return level == step || (level == kInitAllLevels && list->GetLevel() < step);
  };
  TBitmap32* bitmap = Bitmap();
  // Without a bitmap, the estimates are made for a 0 x 0 picture.
  const std::int32_t w = bitmap ? bitmap->Width() : 0, h = bitmap ? bitmap->Height() : 0;
  TBenchmark& bench = GetGlobalBenchmark();
  const bool effects = HasEnabledEffect(GetEffectTree());
  const bool outputEffects = HasEnabledEffect(GetOutputEffectTree());
  // Both effect-step estimates use this combined node count of the two trees, not the count of
  // their own tree.
  const std::int32_t nodes = CountNodes(GetEffectTree()) + CountNodes(GetOutputEffectTree());
  // Proportional scaling is planned only when effects are enabled and the quality preset is
  // non-zero.
  if (effects && QualityPreset() != 0 && planned(kInitStepScaleProportional))
    list->Add({kInitStepScaleProportional, kInitStepScaleProportional,
               bench.EstimateTime(kBenchScaleProportional, TPicSizeBenchmarkValue::Create(w, h), 500)});
  if (effects && planned(kInitStepEffects))
    list->Add({kInitStepEffects, kInitStepEffects,
               bench.EstimateTime(kBenchApplyEffects, TBitmapFXApplyBenchmarkValue::Create(w, h, nodes), 500)});
  if (outputEffects && planned(kInitStepOutputEffects))
    list->Add({kInitStepOutputEffects, kInitStepOutputEffects,
               bench.EstimateTime(kBenchApplyEffects, TBitmapFXApplyBenchmarkValue::Create(w, h, nodes), 500)});
  // The correct-scale step exists only to follow the output effects, so it is planned only when
  // they are enabled.
  if (outputEffects && planned(kInitStepCorrectScale))
    list->Add({kInitStepCorrectScale, kInitStepCorrectScale,
               bench.EstimateTime(kBenchCorrectScale, TPicSizeBenchmarkValue::Create(w, h), 20)});
  if (WantsFillBorder() && planned(kInitStepFillBorder)) list->Add({kInitStepFillBorder, kInitStepFillBorder, 1});
  if (WantsTransparentBorder() && planned(kInitStepTransparentBorder))
    list->Add({kInitStepTransparentBorder, kInitStepTransparentBorder, 1});
  // This step is added before the no-transition check, so it is planned even in a show without
  // transitions.
  if (planned(kInitStepTransitionBuffer)) list->Add({kInitStepTransitionBuffer, kInitStepTransitionBuffer, 1});
  // In a show without transitions, the transition plug-in is freed and the return skips planning
  // both transition steps.
  if (ShowHasNoTransitions(this)) {
    FreeTransition();
    return;
  }
  if (planned(kInitStepPrepareTransition))
    list->Add({kInitStepPrepareTransition, kInitStepPrepareTransition,
               bench.EstimateTime(kBenchTransition, TIntegerBenchmarkValue::Create(0), 20)});
  if (planned(kInitStepStartTransition)) list->Add({kInitStepStartTransition, kInitStepStartTransition, 20});
}

namespace {

// The outermost pixels become transparent, so that a transition's edges stay soft.
void MakeBorderTransparent(TBitmap32& bitmap) {
  // Pictures 2 pixels or less in either direction are left untouched. The first loop clears the
  // top and bottom rows; the second clears the side columns without their corners, so each edge
  // pixel is visited once. Example: 4 x 3 gives 8 + 2 = 10 pixels, which is all of the edge.
  const int w = bitmap.Width(), h = bitmap.Height();
  if (w <= 2 || h <= 2) return;
  for (int x = 0; x < w; ++x) {
    // The mask keeps the low 24 bits and zeroes the top byte of each pixel.
    bitmap.SetPixel(x, 0, bitmap.GetPixel(x, 0) & 0x00FFFFFF);
    bitmap.SetPixel(x, h - 1, bitmap.GetPixel(x, h - 1) & 0x00FFFFFF);
  }
  for (int y = 1; y < h - 1; ++y) {
    bitmap.SetPixel(0, y, bitmap.GetPixel(0, y) & 0x00FFFFFF);
    bitmap.SetPixel(w - 1, y, bitmap.GetPixel(w - 1, y) & 0x00FFFFFF);
  }
  bitmap.SetDrawMode(dmBlend);
}

}  // namespace

// Any failure of the chosen base step returns false before this class does its own work for that
// level.
bool TBaseExtBitmapSlideShowObject::InitializeStep(const Ref<IBitmap32>& target, TObject* player,
                                                   std::int32_t level) {
  // Level 10 is this class's own scaling; the bitmap object's is skipped.
  if (level == kInitStepScale) {
    if (!TPreviewEditorSlideShowObject::InitializeStep(target, player, level)) return false;
  } else if (!Implements::InitializeStep(target, player, level)) {
    return false;
  }
  // The play helper is created on the first step only, with the quality preset copied in. The
  // effects step later reads EffectScale from it.
  if (!PlayHelper()) CreatePlayHelper()->QualityPreset = QualityPreset();
  // A null target gives an empty area, and so a 0 x 0 target size for every step below.
  const std::int32_t tw = target ? target->GetWidth() : 0, th = target ? target->GetHeight() : 0;
  const TRect area{0, 0, tw, th};
  // A negative resampler index is clamped to 0 before it is narrowed to a byte.
  const auto resampler = static_cast<std::uint8_t>(std::max(ShowResampler(false), 0));
  const std::int32_t w = Bitmap() ? Bitmap()->Width() : 0, h = Bitmap() ? Bitmap()->Height() : 0;
  switch (level) {
    case kInitStepScaleProportional:
      return TimedPictureStep(kBenchScaleProportional, w, h, [&] {
        return ScaleForAnimation(area, resampler, BitmapSlot(), false);
      });
    case kInitStepEffects:
      // Disabled effect data, or no effects at all, lets the step succeed without doing anything.
      if (!effectData_->GetEnabled() || !HasEffects()) return true;
      return ApplyEffects(GetEffectTree(), kEffectReferenceDpi * PlayHelper()->EffectScale);
    case kInitStepScale:
      return TimedPictureStep(kBenchScale, w, h, [&] {
        // The last argument is true only when no output effect is enabled. With output effects,
        // the correct-scale step later repeats the scaling with true.
        return ScaleBitmap(area, resampler, BitmapSlot(), false, !HasEnabledEffect(GetOutputEffectTree()));
      });
    case kInitStepOutputEffects: {
      if (!effectData_->GetEnabled() || !HasEffects() || !Bitmap()) return true;
      std::int32_t requiredW = 0, requiredH = 0;
      TRect part;
      // CalcRequiredSize fills in the required width and height. The ratio is the picture width
      // over the required width, or 1 when that width is 0. Example: w = 2000, requiredW = 1000
      // and tw = 1024 gives twice the reference DPI.
      CalcRequiredSize(area, w, h, requiredW, requiredH, part);
      const float ratio = requiredW > 0 ? static_cast<float>(w) / static_cast<float>(requiredW) : 1.0f;
      return ApplyEffects(GetOutputEffectTree(), ratio * kEffectReferenceDpi * static_cast<float>(tw) / 1024.0f);
    }
    case kInitStepCorrectScale:
      return TimedPictureStep(kBenchCorrectScale, w, h, [&] {
        return ScaleBitmap(area, resampler, BitmapSlot(), false, true);
      });
    case kInitStepFillBorder:
      return FlattenOnBackground();
    case kInitStepTransparentBorder:
      if (Bitmap()) MakeBorderTransparent(*Bitmap());
      return true;
    case kInitStepTransitionBuffer:
      // The buffer is not made when it is not needed or the target has no area; either way the
      // step counts as done.
      if (!NeedsTransitionBuffer() || tw <= 0 || th <= 0) return true;
      return CreateTransitionBuffer(tw, th);
    case kInitStepPrepareTransition:
      return PrepareTransition(tw, th);
    case kInitStepStartTransition:
      if (transition_) transition_->Start();
      return true;
    // Levels this class does not handle succeed, because the base step has already run above.
    default:
      return true;
  }
}

}  // namespace ost
