// The custom image element: the base of every page element that draws a bitmap (pictures, texts,
// grids, the calendar grid, page numbers). It composes up to three layers into the page bitmap:
// an image layer (a bitmap the descendant makes, fitted into the element), a text layer (the
// element's text as vector text, inside or beside the element or its image) and a background layer
// (a colour, a picture or nothing), each with its own effect tree and placement matrix.
//
// Settings stream form, after the action list's data: one sub-chunk of inner sub-chunks:
//   1 FitMode; 2 font, text alignment, vertical alignment, takes reference width, outside, side,
//   side width (single, cm), distance (single, cm), colour; 3 background file (string), colour,
//   fill, use picture, keep aspect, covers text, effects on whole; 4 image effects; 5 background
//   effects; 6 text effects (each tree writes itself); 7 TextCase; 8 TextRelativeToImage (7 and 8
//   only in newer files); 9 TextShrinkToFit, written only when set (a reader that knows nothing of it
//   skips it with the outer sub-chunk's end).
//
// The layer cache keeps the composed element (layer 3) between preview draws; nothing is cached
// while the element draws for output.
//
// Threads: an element is read, changed and drawn by one thread at a time; an output render's picture
// decodes on a worker of its own. The bitmap cache it uses takes its own lock, and so does the early
// decode one thread hands over and another takes (HandOverDecodeAhead).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/DisplayText.h"
#include "framework/FileReferencesInt.h"
#include "framework/Plugins.h"
#include "imaging/FontImp.h"
#include "imaging/VectorText.h"
#include "imaging/bitmap/Transforms.h"
#include "imaging/effects/BitmapFXInt.h"
#include "pages/PageElementActionList.h"
#include "persistence/PropertyInt.h"

namespace ost {

// A picture an element could not draw, its placeholder drawn in its place: the file as the element
// asked for it and why (the decoder's message, such as a picture too large for the decode budget of
// the box it is shown in).
struct TUndrawnPicture {
  std::string FileName;
  std::string Reason;
};

// Placement of the image layer's bitmap.
inline constexpr std::uint8_t kImageFitStretch = 0, kImageFitInside = 1, kImageFitFill = 2, kImageFitOwnSize = 3, kImageFitAutomatic = 4;
// Sides of text placed outside its reference rectangle.
inline constexpr std::uint8_t kTextLeft = 0, kTextAbove = 1, kTextRight = 2, kTextBelow = 3;
// Text cases.
inline constexpr std::uint8_t kTextCaseUnchanged = 0, kTextCaseUpper = 1, kTextCaseLower = 2;
// The layer cache's slots; slot 3 holds the composed element.
inline constexpr int kLayerCount = 4, kComposedLayer = 3;
// Text sizes are designed for a screen of this many pixels per inch.
inline constexpr double kScreenPixelsPerInch = 96;
// An element whose rectangle holds more pixels is not drawn: a layer that size takes 256 MB, and
// only damaged bounds ask for more (an 8K page has 33 million pixels).
inline constexpr std::int64_t kMaxElementPixels = std::int64_t{1} << 26;
// The colour of the element's outline in the preview.
inline constexpr TColor32 kPreviewFrameColor = 0x7F000000;

class ILayerCache : public IInterface {
  OST_INTERFACE(IInterface, "{6A2A6313-F1DE-42AA-A11A-AD6DC5292D47}")
  virtual void ClearLayerCache() = 0;
  // Layers 0 to 3; nullptr for other indexes and empty slots.
  virtual Ref<IBitmap32> GetCachedLayer(int index) = 0;
  virtual bool HasCachedLayer(int index) = 0;
  virtual void ClearCachedLayer(int index) = 0;
  virtual void StoreCachedLayer(int index, const Ref<IBitmap32>& bitmap) = 0;
  virtual void SetLayerOffset(const TPoint& offset) = 0;
  virtual TPoint GetLayerOffset() = 0;
};

class IHasContent : public IInterface {
  OST_INTERFACE(IInterface, "{9636FBC6-6EF7-464E-A189-863E918C8489}")
  virtual bool HasContent() = 0;
};

// The class functions of image elements. These elements answer ICaption with their text, so their
// class caption is the static ElementCaption instead of GetCaption.
template <class T>
class TPageElementClassMeta : public TPluginClassInfo {
 public:
  using TPluginClassInfo::TPluginClassInfo;
  std::string GetCaption() const override { return T::ElementCaption(); }
  std::string GetCopyright() const override { return T::GetCopyright(); }
  std::string GetDescription() const override { return T::GetDescription(); }
  TPluginVersion GetVersion() const override { return T::GetVersion(); }
};

class TPageElementCustomImageProperties : public Implements<TActionListPageElementProperties, IUsedFiles> {
  OST_CLASS(TPageElementCustomImageProperties, TActionListPageElementProperties)

 public:
  TPageElementCustomImageProperties();

  // Effects of the background layer, or of the whole element with EffectsOnWhole.
  Ref<IBitmapFXTree> BackgroundEffects;
  bool FillBackground = false;
  // As stored; resolved against the project when drawn.
  std::string BackgroundFile;
  TColor32 BackgroundColor = 0xFF7F7F7F;
  bool UseBackgroundPicture = false;
  // The background picture is fitted and centred instead of stretched.
  bool KeepBackgroundAspect = true;
  // The background spans the image and the text layer, not only the image layer.
  bool BackgroundCoversText = false;
  bool EffectsOnWhole = false;
  Ref<IBitmapFXTree> TextEffects;
  // Name and size in points.
  TFont TextFont;
  TColor32 TextColor = 0xFF000000;
  // The text stands beside, above or below its reference rectangle instead of inside it.
  bool TextOutside = true;
  // The reference rectangle is the image layer's instead of the element's.
  bool TextRelativeToImage = false;
  std::uint8_t TextSide = kTextBelow;
  // Centimetres.
  float TextSideWidth = 5.0f;
  float TextDistance = 0.1f;
  // 0 left, 1 centred, 2 right.
  std::uint8_t TextAlignment = 0;
  // 0 top, 1 middle, 2 bottom.
  std::uint8_t TextVerticalAlignment = 0;
  // Text above or below takes the reference rectangle's width.
  bool TextTakesReferenceWidth = true;
  Ref<IBitmapFXTree> ImageEffects;
  std::uint8_t FitMode = kImageFitInside;
  std::uint8_t TextCase = kTextCaseUnchanged;
  // Text that does not fit on its own lines keeps them (no wrapping at the wrap width) and is drawn
  // smaller until its widest line fits the wrap width and, inside the element, several lines fit
  // the element's height: a title that would otherwise break in two and spill over what lies below
  // it. Text that fits is drawn as without it.
  bool TextShrinkToFit = false;

  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;

  // IUsedFiles: BackgroundFile when set, then the files of the background, text and image effects.
  Ref<IStringList> GetUsedFiles() override;
  // Renames BackgroundFile and the files of the three effect trees.
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
};

class TPageElementCustomImage
    : public Implements<TActionListPageElement, ILayerCache, IHasContent, ICaption, IFileReferences> {
  OST_CLASS(TPageElementCustomImage, TActionListPageElement)

 public:
  template <class T>
  using ClassFunctions = TPageElementClassMeta<T>;
  static std::string ElementCaption() { return {}; }

  TPageElementCustomImage();
  ~TPageElementCustomImage() override;

  TClass GetPropertiesClass() const override { return TPageElementCustomImageProperties::StaticClass(); }
  TPageElementCustomImageProperties& ImageSettings() const {
    return *static_cast<TPageElementCustomImageProperties*>(Properties());
  }

  // Pointer hooks of an interactive view; nothing here.
  virtual void MouseDown(int, int, int, int) {}
  virtual void MouseMove(int, int, int, int) {}
  virtual void MouseUp(int, int, int, int) {}
  // The action of the element's action list for that event; nullptr when none.
  virtual TPageElementAction* GetAction(const std::string& eventName);
  // The element's text; '' here.
  virtual std::string GetText() { return {}; }
  // GetText with its "%" variables resolved, except in the preview.
  virtual std::string GetDisplayText();
  virtual std::string ApplyTextCase(const std::string& text);
  // The background picture; nullptr when it is missing or cannot be read.
  virtual Ref<IBitmap32> LoadImage();
  // The image layer's bitmap for an element of Width x Height pixels; nullptr here (no image layer).
  virtual Ref<IBitmap32> CreateImageBitmap(int width, int height, const TRect& pageRect);
  // What the image layer shows in place of a picture whose effects were refused (they would make a
  // bitmap beyond what the output allows); nullptr here: the layer is left out.
  virtual Ref<IBitmap32> CreatePlaceholderBitmap(int width, int height);
  // Resampler 5 for output, else 2.
  virtual std::uint8_t GetResampleQuality();
  virtual void RenderImageLayer(const TRect& rect, const TRect& pageRect, Ref<IBitmap32>& bitmap,
                                TFloatMatrix& matrix);
  virtual void RenderTextLayer(const TRect& rect, const TRect& imageRect, Ref<IBitmap32>& bitmap,
                               TFloatMatrix& matrix, const TRect& pageRect);
  virtual void RenderBackgroundLayer(const TRect& rect, TFloatMatrix& matrix, Ref<IBitmap32>& bitmap);
  // IHasContent: Render draws nothing without content.
  bool HasContent() override { return true; }
  // ILayerCache
  void ClearLayerCache() override;
  Ref<IBitmap32> GetCachedLayer(int index) override;
  bool HasCachedLayer(int index) override { return static_cast<bool>(GetCachedLayer(index)); }
  void ClearCachedLayer(int index) override;
  // Stores only in the preview render mode.
  void StoreCachedLayer(int index, const Ref<IBitmap32>& bitmap) override;
  void SetLayerOffset(const TPoint& offset) override { layerOffset_ = offset; }
  TPoint GetLayerOffset() override { return layerOffset_; }
  // The used files of the settings.
  virtual Ref<IStringList> GetUsedFiles();
  // BackgroundFile and every effect tree renamed.
  virtual void ReplaceUsedFile(const std::string& oldName, const std::string& newName);
  // ICaption
  std::string GetCaption() override { return GetDisplayText(); }
  // IFileReferences
  std::string GetFileName() override;
  void SetFileName(const std::string& name) override;
  Ref<IStringList> GetFileNames() override;
  // BackgroundFile when it is Old, else the effect trees' files.
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
  Ref<IStringList> GetStoredFileNames() override;
  std::string GetStoredFileName() override;
  void AddFileName(const std::string&) override {}
  std::int32_t GetFileCount() override { return 1; }
  Ref<IStringList> GetAllFileNames() override { return GetFileNames(); }

  // The picture of FileName fitted to Width x Height (0 x 0: as stored), set to blend. Outside
  // output rendering it comes from and goes into the program's bitmap cache; errors give nullptr,
  // and a file that could not be decoded is noted among the undrawn pictures. A picture started by
  // StartDecodeAhead for the same file and size is taken from there.
  Ref<IBitmap32> LoadCachedPicture(const std::string& fileName, int width, int height);
  // The pictures this element could not decode since it was made, in the order met, each once.
  const std::vector<TUndrawnPicture>& UndrawnPictures() const { return undrawn_; }
  // Lets an output render start decoding the picture the element will draw on a page of PageRect
  // before the element's turn comes, on a worker, while the page beneath is drawn; nothing here (no
  // picture of its own). The pixels are those the element would decode itself. True when a decode
  // was started.
  virtual bool DecodeAhead(const TRect&) { return false; }
  // The element's rectangle on a page of PageRect as Render places it; false when Render draws
  // nothing (no content, or more pixels than an element may have).
  bool ElementRect(const TRect& pageRect, TRect& element);

  void Changed(std::int32_t kind, std::uint8_t flags) override;
  void ReleaseCache() override;
  void ExportTexts(TStringList& list) override;
  void ImportTexts(TSimpleTranslation& translation) override;
  bool Render(const Ref<IBitmap32>& target, const TRect& pageRect, TRect& drawnRect) override;
  // Output rendering only: makes now what the next Render on a page of PageRect puts onto the page
  // (the element's layers, drawn without looking at the page), so that a render can make it while a
  // picture further down decodes and still draw the elements in their order. True when made; the
  // next Render draws it (or, for another PageRect, drops it and renders as usual).
  bool PrepareRender(const TRect& pageRect);
  bool HasPreparedRender() const;
  // Whether a decode started by DecodeAhead is still running.
  bool DecodingAhead() const;
  // Gives the decode DecodeAhead started to the process's early decode, which the next output
  // render's element asking for the same file and size takes as its own decode ahead (see
  // StartEarlyPictureDecode); Cancel, the flag the decode was started under, goes with it. An early
  // decode still waiting is cancelled and let go. False when no decode was started.
  bool HandOverDecodeAhead(std::unique_ptr<std::atomic<bool>> cancel);

  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

 protected:
  // The vector text the text layer is drawn with; tests give one with a glyph source of their own.
  virtual std::unique_ptr<TVectorText> CreateVectorText();
  // The factor from the page's pixels at the element's resolution to PageRect's pixels; 1 without a
  // page size in centimetres.
  virtual double GetTextScale(const TRect& pageRect);
  // Applies Tree to Layer as the effect trees of the layers are applied (blend, the element's
  // resampler, its resolution, the output flag); nothing in the no-effects render mode. The bitmaps
  // the tree makes are bounded by the effect budget of OutputPixels (the page's pixels): a tree that
  // passes it is refused, and the answer is False with Layer nullptr.
  bool ApplyLayerEffects(const Ref<IBitmapFXTree>& tree, Ref<IBitmap32>& layer, TFloatMatrix& matrix,
                         std::int64_t outputPixels);
  // The key of an exported text: the element's ID in braces, a point and Name.
  std::string TextKey(const std::string& name) const;
  // Starts decoding FileName fitted to Width x Height on a worker thread for LoadCachedPicture (an
  // output render only; the preview has its bitmap cache). A decode not taken is waited for when the
  // element goes or the next one starts.
  bool StartDecodeAhead(const std::string& fileName, int width, int height);

 private:
  class TUsedFilesFace;
  class TOwnerLink;
  struct TDecodeAhead;
  struct TPreparedRender;
  struct TEarlyDecode;

  // The place of the process's one early decode, handed over by HandOverDecodeAhead.
  static TEarlyDecode& EarlyDecode();
  // Puts Next in that place and answers the decode that was there, under the place's lock.
  static std::unique_ptr<TDecodeAhead> ExchangeEarlyDecode(std::unique_ptr<TDecodeAhead> next);
  // The early decode when it is that of FileName at Width x Height, out of its place; an early decode
  // of another picture or size is cancelled and let go. Nil when there is none.
  static std::unique_ptr<TDecodeAhead> TakeEarlyDecode(const std::string& fileName, int width, int height);
  // Cancels Decode's worker and waits until it has ended.
  static void LetGo(std::unique_ptr<TDecodeAhead> decode);
  friend void DropEarlyPictureDecode();
  friend bool EarlyPictureDecodeWaiting();

  std::unique_ptr<TPreparedRender> Prepare(const TRect& pageRect);

  std::unique_ptr<TDecodeAhead> decodeAhead_;
  std::unique_ptr<TPreparedRender> prepared_;

  std::array<Ref<IBitmap32>, kLayerCount> layers_;
  TPoint layerOffset_{};
  // The name under which the element last put a picture into the bitmap cache.
  std::string cacheName_;
  std::vector<TUndrawnPicture> undrawn_;
  TOwned<TUsedFilesFace> usedFiles_;
  Ref<TOwnerLink> ownerLink_;
};

// Cancels an early decode that no render took (HandOverDecodeAhead) and waits until it has ended;
// nothing when there is none. Any thread.
void DropEarlyPictureDecode();
// Whether an early decode waits to be taken, running or ended. Any thread.
bool EarlyPictureDecodeWaiting();

// Makes Text (laid out without wrapping, Measured its bounds) smaller until its bounds fit Width x
// Height pixels (0: no limit that way); it is never made larger. The bounds it ends with.
std::unique_ptr<TRectList> ShrinkTextToFit(TVectorText& text, std::unique_ptr<TRectList> measured, std::int32_t width,
                                           std::int32_t height);

// Whether a picture of Width x Height, turned by a quarter, fits into Box larger than as it stands.
bool TurnedPictureFitsLarger(std::int32_t width, std::int32_t height, const TRect& box);

// A font in its stored form (the font record of persistence/ZirpStreamWinTypes.h), and back; an
// absent stored font leaves Font as it is.
void WriteFontSettings(IZirpStream& stream, const TFont& font);
void ReadFontSettings(IZirpStream& stream, TFont& font);

// The language file of the effects' preset texts, one section per preset file.
inline constexpr const char* kBitmapFXTranslationDomain = "bitmapfx";
// The translation of the effects' preset texts: the language file of kBitmapFXTranslationDomain in the
// language folder, merged on first use and kept until ReleaseBitmapFXTranslation (the pages' module
// end; nothing may use it then).
TSimpleTranslation& GetBitmapFXTranslation();
void ReleaseBitmapFXTranslation();
// Gives every effect of Tree that translates its texts the translation.
void TranslateEffectTree(const Ref<IBitmapFXTree>& tree, TSimpleTranslation& translation);

}  // namespace ost
