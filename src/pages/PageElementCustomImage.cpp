#include "pages/PageElementCustomImage.h"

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

// Changed flags after which the cached composition is out of date.
constexpr std::uint8_t kLayoutChangeFlags = (1 << 1) | (1 << 4);

Ref<IBitmapFXTree> NewEffectTree() { return GetService<IBitmapFXTree>(); }

void SaveTree(TZirpStream& stream, const Ref<IBitmapFXTree>& tree, bool& result) {
  TWriteSubChunkScope chunk(stream);
  const Ref<IZirpStreamable> streamable = tree ? tree.As<IZirpStreamable>() : nullptr;
  if (streamable) result = streamable->SaveToZirpStream(stream) && result;
  chunk.Close();
}

bool LoadTree(TZirpStream& stream, const Ref<IBitmapFXTree>& tree) {
  TReadSubChunkScope chunk(stream);
  const Ref<IZirpStreamable> streamable = tree ? tree.As<IZirpStreamable>() : nullptr;
  if (!streamable) return false;
  tree->Clear();
  return streamable->LoadFromZirpStream(stream);
}

void AddTreeFiles(const Ref<IBitmapFXTree>& tree, const Ref<IStringList>& list) {
  const Ref<IUsedFiles> used = tree ? tree.As<IUsedFiles>() : nullptr;
  if (!used) return;
  if (const Ref<IStringList> files = used->GetUsedFiles()) list->AddStrings(files);
}

void RenameTreeFile(const Ref<IBitmapFXTree>& tree, const std::string& oldName, const std::string& newName) {
  if (const Ref<IUsedFiles> used = tree ? tree.As<IUsedFiles>() : nullptr) used->ReplaceFileName(oldName, newName);
}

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

// Nothing but blanks and control characters.
bool IsBlankText(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// Held to +-2^24 pixels, so that sums of a few such lengths and a rectangle's edge stay in range
// whatever a damaged file stores.
std::int32_t CentimetresToPixels(double cm, double resolution) {
  constexpr std::int32_t kLimit = 1 << 24;
  return std::clamp(SafeRound(cm * resolution / 2.54), -kLimit, kLimit);
}

}  // namespace

// ---- TPageElementCustomImageProperties

TPageElementCustomImageProperties::TPageElementCustomImageProperties()
    : BackgroundEffects(NewEffectTree()), TextEffects(NewEffectTree()), ImageEffects(NewEffectTree()) {
  TextFont.Name = "Tahoma";
  TextFont.SetSize(12);
}

bool TPageElementCustomImageProperties::SaveToZirpStream(TZirpStream& stream) {
  if (!TActionListPageElementProperties::SaveToZirpStream(stream)) return false;
  try {
    bool result = true;
    TWriteSubChunkScope outer(stream);
    {
      TWriteSubChunkScope chunk(stream);
      stream.WriteByte(FitMode);
      chunk.Close();
    }
    {
      TWriteSubChunkScope chunk(stream);
      WriteFontSettings(stream, TextFont);
      stream.WriteByte(TextAlignment);
      stream.WriteByte(TextVerticalAlignment);
      stream.WriteBoolean(TextTakesReferenceWidth);
      stream.WriteBoolean(TextOutside);
      stream.WriteByte(TextSide);
      stream.WriteSingle(TextSideWidth);
      stream.WriteSingle(TextDistance);
      stream.WriteCardinal(TextColor);
      chunk.Close();
    }
    {
      TWriteSubChunkScope chunk(stream);
      stream.WriteString(BackgroundFile);
      stream.WriteCardinal(BackgroundColor);
      for (bool b : {FillBackground, UseBackgroundPicture, KeepBackgroundAspect, BackgroundCoversText, EffectsOnWhole})
        stream.WriteBoolean(b);
      chunk.Close();
    }
    SaveTree(stream, ImageEffects, result);
    SaveTree(stream, BackgroundEffects, result);
    SaveTree(stream, TextEffects, result);
    for (std::uint8_t b : {TextCase, static_cast<std::uint8_t>(TextRelativeToImage)}) {
      TWriteSubChunkScope chunk(stream);
      stream.WriteByte(b);
      chunk.Close();
    }
    if (TextShrinkToFit) {
      TWriteSubChunkScope chunk(stream);
      stream.WriteBoolean(TextShrinkToFit);
      chunk.Close();
    }
    outer.Close();
    return result;
  } catch (...) {
    return false;
  }
}

bool TPageElementCustomImageProperties::LoadFromZirpStream(TZirpStream& stream) {
  if (!TActionListPageElementProperties::LoadFromZirpStream(stream)) return false;
  try {
    TReadSubChunkScope outer(stream);
    {
      TReadSubChunkScope chunk(stream);
      FitMode = stream.ReadByte();
    }
    {
      TReadSubChunkScope chunk(stream);
      ReadFontSettings(stream, TextFont);
      TextAlignment = stream.ReadByte();
      TextVerticalAlignment = stream.ReadByte();
      TextTakesReferenceWidth = stream.ReadBoolean();
      TextOutside = stream.ReadBoolean();
      TextSide = stream.ReadByte();
      TextSideWidth = stream.ReadSingle();
      TextDistance = stream.ReadSingle();
      TextColor = stream.ReadCardinal();
    }
    {
      TReadSubChunkScope chunk(stream);
      BackgroundFile = stream.ReadString();
      BackgroundColor = stream.ReadCardinal();
      for (bool* b : {&FillBackground, &UseBackgroundPicture, &KeepBackgroundAspect, &BackgroundCoversText,
                      &EffectsOnWhole})
        *b = stream.ReadBoolean();
    }
    if (!LoadTree(stream, ImageEffects) || !LoadTree(stream, BackgroundEffects) || !LoadTree(stream, TextEffects))
      return false;
    // Older files end here.
    if (!stream.EndOfSubChunk()) {
      TReadSubChunkScope chunk(stream);
      TextCase = stream.ReadByte();
    }
    if (!stream.EndOfSubChunk()) {
      TReadSubChunkScope chunk(stream);
      TextRelativeToImage = stream.ReadBoolean();
    }
    TextShrinkToFit = false;
    if (!stream.EndOfSubChunk()) {
      TReadSubChunkScope chunk(stream);
      TextShrinkToFit = stream.ReadBoolean();
    }
    return true;
  } catch (...) {
    return false;
  }
}

Ref<IStringList> TPageElementCustomImageProperties::GetUsedFiles() {
  Ref<IStringList> list(Make<TInterfacedStringList>());
  if (!BackgroundFile.empty()) list->Add(BackgroundFile);
  for (const Ref<IBitmapFXTree>& tree : {BackgroundEffects, TextEffects, ImageEffects}) AddTreeFiles(tree, list);
  return list;
}

void TPageElementCustomImageProperties::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  if (BackgroundFile == oldName) BackgroundFile = newName;
  for (const Ref<IBitmapFXTree>& tree : {BackgroundEffects, TextEffects, ImageEffects})
    RenameTreeFile(tree, oldName, newName);
}

// ---- the element's used-files face

// IUsedFiles and IFileReferences both name their rename operation ReplaceFileName, with different
// meanings here; the element answers IUsedFiles through this face, which renames through
// ReplaceUsedFile.
class TPageElementCustomImage::TUsedFilesFace : public Implements<TAggregatedObject, IUsedFiles> {
  OST_CLASS(TUsedFilesFace, TAggregatedObject)

 public:
  explicit TUsedFilesFace(TPageElementCustomImage* element)
      : Implements<TAggregatedObject, IUsedFiles>(element->ObjectInterface()), element_(element) {}
  Ref<IStringList> GetUsedFiles() override { return element_->GetUsedFiles(); }
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override {
    element_->ReplaceUsedFile(oldName, newName);
  }

 private:
  TPageElementCustomImage* element_;
};

// ---- the effect trees' owner link

// Stands for the element as the owner of its effect trees without keeping it alive (a tree holds
// its owner counted, and the element holds its trees): it answers the element's interfaces while
// the element lives, and nothing once the element has gone.
class TPageElementCustomImage::TOwnerLink : public TInterfacedObject {
  OST_CLASS(TOwnerLink, TInterfacedObject)

 public:
  explicit TOwnerLink(IInterface* element) : element_(element) {}
  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override {
    if (element_ && iid != IInterface::IID) return element_->QueryInterface(iid, obj);
    return TInterfacedObject::QueryInterface(iid, obj);
  }
  void Detach() { element_ = nullptr; }

 private:
  IInterface* element_;
};

// ---- TPageElementCustomImage

// A picture being decoded on a worker. The worker writes only into Bitmap's pixels and Error; the
// future is declared last so that it is destroyed (waited for) before the bitmap.
struct TPageElementCustomImage::TDecodeAhead {
  std::string FileName;
  int Width = 0, Height = 0;
  Ref<IBitmap32> Bitmap;
  std::string Error;
  std::future<bool> Done;
};

// What Render puts onto the page, made without looking at the page: the element's one layer (none
// when nothing is drawn) with the matrix that places it on the page.
struct TPageElementCustomImage::TPreparedRender {
  TRect PageRect{};
  bool Drawable = false;  // what Render answers
  TRect Element{};
  Ref<IBitmap32> Layer;
  TFloatMatrix Matrix = IdentityMatrix;
  TRect Drawn{};
};

TPageElementCustomImage::TPageElementCustomImage() = default;

TPageElementCustomImage::~TPageElementCustomImage() = default;

void TPageElementCustomImage::AfterConstruction() {
  TActionListPageElement::AfterConstruction();
  usedFiles_.reset(New<TUsedFilesFace>(this));
  ClearLayerCache();
  ownerLink_ = Make<TOwnerLink>(ObjectInterface());
  const TPageElementCustomImageProperties& s = ImageSettings();
  for (const Ref<IBitmapFXTree>& tree : {s.BackgroundEffects, s.TextEffects, s.ImageEffects})
    TrySetOwner(Ref<IInterface>(tree), Ref<IInterface>(ownerLink_.get()));
  cacheName_.clear();
}

void TPageElementCustomImage::BeforeDestruction() {
  const TPageElementCustomImageProperties& s = ImageSettings();
  for (const Ref<IBitmapFXTree>& tree : {s.BackgroundEffects, s.TextEffects, s.ImageEffects})
    TrySetOwner(Ref<IInterface>(tree), nullptr);
  if (ownerLink_) ownerLink_->Detach();
  TActionListPageElement::BeforeDestruction();
}

HRESULT TPageElementCustomImage::QueryInterface(const TGUID& iid, void** obj) noexcept {
  if (obj && iid == IUsedFiles::IID && usedFiles_)
    return static_cast<IUsedFiles*>(usedFiles_.get())->QueryInterface(iid, obj);
  return Implements::QueryInterface(iid, obj);
}

TPageElementAction* TPageElementCustomImage::GetAction(const std::string& eventName) {
  return ActionSettings().Actions().GetAction(eventName);
}

std::string TPageElementCustomImage::GetDisplayText() {
  std::string text = GetText();
  if (text.empty() || RenderMode == kRenderModePreview) return text;
  std::string resolved;
  ResolveVariables(text, nullptr, resolved);
  return resolved;
}

std::string TPageElementCustomImage::ApplyTextCase(const std::string& text) {
  switch (ImageSettings().TextCase) {
    case kTextCaseUpper:
      return UpperCase(text);
    case kTextCaseLower:
      return LowerCase(text);
    default:
      return text;
  }
}

Ref<IBitmap32> TPageElementCustomImage::LoadImage() {
  try {
    const std::string name = ResolveFileName(ImageSettings().BackgroundFile);
    if (name.empty() || (name[0] != '|' && !IsExistingFile(name))) return nullptr;
    if (Ref<IBitmap32> bitmap = LoadCachedPicture(name, 0, 0)) return bitmap;
    Ref<IBitmap32> bitmap = NewBitmap32();
    bitmap->LoadFromFile(name);
    return bitmap->Empty() ? nullptr : bitmap;
  } catch (...) {
    return nullptr;
  }
}

Ref<IBitmap32> TPageElementCustomImage::CreateImageBitmap(int, int, const TRect&) { return nullptr; }

std::uint8_t TPageElementCustomImage::GetResampleQuality() {
  return RenderMode == kRenderModeOutput ? kResamplerLanczos : kResamplerLinear;
}

bool TPageElementCustomImage::StartDecodeAhead(const std::string& fileName, int width, int height) {
  decodeAhead_.reset();
  if (RenderMode != kRenderModeOutput) return false;
  auto ahead = std::make_unique<TDecodeAhead>();
  ahead->FileName = fileName;
  ahead->Width = width;
  ahead->Height = height;
  ahead->Bitmap = NewBitmap32();
  TBitmap32* into = GetTBitmap32(ahead->Bitmap);
  if (!into) return false;
  try {
    // The decoding is part of the render that started it: a cancel of the render reaches it too.
    ahead->Done = std::async(std::launch::async, [into, file = fileName, width, height, error = &ahead->Error,
                                                  cancel = ThreadCancelFlag()] {
      const TCancelScope scope(cancel);
      return LoadPictureFile(file, nullptr, width, height, *into, *error);
    });
  } catch (const std::system_error&) {
    return false;  // no thread to be had: the element decodes in its turn
  }
  decodeAhead_ = std::move(ahead);
  return true;
}

bool TPageElementCustomImage::ElementRect(const TRect& pageRect, TRect& element) {
  if (!HasContent()) return false;
  element = NormalizeRectCorners(MapBounds(pageRect));
  if (element.Right == element.Left && element.Left < INT32_MAX) element.Right = element.Left + 1;
  if (element.Bottom == element.Top && element.Top < INT32_MAX) element.Bottom = element.Top + 1;
  const std::int64_t width = static_cast<std::int64_t>(element.Right) - element.Left;
  const std::int64_t height = static_cast<std::int64_t>(element.Bottom) - element.Top;
  return !(width > kMaxElementPixels || height > kMaxElementPixels || width * height > kMaxElementPixels);
}

Ref<IBitmap32> TPageElementCustomImage::LoadCachedPicture(const std::string& fileName, int width, int height) {
  const bool output = RenderMode == kRenderModeOutput;
  if (const std::unique_ptr<TDecodeAhead> ahead = std::move(decodeAhead_)) {
    bool decoded = false;
    try {
      decoded = ahead->Done.get();
    } catch (...) {
      decoded = false;
    }
    // Taken only for the very picture asked for; anything else, and a decode that failed on the
    // worker, is decoded below as before.
    if (decoded && output && ahead->FileName == fileName && ahead->Width == width && ahead->Height == height) {
      ahead->Bitmap->SetDrawMode(dmBlend);
      return ahead->Bitmap;
    }
  }
  const Ref<IBitmap32Cache> cache =
      output || !InterfaceFactoryAssigned() ? nullptr : FindService<IBitmap32Cache>();
  Ref<IBitmap32> bitmap;
  bool cached = false;
  if (cache) {
    bitmap = cache->FindBitmap(fileName);
    if (!bitmap) {
      // An entry the copy lookup missed is taken only when it fits the asked size.
      if (const Ref<IBitmap32> instance = cache->FindBitmapInstance(fileName)) {
        const bool fits = (width == 0 || instance->GetWidth() == width) || (height == 0 || instance->GetHeight() == height);
        if (fits) instance->Clone(bitmap);
      }
    }
    cached = static_cast<bool>(bitmap);
  }
  if (!bitmap) {
    // Decoded straight into the bitmap the element keeps, not into one that is copied afterwards.
    Ref<IBitmap32> fresh = NewBitmap32();
    std::string error;
    if (TBitmap32* decoded = GetTBitmap32(fresh); decoded && LoadPictureFile(fileName, nullptr, width, height, *decoded, error)) {
      bitmap = fresh;
    } else if (std::none_of(undrawn_.begin(), undrawn_.end(),
                            [&](const TUndrawnPicture& p) { return p.FileName == fileName; })) {
      undrawn_.push_back({fileName, error});
    }
  }
  if (!bitmap) return nullptr;
  bitmap->SetDrawMode(dmBlend);
  if (cache && !cached) {
    if (!cacheName_.empty()) cache->Invalidate(cacheName_);
    cacheName_ = fileName;
    if (width != 0 && height != 0)
      cache->AddBitmapSized(bitmap, fileName, width, height, false);
    else
      cache->AddBitmapInstance(bitmap, fileName);
  }
  return bitmap;
}

Ref<IBitmap32> TPageElementCustomImage::CreatePlaceholderBitmap(int, int) { return nullptr; }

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

Ref<IStringList> TPageElementCustomImage::GetUsedFiles() { return ImageSettings().GetUsedFiles(); }

void TPageElementCustomImage::ReplaceUsedFile(const std::string& oldName, const std::string& newName) {
  ImageSettings().ReplaceFileName(oldName, newName);
}

std::string TPageElementCustomImage::GetStoredFileName() { return ImageSettings().BackgroundFile; }

std::string TPageElementCustomImage::GetFileName() { return ResolveFileName(GetStoredFileName()); }

void TPageElementCustomImage::SetFileName(const std::string& name) { ImageSettings().BackgroundFile = name; }

Ref<IStringList> TPageElementCustomImage::GetFileNames() {
  Ref<IStringList> list(Make<TInterfacedStringList>());
  list->Add(GetFileName());
  const Ref<IStringList> used = ImageSettings().GetUsedFiles();
  for (int i = 0; i < used->GetCount(); ++i) list->Add(ResolveFileName(used->Get(i)));
  return list;
}

Ref<IStringList> TPageElementCustomImage::GetStoredFileNames() {
  Ref<IStringList> list(Make<TInterfacedStringList>());
  list->Add(GetStoredFileName());
  list->AddStrings(ImageSettings().GetUsedFiles());
  return list;
}

void TPageElementCustomImage::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  TPageElementCustomImageProperties& s = ImageSettings();
  if (s.BackgroundFile == oldName) {
    s.BackgroundFile = newName;
    return;
  }
  for (const Ref<IBitmapFXTree>& tree : {s.BackgroundEffects, s.TextEffects, s.ImageEffects})
    RenameTreeFile(tree, oldName, newName);
}

void TPageElementCustomImage::Changed(std::int32_t kind, std::uint8_t flags) {
  if (flags & kLayoutChangeFlags) ClearLayerCache();
  TActionListPageElement::Changed(kind, flags);
}

void TPageElementCustomImage::ReleaseCache() {
  TActionListPageElement::ReleaseCache();
  ClearLayerCache();
  if (cacheName_.empty()) return;
  if (InterfaceFactoryAssigned())
    if (const Ref<IBitmap32Cache> cache = FindService<IBitmap32Cache>()) cache->Invalidate(cacheName_);
  cacheName_.clear();
}

std::string TPageElementCustomImage::TextKey(const std::string& name) const {
  return Format("%s.%s", {ID().ToString(), name});
}

void TPageElementCustomImage::ExportTexts(TStringList& list) {
  // The raw text with its placeholders.
  std::string text;
  {
    const TSettingScope<std::uint8_t> raw(RenderMode, kRenderModePreview);
    text = GetText();
  }
  const std::string line = Format("%s=%s", {TextKey("text"), EscapeLineBreaks(text)});
  if (!IsBlankText(text) && list.IndexOf(line) < 0) list.Add(line);
  const TPageElementCustomImageProperties& s = ImageSettings();
  if (s.UseBackgroundPicture && !s.BackgroundFile.empty())
    list.Add(Format("%s=%s", {TextKey("bgFileName"), s.BackgroundFile}));
}

void TPageElementCustomImage::ImportTexts(TSimpleTranslation& translation) {
  TPageElementCustomImageProperties& s = ImageSettings();
  s.BackgroundFile = translation.Translate(TextKey("bgFileName"), s.BackgroundFile);
  TSimpleTranslation& effects = GetBitmapFXTranslation();
  for (const Ref<IBitmapFXTree>& tree : {s.BackgroundEffects, s.TextEffects, s.ImageEffects})
    TranslateEffectTree(tree, effects);
}

bool TurnedPictureFitsLarger(std::int32_t width, std::int32_t height, const TRect& box) {
  const auto area = [](const TRect& r) { return static_cast<std::int64_t>(r.Width()) * r.Height(); };
  return area(FitRectProportional({0, 0, width, height}, box, true)) <
         area(FitRectProportional({0, 0, height, width}, box, true));
}

void WriteFontSettings(IZirpStream& stream, const TFont& font) {
  WriteFontToZirpStream(stream, TFontRecord{font.Name, font.Size(), font.Color, font.Style});
}

void ReadFontSettings(IZirpStream& stream, TFont& font) {
  std::optional<TFontRecord> record;
  ReadFontFromZirpStream(stream, record);
  if (!record) return;
  font.Name = record->Name;
  font.SetSize(record->Size);
  font.Color = record->Color;
  font.Style = record->Style;
}

namespace {

struct TBitmapFXTranslation {
  std::mutex Lock;
  std::unique_ptr<TSimpleTranslation> Translation;
};

TBitmapFXTranslation& BitmapFXTranslation() {
  static TBitmapFXTranslation translation;
  return translation;
}

}  // namespace

TSimpleTranslation& GetBitmapFXTranslation() {
  TBitmapFXTranslation& shared = BitmapFXTranslation();
  std::lock_guard<std::mutex> guard(shared.Lock);
  if (!shared.Translation) {
    shared.Translation = std::make_unique<TSimpleTranslation>();
    try {
      // The effects' language file in the language folder ("bitmapfx.ENU"); each preset then takes
      // its section from the merged lines.
      shared.Translation->MergeFile(kBitmapFXTranslationDomain, 0, true, true);
    } catch (...) {
      // Without a language file the effects keep their own texts; said once, as the translation is
      // made once.
      ReportCaughtFailure("Die Sprachdatei der Effekte konnte nicht gelesen werden");
    }
  }
  return *shared.Translation;
}

void ReleaseBitmapFXTranslation() {
  TBitmapFXTranslation& shared = BitmapFXTranslation();
  std::lock_guard<std::mutex> guard(shared.Lock);
  shared.Translation.reset();
}

void TranslateEffectTree(const Ref<IBitmapFXTree>& tree, TSimpleTranslation& translation) {
  const Ref<ITree> t = tree ? tree.As<ITree>() : nullptr;
  if (!t) return;
  ForEachTreeItem(
      t,
      [&](const Ref<ITreeItem>& item, void*) {
        if (const Ref<ITranslatableFX> fx = Ref<IInterface>(item).As<ITranslatableFX>()) fx->Translate(translation);
        return 0;
      },
      true, nullptr);
}

}  // namespace ost
