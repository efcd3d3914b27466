/*
 * Stores and restores an image element's settings as nested sub-chunks and manages the element
 * built on them: its files, effect-tree owners, pictures, caches and exported texts. Settings are
 * written in a fixed order of inner chunks, and the loader reads the same order. Newer trailing
 * chunks are read only while the outer chunk has data left. Pictures reach the element through
 * LoadCachedPicture, which takes, in turn, a decode that StartDecodeAhead began on a worker, then
 * the program's bitmap cache outside output, then a fresh decode. One process-wide slot, guarded
 * by its own mutex, lets a finished or running decode be handed from one render to the next. The
 * effect translation is a lazily merged, process-wide object guarded the same way.
 */
#include "pages/PageElementCustomImage.h"

#include <algorithm>
#include <atomic>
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
#include "pages/PageElementCustomImageParts.h"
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

// The properties' constructor calls this once for each of its three effect trees.
Ref<IBitmapFXTree> NewEffectTree() { return GetService<IBitmapFXTree>(); }

// Opens and closes a sub-chunk even when the tree is null or not streamable, so the loader always
// finds a chunk in this slot; Result turns false once any tree fails to save and stays false.
void SaveTree(TZirpStream& stream, const Ref<IBitmapFXTree>& tree, bool& result) {
  TWriteSubChunkScope chunk(stream);
  const Ref<IZirpStreamable> streamable = tree ? tree.As<IZirpStreamable>() : nullptr;
  if (streamable) result = streamable->SaveToZirpStream(stream) && result;
  chunk.Close();
}

// Unlike SaveTree, a null or non-streamable tree fails the whole load; the tree is cleared first
// so items it already held do not stay beside the loaded ones.
bool LoadTree(TZirpStream& stream, const Ref<IBitmapFXTree>& tree) {
  TReadSubChunkScope chunk(stream);
  const Ref<IZirpStreamable> streamable = tree ? tree.As<IZirpStreamable>() : nullptr;
  if (!streamable) return false;
  tree->Clear();
  return streamable->LoadFromZirpStream(stream);
}

// List must not be null; a tree without IUsedFiles, or one answering a null list, adds nothing.
void AddTreeFiles(const Ref<IBitmapFXTree>& tree, const Ref<IStringList>& list) {
  const Ref<IUsedFiles> used = tree ? tree.As<IUsedFiles>() : nullptr;
  if (!used) return;
  if (const Ref<IStringList> files = used->GetUsedFiles()) list->AddStrings(files);
}

void RenameTreeFile(const Ref<IBitmapFXTree>& tree, const std::string& oldName, const std::string& newName) {
  if (const Ref<IUsedFiles> used = tree ? tree.As<IUsedFiles>() : nullptr) used->ReplaceFileName(oldName, newName);
}

// Nothing but blanks and control characters.
bool IsBlankText(const std::string& text) {
  // Casting to unsigned char keeps bytes of 128 and above from turning negative and counting as
  // blank; an empty string counts as blank, since all_of holds on no characters.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}


}  // namespace

// ---- TPageElementCustomImageProperties

TPageElementCustomImageProperties::TPageElementCustomImageProperties()
    : BackgroundEffects(NewEffectTree()), TextEffects(NewEffectTree()), ImageEffects(NewEffectTree()) {
  // These defaults stay only until a load finds a stored font; ReadFontSettings keeps them when
  // none is stored.
  TextFont.Name = "Tahoma";
  TextFont.SetSize(12);
}

// Base class data comes first, then one outer sub-chunk holding the inner ones; LoadFromZirpStream
// reads them in exactly this order, so moving any write breaks files already stored.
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
      // The five flags are read back in this same order; changing the order of either list alone
      // shifts every flag after it.
      for (bool b : {FillBackground, UseBackgroundPicture, KeepBackgroundAspect, BackgroundCoversText, EffectsOnWhole})
        stream.WriteBoolean(b);
      chunk.Close();
    }
    // Trees go image, background, text, an order unlike the fields' declarations; LoadTree calls
    // follow it.
    SaveTree(stream, ImageEffects, result);
    SaveTree(stream, BackgroundEffects, result);
    SaveTree(stream, TextEffects, result);
    // TextCase and TextRelativeToImage each get a sub-chunk of their own, so the loader can stop
    // before either when the outer chunk has ended.
    for (std::uint8_t b : {TextCase, static_cast<std::uint8_t>(TextRelativeToImage)}) {
      TWriteSubChunkScope chunk(stream);
      stream.WriteByte(b);
      chunk.Close();
    }
    // Written only when true; a file without this chunk loads as false.
    if (TextShrinkToFit) {
      TWriteSubChunkScope chunk(stream);
      stream.WriteBoolean(TextShrinkToFit);
      chunk.Close();
    }
    outer.Close();
    return result;
  } catch (...) {
    // The template's saver names the file and takes the reason from its file stream, where a write
    // that fell short is recorded; the exception only repeats it.
    return false;
  }
}

// Base class data is read first; any exception in the reads below ends in false with the fields
// read so far kept.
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
    // A tree that fails to load ends the load with false, leaving the settings partly read.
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
    // Reset before the check because it is saved only when true: a missing chunk means false, not
    // the previous value.
    TextShrinkToFit = false;
    if (!stream.EndOfSubChunk()) {
      TReadSubChunkScope chunk(stream);
      TextShrinkToFit = stream.ReadBoolean();
    }
    return true;
  } catch (...) {
    // The element list turns a failed element into its problem "element data not read" naming the
    // element's class; the stream fault behind it names nothing more the user could act on.
    return false;
  }
}

// Order is background file, then the background, text and image trees' files; duplicates are not
// removed.
Ref<IStringList> TPageElementCustomImageProperties::GetUsedFiles() {
  Ref<IStringList> list(Make<TInterfacedStringList>());
  if (!BackgroundFile.empty()) list->Add(BackgroundFile);
  for (const Ref<IBitmapFXTree>& tree : {BackgroundEffects, TextEffects, ImageEffects}) AddTreeFiles(tree, list);
  return list;
}

// Renames every match, the background file and all three trees, unlike the element's
// ReplaceFileName, which stops at a matching background file.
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
  // The element is held raw; AfterConstruction creates the face and keeps it in usedFiles_.
  explicit TUsedFilesFace(TPageElementCustomImage* element)
      : Implements<TAggregatedObject, IUsedFiles>(element->ObjectInterface()), element_(element) {}
  Ref<IStringList> GetUsedFiles() override { return element_->GetUsedFiles(); }
  // Goes through ReplaceUsedFile, so the background file and every tree are renamed.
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
  // The pointer is not counted, which is what keeps the link from holding the element alive.
  explicit TOwnerLink(IInterface* element) : element_(element) {}
  // Every interface but IInterface is forwarded to the element while attached; IInterface stays
  // the link's own, so counting through it lands on the link.
  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override {
    if (element_ && iid != IInterface::IID) return element_->QueryInterface(iid, obj);
    return TInterfacedObject::QueryInterface(iid, obj);
  }
  // After this, queries answer only the link's own interfaces, so a tree that outlives the element
  // reaches nothing through it.
  void Detach() { element_ = nullptr; }

 private:
  IInterface* element_;
};

// ---- TPageElementCustomImage


TPageElementCustomImage::TPageElementCustomImage() = default;

TPageElementCustomImage::~TPageElementCustomImage() = default;

// The base runs first because ImageSettings reads Properties(); the link must exist before the
// trees are given it as their owner.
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

// Owners are cleared and the link detached before the base tears down, so no tree reaches the
// element while it goes.
void TPageElementCustomImage::BeforeDestruction() {
  const TPageElementCustomImageProperties& s = ImageSettings();
  for (const Ref<IBitmapFXTree>& tree : {s.BackgroundEffects, s.TextEffects, s.ImageEffects})
    TrySetOwner(Ref<IInterface>(tree), nullptr);
  if (ownerLink_) ownerLink_->Detach();
  TActionListPageElement::BeforeDestruction();
}

// IUsedFiles is answered by the face, whose rename differs from IFileReferences' ReplaceFileName;
// a null Obj, or a query before AfterConstruction makes the face, goes to the base like any other.
HRESULT TPageElementCustomImage::QueryInterface(const TGUID& iid, void** obj) noexcept {
  if (obj && iid == IUsedFiles::IID && usedFiles_)
    return static_cast<IUsedFiles*>(usedFiles_.get())->QueryInterface(iid, obj);
  return Implements::QueryInterface(iid, obj);
}

TPageElementAction* TPageElementCustomImage::GetAction(const std::string& eventName) {
  return ActionSettings().Actions().GetAction(eventName);
}

// An empty text, and any text in the preview, comes back unresolved.
std::string TPageElementCustomImage::GetDisplayText() {
  std::string text = GetText();
  if (text.empty() || RenderMode == kRenderModePreview) return text;
  std::string resolved;
  ResolveVariables(text, nullptr, resolved);
  return resolved;
}

// Any other TextCase byte, including kTextCaseUnchanged or an unknown stored value, leaves the
// text as it is.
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
    // A name beginning with '|' is not checked on disk; every other name must exist as a file.
    if (name.empty() || (name[0] != '|' && !IsExistingFile(name))) return nullptr;
    // Size 0 x 0 asks for the picture as stored; this call takes a matching decode ahead, the
    // cache, or a fresh decode.
    if (Ref<IBitmap32> bitmap = LoadCachedPicture(name, 0, 0)) return bitmap;
    // When LoadCachedPicture gives nothing, the file is loaded directly once more, and an empty
    // result counts as no picture.
    Ref<IBitmap32> bitmap = NewBitmap32();
    bitmap->LoadFromFile(name);
    return bitmap->Empty() ? nullptr : bitmap;
  } catch (...) {
    // Drawn without its picture; the log says which picture and why.
    ReportCaughtFailure("Das Bild eines Seitenelements konnte nicht geladen werden");
    return nullptr;
  }
}

Ref<IBitmap32> TPageElementCustomImage::CreateImageBitmap(int, int, const TRect&) { return nullptr; }

std::uint8_t TPageElementCustomImage::GetResampleQuality() {
  // Output takes Lanczos; preview and every other mode take linear.
  return RenderMode == kRenderModeOutput ? kResamplerLanczos : kResamplerLinear;
}

// ---- the early decode

// One decode at a time: the program's start hands over the decode of today's picture before the page
// exists, and the first output render whose element asks for that picture at that size takes it.
struct TPageElementCustomImage::TEarlyDecode {
  // Every read and exchange of Decode takes this lock.
  std::mutex Lock;
  // At most one decode waits here; null when none.
  std::unique_ptr<TDecodeAhead> Decode;
};

TPageElementCustomImage::TEarlyDecode& TPageElementCustomImage::EarlyDecode() {
  // A function-local static, so one slot per process, made on first use.
  static TEarlyDecode early;
  return early;
}

// The previous decode is returned rather than destroyed under the lock, so waiting for its worker
// in LetGo never holds the slot locked.
std::unique_ptr<TPageElementCustomImage::TDecodeAhead> TPageElementCustomImage::ExchangeEarlyDecode(
    std::unique_ptr<TDecodeAhead> next) {
  TEarlyDecode& early = EarlyDecode();
  const std::lock_guard<std::mutex> guard(early.Lock);
  return std::exchange(early.Decode, std::move(next));
}

// A decode without OwnCancel is not stopped here; only the render's cancel flag captured at its
// start can end it before its decode finishes.
void TPageElementCustomImage::LetGo(std::unique_ptr<TDecodeAhead> decode) {
  if (!decode) return;
  if (decode->OwnCancel) decode->OwnCancel->store(true);
  // The future's end waits for the worker, which stops at the cancel inside the decode.
  decode.reset();
}

// The slot is emptied whatever it held: for example, an early decode at 800 x 600 is cancelled
// when the render asks for 800 x 601.
std::unique_ptr<TPageElementCustomImage::TDecodeAhead> TPageElementCustomImage::TakeEarlyDecode(
    const std::string& fileName, int width, int height) {
  std::unique_ptr<TDecodeAhead> early = ExchangeEarlyDecode(nullptr);
  if (early && early->FileName == fileName && early->Width == width && early->Height == height) return early;
  // Another picture or size than the render draws: nobody will ask for it any more.
  LetGo(std::move(early));
  return nullptr;
}

bool TPageElementCustomImage::HandOverDecodeAhead(std::unique_ptr<std::atomic<bool>> cancel) {
  if (!decodeAhead_) return false;
  // A decode taken from an earlier hand-over keeps the flag its worker looks at.
  if (!decodeAhead_->OwnCancel) decodeAhead_->OwnCancel = std::move(cancel);
  // The decode is moved into the slot and whatever waited there before is cancelled and waited
  // for; decodeAhead_ is null afterwards.
  LetGo(ExchangeEarlyDecode(std::move(decodeAhead_)));
  return true;
}

// The slot is emptied under its lock and the old decode let go after the lock is released.
void DropEarlyPictureDecode() { TPageElementCustomImage::LetGo(TPageElementCustomImage::ExchangeEarlyDecode(nullptr)); }

bool EarlyPictureDecodeWaiting() {
  TPageElementCustomImage::TEarlyDecode& early = TPageElementCustomImage::EarlyDecode();
  const std::lock_guard<std::mutex> guard(early.Lock);
  return static_cast<bool>(early.Decode);
}

bool TPageElementCustomImage::StartDecodeAhead(const std::string& fileName, int width, int height) {
  // Resetting waits for the worker of any earlier decode not taken, since its future ends with it.
  decodeAhead_.reset();
  if (RenderMode != kRenderModeOutput) return false;
  // The start's decode of this very picture runs already (or has ended): it is this render's now.
  if ((decodeAhead_ = TakeEarlyDecode(fileName, width, height))) return true;
  // The worker writes through Into and Error, both inside this heap object, whose address survives
  // the move into decodeAhead_.
  auto ahead = std::make_unique<TDecodeAhead>();
  ahead->FileName = fileName;
  ahead->Width = width;
  ahead->Height = height;
  ahead->Bitmap = NewBitmap32();
  TBitmap32* into = GetTBitmap32(ahead->Bitmap);
  // Without a TBitmap32 behind the new bitmap no decode starts and the element decodes in its own
  // turn.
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
  // A zero width or height becomes one pixel, except at INT32_MAX where adding one would overflow.
  element = NormalizeRectCorners(MapBounds(pageRect));
  if (element.Right == element.Left && element.Left < INT32_MAX) element.Right = element.Left + 1;
  if (element.Bottom == element.Top && element.Top < INT32_MAX) element.Bottom = element.Top + 1;
  const std::int64_t width = static_cast<std::int64_t>(element.Right) - element.Left;
  const std::int64_t height = static_cast<std::int64_t>(element.Bottom) - element.Top;
  // Sizes are in 64 bits so the product cannot overflow; 8192 x 8192 is exactly 2^26 and passes,
  // 10000 x 7000 is 70,000,000 and fails.
  return !(width > kMaxElementPixels || height > kMaxElementPixels || width * height > kMaxElementPixels);
}

Ref<IBitmap32> TPageElementCustomImage::LoadCachedPicture(const std::string& fileName, int width, int height) {
  const bool output = RenderMode == kRenderModeOutput;
  // Moving decodeAhead_ out means any call consumes the decode ahead, matching or not.
  if (const std::unique_ptr<TDecodeAhead> ahead = std::move(decodeAhead_)) {
    bool decoded = false;
    try {
      // get() waits for the worker and rethrows what it threw.
      decoded = ahead->Done.get();
    } catch (...) {
      decoded = false;  // the worker's failure: the picture is decoded below, where a failure reports itself
    }
    // Taken only for the very picture asked for; anything else, and a decode that failed on the
    // worker, is decoded below as before.
    if (decoded && output && ahead->FileName == fileName && ahead->Width == width && ahead->Height == height) {
      ahead->Bitmap->SetDrawMode(dmBlend);
      return ahead->Bitmap;
    }
  }
  // The cache is used only outside output and once the interface factory is assigned.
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
    // Cached marks a bitmap that came from the cache, so it is not added again below.
    cached = static_cast<bool>(bitmap);
  }
  if (!bitmap) {
    // Decoded straight into the bitmap the element keeps, not into one that is copied afterwards.
    Ref<IBitmap32> fresh = NewBitmap32();
    std::string error;
    // A failed decode is noted once per file name, keeping the first reason met.
    if (TBitmap32* decoded = GetTBitmap32(fresh); decoded && LoadPictureFile(fileName, nullptr, width, height, *decoded, error)) {
      bitmap = fresh;
    } else if (std::none_of(undrawn_.begin(), undrawn_.end(),
                            [&](const TUndrawnPicture& p) { return p.FileName == fileName; })) {
      undrawn_.push_back({fileName, error});
    }
  }
  if (!bitmap) return nullptr;
  bitmap->SetDrawMode(dmBlend);
  // The element keeps one cache entry at a time: the previous name is invalidated before the new
  // one is added.
  if (cache && !cached) {
    if (!cacheName_.empty()) cache->Invalidate(cacheName_);
    cacheName_ = fileName;
    // A sized entry only when both sides are given; 0 x 600, for example, is stored as an
    // instance.
    if (width != 0 && height != 0)
      cache->AddBitmapSized(bitmap, fileName, width, height, false);
    else
      cache->AddBitmapInstance(bitmap, fileName);
  }
  return bitmap;
}

Ref<IBitmap32> TPageElementCustomImage::CreatePlaceholderBitmap(int, int) { return nullptr; }

Ref<IStringList> TPageElementCustomImage::GetUsedFiles() { return ImageSettings().GetUsedFiles(); }

void TPageElementCustomImage::ReplaceUsedFile(const std::string& oldName, const std::string& newName) {
  ImageSettings().ReplaceFileName(oldName, newName);
}

std::string TPageElementCustomImage::GetStoredFileName() { return ImageSettings().BackgroundFile; }

std::string TPageElementCustomImage::GetFileName() { return ResolveFileName(GetStoredFileName()); }

void TPageElementCustomImage::SetFileName(const std::string& name) { ImageSettings().BackgroundFile = name; }

// The first entry is the resolved background file even when it is empty; as GetUsedFiles also
// starts with a set BackgroundFile, that name then appears twice.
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

// A match on the background file returns at once; the trees are renamed only when it does not
// match.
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
  // The layer cache is cleared before the base handles the change.
  if (flags & kLayoutChangeFlags) ClearLayerCache();
  TActionListPageElement::Changed(kind, flags);
}

void TPageElementCustomImage::ReleaseCache() {
  TActionListPageElement::ReleaseCache();
  ClearLayerCache();
  // The cache entry is invalidated only when the service lookup is available, but the name is
  // forgotten either way.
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
    // The preview mode lasts only for this block, so GetText answers its raw form.
    const TSettingScope<std::uint8_t> raw(RenderMode, kRenderModePreview);
    text = GetText();
  }
  const std::string line = Format("%s=%s", {TextKey("text"), EscapeLineBreaks(text)});
  // Blank texts and a line already in the list are skipped; the background file line below is
  // added without that check.
  if (!IsBlankText(text) && list.IndexOf(line) < 0) list.Add(line);
  const TPageElementCustomImageProperties& s = ImageSettings();
  if (s.UseBackgroundPicture && !s.BackgroundFile.empty())
    list.Add(Format("%s=%s", {TextKey("bgFileName"), s.BackgroundFile}));
}

void TPageElementCustomImage::ImportTexts(TSimpleTranslation& translation) {
  TPageElementCustomImageProperties& s = ImageSettings();
  // Only the background file and the effect trees are translated here.
  s.BackgroundFile = translation.Translate(TextKey("bgFileName"), s.BackgroundFile);
  TSimpleTranslation& effects = GetBitmapFXTranslation();
  for (const Ref<IBitmapFXTree>& tree : {s.BackgroundEffects, s.TextEffects, s.ImageEffects})
    TranslateEffectTree(tree, effects);
}

bool TurnedPictureFitsLarger(std::int32_t width, std::int32_t height, const TRect& box) {
  // Areas are 64-bit so large rectangles do not overflow; equal areas answer false and keep the
  // picture as it stands.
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

// Creation happens under the lock, so two first callers merge the file once; the reference
// returned stays valid until ReleaseBitmapFXTranslation.
TSimpleTranslation& GetBitmapFXTranslation() {
  TBitmapFXTranslation& shared = BitmapFXTranslation();
  std::lock_guard<std::mutex> guard(shared.Lock);
  if (!shared.Translation) {
    shared.Translation = std::make_unique<TSimpleTranslation>();
    // A failed merge leaves the empty translation in place, so later calls neither retry nor
    // report again.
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
  // The next GetBitmapFXTranslation makes and merges a new translation.
  shared.Translation.reset();
}

void TranslateEffectTree(const Ref<IBitmapFXTree>& tree, TSimpleTranslation& translation) {
  const Ref<ITree> t = tree ? tree.As<ITree>() : nullptr;
  if (!t) return;
  // Items that do not answer ITranslatableFX are passed over; the callback answers 0 for every
  // item.
  ForEachTreeItem(
      t,
      [&](const Ref<ITreeItem>& item, void*) {
        if (const Ref<ITranslatableFX> fx = Ref<IInterface>(item).As<ITranslatableFX>()) fx->Translate(translation);
        return 0;
      },
      true, nullptr);
}

}  // namespace ost
