// Rendering of a custom image element: the background, image and text layers, each with its
// effects, composed into the one layer that Render places on the page.
#include "pages/PageElementCustomImageParts.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include "framework/FileTools.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/OwnerTools.h"
#include "framework/ServiceLookup.h"
#include "framework/SimpleTranslation.h"
#include "framework/StringListImp.h"
#include "framework/TreeTools.h"
#include "imaging/Bitmap32CacheInt.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/Interpolation.h"
#include "imaging/RectTools.h"
#include "imaging/bitmap/BitmapSizeLimit.h"
#include "imaging/effects/BitmapFXTools.h"
#include "pages/PageTemplateTools.h"
#include "pages/PrintWizardPageTemplate.h"
#include "persistence/PluginStreaming.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/CancelScope.h"
#include "platform/FailureReport.h"
#include "platform/StringUtils.h"
#include "slideshow/BaseBitmapSlideShowObject.h"

namespace ost {

namespace {

TRect BoundsOf(const Ref<IBitmap32>& bitmap) { return {0, 0, bitmap->GetWidth(), bitmap->GetHeight()}; }

// The pixels a layer covers under its matrix; empty without a layer.
TRect TransformedBounds(const Ref<IBitmap32>& bitmap, const TFloatMatrix& matrix) {
  if (!bitmap) return {};
  const TFloatRect r{0, 0, static_cast<float>(bitmap->GetWidth()), static_cast<float>(bitmap->GetHeight())};
  return CalcTransformedRect(r, matrix, true);
}

TRect UnionOf(const TRect& a, const TRect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}


// Held to +-2^24 pixels, so that sums of a few such lengths and a rectangle's edge stay in range
// whatever a damaged file stores.
std::int32_t CentimetresToPixels(double cm, double resolution) {
  constexpr std::int32_t kLimit = 1 << 24;
  return std::clamp(SafeRound(cm * resolution / 2.54), -kLimit, kLimit);
}

}  // namespace

namespace {

bool IsWholeTranslation(const TFloatMatrix& m) {
  return m[0][0] == 1 && m[0][1] == 0 && m[0][2] == 0 && m[1][0] == 0 && m[1][1] == 1 && m[1][2] == 0 &&
         m[2][2] == 1 && m[2][0] == std::trunc(m[2][0]) && m[2][1] == std::trunc(m[2][1]);
}

// The one layer there is, when there is exactly one and it lies at a whole-pixel offset with its
// master alpha full; otherwise none.
std::pair<Ref<IBitmap32>*, TFloatMatrix*> SoleLayer(Ref<IBitmap32>& background, TFloatMatrix& backgroundMatrix,
                                                    Ref<IBitmap32>& image, TFloatMatrix& imageMatrix,
                                                    Ref<IBitmap32>& text, TFloatMatrix& textMatrix) {
  std::pair<Ref<IBitmap32>*, TFloatMatrix*> sole{};
  int count = 0;
  for (const auto& layer : {std::pair{&background, &backgroundMatrix}, std::pair{&image, &imageMatrix},
                            std::pair{&text, &textMatrix}})
    if (*layer.first) {
      sole = layer;
      ++count;
    }
  if (count != 1 || !IsWholeTranslation(*sole.second) || (*sole.first)->GetMasterAlpha() != 255) return {};
  return sole;
}

}  // namespace

bool TPageElementCustomImage::ApplyLayerEffects(const Ref<IBitmapFXTree>& tree, Ref<IBitmap32>& layer,
                                                TFloatMatrix& matrix, std::int64_t outputPixels) {
  if (!layer || !tree || RenderMode == kRenderModeNoEffects) return true;
  layer->SetDrawMode(dmBlend);
  layer->SetCombineMode(cmBlend);
  layer->SetResamplerIndex(GetResampleQuality());
  try {
    ApplyBitmapFXTree(Ref<IInterface>(tree), layer, matrix, false, static_cast<float>(GetResolution()),
                      RenderMode == kRenderModeOutput ? 1 : 0, outputPixels);
  } catch (const EBitmapBudgetExceeded&) {
    // The layer may be half done; the rest of the page is drawn without it.
    layer = nullptr;
    matrix = IdentityMatrix;
    return false;
  }
  return true;
}

void TPageElementCustomImage::RenderImageLayer(const TRect& rect, const TRect& pageRect, Ref<IBitmap32>& bitmap,
                                               TFloatMatrix& matrix) {
  matrix = IdentityMatrix;
  bitmap = CreateImageBitmap(rect.Width(), rect.Height(), pageRect);
  if (!bitmap) return;
  bitmap->SetResamplerIndex(GetResampleQuality());
  const TRect own = BoundsOf(bitmap);
  std::uint8_t mode = ImageSettings().FitMode;
  if (mode == kImageFitAutomatic) {
    // A picture whose orientation matches the element fills it; one that does not is fitted whole.
    mode = TurnedPictureFitsLarger(own.Width(), own.Height(), rect) ? kImageFitInside : kImageFitFill;
  }
  TRect target{};
  if (mode == kImageFitFill) {
    const TRect cover = CoverRectProportional(own, rect, true);
    Ref<IBitmap32> cropped = NewBitmap32();
    cropped->SetDrawMode(bitmap->GetDrawMode());
    cropped->SetResamplerIndex(bitmap->GetResamplerIndex());
    cropped->SetSize(rect.Width(), rect.Height());
    cropped->Clear(0);
    const TRect dest{cover.Left - rect.Left, cover.Top - rect.Top, cover.Right - rect.Left, cover.Bottom - rect.Top};
    const std::uint8_t drawMode = bitmap->GetDrawMode();
    bitmap->SetDrawMode(dmOpaque);
    bitmap->DrawTo(cropped, dest);
    bitmap->SetDrawMode(drawMode);
    bitmap = cropped;
    target = rect;
  } else {
    if (mode == kImageFitStretch)
      target = rect;
    else if (mode == kImageFitInside)
      target = FitRectProportional(own, rect, true);
    else if (mode == kImageFitOwnSize)
      target = {rect.Left, rect.Top, rect.Left + own.Right, rect.Top + own.Bottom};
    ResizeBitmap32(bitmap, target.Width(), target.Height());
  }
  TranslateMatrix(matrix, static_cast<float>(target.Left), static_cast<float>(target.Top));
}

std::unique_ptr<TVectorText> TPageElementCustomImage::CreateVectorText() { return std::make_unique<TVectorText>(); }

std::unique_ptr<TRectList> ShrinkTextToFit(TVectorText& text, std::unique_ptr<TRectList> measured, std::int32_t width,
                                           std::int32_t height) {
  // Glyph sizes do not follow the scale exactly (hinted metrics are whole pixels), so the scale is
  // set from what the last layout measured until the text fits; a few rounds always do.
  static constexpr int kRounds = 8;
  for (int round = 0; round < kRounds; ++round) {
    const TRect bounds = measured->GetBounds();
    double factor = 1;
    if (width > 0 && bounds.Width() > width) factor = std::min(factor, static_cast<double>(width) / bounds.Width());
    if (height > 0 && bounds.Height() > height)
      factor = std::min(factor, static_cast<double>(height) / bounds.Height());
    if (factor >= 1 || !(text.GetScale() > 0)) break;
    // A little below the measured ratio, so that the next round lands inside rather than on the edge.
    text.SetScale(static_cast<float>(text.GetScale() * factor * (round == 0 ? 0.995 : 0.97)));
    text.BuildCharVectors();
    text.InvalidateLayout();
    measured = text.DrawToRect({0, 0, -1, 0}, nullptr, true);
  }
  return measured;
}

void TPageElementCustomImage::RenderTextLayer(const TRect& rect, const TRect& imageRect, Ref<IBitmap32>& bitmap,
                                              TFloatMatrix& matrix, const TRect& pageRect) {
  matrix = IdentityMatrix;
  bitmap = nullptr;
  const std::string text = ApplyTextCase(GetDisplayText());
  if (text.empty()) return;
  const TPageElementCustomImageProperties& s = ImageSettings();
  const double resolution = GetResolution();

  std::unique_ptr<TVectorText> vector = CreateVectorText();
  vector->SetFont(s.TextFont);
  vector->GetFont().SetHeight(static_cast<std::int32_t>(
      SafeRound(s.TextFont.Height() / 72.0 * resolution * (kScreenPixelsPerInch / s.TextFont.PixelsPerInch()))));
  vector->SetDrawStyle(dsFill);
  vector->FillColor = s.TextColor;
  vector->SetScale(static_cast<float>(GetTextScale(pageRect)));
  static constexpr std::uint8_t kAlignments[] = {vaLeft, vaCenter, vaRight};
  vector->SetAlignment(s.TextAlignment < 3 ? kAlignments[s.TextAlignment] : vaLeft);
  vector->SetText(text);

  const TRect& r = s.TextRelativeToImage ? imageRect : rect;
  const std::int32_t sideWidth = CentimetresToPixels(s.TextSideWidth, resolution);
  const std::int32_t distance = CentimetresToPixels(s.TextDistance, resolution);
  const bool beside = s.TextSide == kTextLeft || s.TextSide == kTextRight;
  std::int32_t wrap;
  if (s.TextOutside)
    wrap = beside || !s.TextTakesReferenceWidth ? sideWidth : r.Width();
  else
    wrap = rect.Width();

  // Measured at the wrap width: the union of the line rectangles. Text that shrinks to fit and does
  // not fit on its own lines is laid out without wrapping (a width of 0) and made smaller; when it
  // fits, it is laid out as any other text. Only text of several lines is held to the element's
  // height: one line is centred on its box, and the room a line keeps above and below its letters
  // may stand out of a low box while the letters do not.
  float layoutWidth = static_cast<float>(wrap);
  std::unique_ptr<TRectList> measured;
  if (s.TextShrinkToFit) {
    measured = vector->DrawToRect({0, 0, -1, 0}, nullptr, true);
    const std::int32_t height = s.TextOutside || vector->GetLineCount() < 2 ? 0 : rect.Height();
    const TRect own = measured->GetBounds();
    if (own.Width() > wrap || (height > 0 && own.Height() > height)) {
      layoutWidth = 0;
      measured = ShrinkTextToFit(*vector, std::move(measured), wrap, height);
    } else {
      vector->InvalidateLayout();
      measured.reset();
    }
  }
  if (!measured) measured = vector->DrawToRect({0, 0, layoutWidth - 1, 0}, nullptr, true);
  const TRect bounds = measured->GetBounds();
  const std::int32_t w = bounds.Width(), h = bounds.Height();
  if (w <= 0 || h <= 0) return;
  bitmap = NewBitmap32();
  bitmap->SetSize(w, h);
  bitmap->Clear(0);
  bitmap->SetDrawMode(dmBlend);
  bitmap->SetCombineMode(cmMerge);
  vector->DrawToRect({static_cast<float>(-bounds.Left), static_cast<float>(-bounds.Top),
                      layoutWidth - 1 - static_cast<float>(bounds.Left), 0},
                     GetTBitmap32(bitmap), false);

  std::int32_t x = r.Left, y = r.Top;
  if (s.TextOutside) {
    switch (s.TextSide) {
      case kTextLeft:
        x = r.Left - distance - sideWidth;
        break;
      case kTextAbove:
        y = r.Top - h - distance;
        break;
      case kTextRight:
        x = r.Right + distance;
        break;
      case kTextBelow:
        y = r.Bottom + distance;
        break;
      default:
        break;
    }
  }
  if (!s.TextOutside || beside) {
    if (s.TextVerticalAlignment == 1)
      y += (r.Height() - h) / 2;
    else if (s.TextVerticalAlignment == 2)
      y += r.Height() - h;
  }
  if (s.TextAlignment == 1)
    x += (wrap - w) / 2;
  else if (s.TextAlignment == 2)
    x += wrap - w;
  TranslateMatrix(matrix, static_cast<float>(x), static_cast<float>(y));
}

double TPageElementCustomImage::GetTextScale(const TRect& pageRect) {
  const TPrintWizardPageTemplate* page = GetPageTemplate();
  if (!page) return 1;
  const double pagePixels = std::nearbyint(page->Settings().PageWidth * GetResolution() / 2.54);
  // A page without a usable width (damaged settings) draws its texts unscaled.
  if (!(pagePixels > 0) || !std::isfinite(pagePixels)) return 1;
  return pageRect.Width() / pagePixels;
}

void TPageElementCustomImage::RenderBackgroundLayer(const TRect& rect, TFloatMatrix& matrix, Ref<IBitmap32>& bitmap) {
  matrix = IdentityMatrix;
  bitmap = nullptr;
  const TPageElementCustomImageProperties& s = ImageSettings();
  if (!s.FillBackground && !s.UseBackgroundPicture) {
    // Effects such as frames and shadows need a surface even without a background of its own.
    const Ref<ITree> tree = s.BackgroundEffects ? s.BackgroundEffects.As<ITree>() : nullptr;
    const Ref<ITreeItemList> roots = tree ? tree->GetItems() : nullptr;
    if (!roots || roots->GetCount() == 0) return;
  }
  bitmap = NewBitmap32();
  bitmap->SetSize(rect.Width(), rect.Height());
  bitmap->Clear(s.FillBackground ? s.BackgroundColor : 0);
  if (!s.UseBackgroundPicture) return;
  const Ref<IBitmap32> picture = LoadImage();
  if (!picture) return;
  picture->SetDrawMode(dmBlend);
  picture->SetResamplerIndex(GetResampleQuality());
  const TRect dest = s.KeepBackgroundAspect ? FitRectProportional(BoundsOf(picture), rect, true) : rect;
  picture->DrawTo(bitmap, dest);
}

std::unique_ptr<TPageElementCustomImage::TPreparedRender> TPageElementCustomImage::Prepare(const TRect& pageRect) {
  auto prepared = std::make_unique<TPreparedRender>();
  prepared->PageRect = pageRect;
  TRect& element = prepared->Element;
  if (!ElementRect(pageRect, element)) return prepared;
  prepared->Drawable = true;
  const TRect local{0, 0, element.Width(), element.Height()};
  const TPageElementCustomImageProperties& s = ImageSettings();

  Ref<IBitmap32> image;
  TFloatMatrix imageMatrix;
  const std::int64_t output = std::int64_t{pageRect.Width()} * pageRect.Height();
  RenderImageLayer(local, pageRect, image, imageMatrix);
  if (!ApplyLayerEffects(s.ImageEffects, image, imageMatrix, output))
    image = CreatePlaceholderBitmap(local.Width(), local.Height());
  const TRect imageRect = image ? TransformedBounds(image, imageMatrix) : local;

  Ref<IBitmap32> text;
  TFloatMatrix textMatrix;
  RenderTextLayer(local, imageRect, text, textMatrix, pageRect);
  ApplyLayerEffects(s.TextEffects, text, textMatrix, output);
  const TRect textRect = TransformedBounds(text, textMatrix);

  const TRect covered = s.BackgroundCoversText ? UnionOf(imageRect, textRect) : imageRect;
  Ref<IBitmap32> background;
  TFloatMatrix backgroundMatrix;
  RenderBackgroundLayer({0, 0, covered.Width(), covered.Height()}, backgroundMatrix, background);
  if (!s.EffectsOnWhole) ApplyLayerEffects(s.BackgroundEffects, background, backgroundMatrix, output);
  // One pixel right of and below the covered rectangle's corner.
  TranslateMatrix(backgroundMatrix, static_cast<float>(covered.Left + 1), static_cast<float>(covered.Top + 1));

  const TRect backgroundRect = TransformedBounds(background, backgroundMatrix);
  const TRect all = UnionOf(UnionOf(backgroundRect, imageRect), textRect);
  // A single layer at a whole-pixel offset is drawn onto the page as it is: merged onto the
  // transparent element canvas it would come out unchanged, so that canvas would only be a copy.
  // The canvas stays where effects work on the whole element or the preview keeps it.
  const std::pair<Ref<IBitmap32>*, TFloatMatrix*> sole =
      !s.EffectsOnWhole && RenderMode != kRenderModePreview ? SoleLayer(background, backgroundMatrix, image,
                                                                        imageMatrix, text, textMatrix)
                                                            : std::pair<Ref<IBitmap32>*, TFloatMatrix*>{};
  if (!all.IsEmpty() && sole.first) {
    Ref<IBitmap32>& layer = *sole.first;
    layer->SetDrawMode(dmBlend);
    layer->SetResamplerIndex(GetResampleQuality());
    TFloatMatrix m = *sole.second;
    TranslateMatrix(m, static_cast<float>(element.Left), static_cast<float>(element.Top));
    prepared->Layer = layer;
    prepared->Matrix = m;
    prepared->Drawn = {all.Left + element.Left, all.Top + element.Top, all.Right + element.Left,
                       all.Bottom + element.Top};
  } else if (!all.IsEmpty()) {
    Ref<IBitmap32> composed = NewBitmap32();
    composed->SetSize(all.Width(), all.Height());
    composed->Clear(0);
    composed->SetDrawMode(dmBlend);
    const std::pair<Ref<IBitmap32>*, TFloatMatrix*> layers[] = {
        {&background, &backgroundMatrix}, {&image, &imageMatrix}, {&text, &textMatrix}};
    for (const auto& [layer, matrix] : layers) {
      if (!*layer) continue;
      (*layer)->SetDrawMode(dmBlend);
      (*layer)->SetCombineMode(cmMerge);
      (*layer)->SetResamplerIndex(GetResampleQuality());
      TFloatMatrix m = *matrix;
      TranslateMatrix(m, static_cast<float>(-all.Left), static_cast<float>(-all.Top));
      DrawBitmap32Transformed(*layer, composed, m, false);
    }
    TFloatMatrix whole = IdentityMatrix;
    TranslateMatrix(whole, static_cast<float>(all.Left), static_cast<float>(all.Top));
    // Effects on the whole element that are refused leave the element out.
    if (!s.EffectsOnWhole || ApplyLayerEffects(s.BackgroundEffects, composed, whole, output)) {
      const TRect drawn = TransformedBounds(composed, whole);
      composed->SetDrawMode(dmBlend);
      composed->SetCombineMode(cmBlend);
      TranslateMatrix(whole, static_cast<float>(element.Left), static_cast<float>(element.Top));
      if (!s.EffectsOnWhole) {
        StoreCachedLayer(kComposedLayer, composed);
        layerOffset_ = {all.Left, all.Top};
      }
      prepared->Layer = composed;
      prepared->Matrix = whole;
      prepared->Drawn = {drawn.Left + element.Left, drawn.Top + element.Top, drawn.Right + element.Left,
                         drawn.Bottom + element.Top};
    }
  }
  return prepared;
}

bool TPageElementCustomImage::PrepareRender(const TRect& pageRect) {
  prepared_.reset();
  if (RenderMode != kRenderModeOutput) return false;
  prepared_ = Prepare(pageRect);
  return true;
}

bool TPageElementCustomImage::HasPreparedRender() const { return prepared_ != nullptr; }

bool TPageElementCustomImage::DecodingAhead() const {
  return decodeAhead_ && decodeAhead_->Done.valid() &&
         decodeAhead_->Done.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

bool TPageElementCustomImage::Render(const Ref<IBitmap32>& target, const TRect& pageRect, TRect& drawnRect) {
  drawnRect = {};
  std::unique_ptr<TPreparedRender> prepared = std::move(prepared_);
  if (!prepared || !(prepared->PageRect == pageRect)) {
    TRect element;
    if (!ElementRect(pageRect, element)) return false;
    if (HasCachedLayer(kComposedLayer)) {
      const Ref<IBitmap32> composed = GetCachedLayer(kComposedLayer);
      const TPoint at{element.Left + layerOffset_.X, element.Top + layerOffset_.Y};
      composed->DrawTo(target, at.X, at.Y);
      drawnRect = {at.X, at.Y, at.X + composed->GetWidth(), at.Y + composed->GetHeight()};
      if (RenderMode == kRenderModePreview) target->FrameRectTS(element, kPreviewFrameColor);
      return true;
    }
    prepared = Prepare(pageRect);
  }
  if (!prepared->Drawable) return false;
  if (prepared->Layer) {
    DrawBitmap32Transformed(prepared->Layer, target, prepared->Matrix, false);
    drawnRect = prepared->Drawn;
  }
  if (RenderMode == kRenderModePreview) target->FrameRectTS(prepared->Element, kPreviewFrameColor);
  return true;
}

void TPageElementCustomImage::ClearLayerCache() {
  for (Ref<IBitmap32>& layer : layers_) layer = nullptr;
}

Ref<IBitmap32> TPageElementCustomImage::GetCachedLayer(int index) {
  return index >= 0 && index < kLayerCount ? layers_[static_cast<std::size_t>(index)] : nullptr;
}

void TPageElementCustomImage::ClearCachedLayer(int index) {
  if (index >= 0 && index < kLayerCount) layers_[static_cast<std::size_t>(index)] = nullptr;
}

void TPageElementCustomImage::StoreCachedLayer(int index, const Ref<IBitmap32>& bitmap) {
  if (RenderMode != kRenderModePreview) return;
  if (index >= 0 && index < kLayerCount) layers_[static_cast<std::size_t>(index)] = bitmap;
}


}  // namespace ost
