/*
 * Decodes picture files for slide show objects and places, scales, blends and paints the resulting
 * bitmaps. Each decode runs in DecodePicture under one of the process-wide decode slots, unless
 * the calling thread has routed requests to an IPictureDecodeSource through
 * TPictureDecodeSourceScope. TBaseBitmapSlideShowObject keeps the decoded bitmap_ and a position
 * track whose first key gives the start rect. It also keeps fit, alignment, prescale, blend and
 * orientation settings, which it streams and copies. LoadPicture fills bitmap_, the scale init
 * step resizes it for the output, and PlayFrame and PaintAtTime draw it where CalcBitmapDestRect
 * places it.
 */
#include "slideshow/BaseBitmapSlideShowObject.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <limits>
#include <mutex>

#include "editing/BaseMultiPropEditorSrcListImp.h"
#include "framework/FileReferencesInt.h"
#include "framework/FileTools.h"
#include "imaging/bitmap/Blend.h"
#include "imaging/bitmap/Resamplers.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/RectTools.h"
#include "persistence/FileAccessTools.h"
#include "persistence/PluginStreaming.h"
#include "platform/codecs/PictureFormats.h"
#include "platform/StringUtils.h"
#include "slideshow/BaseBitmapSlideShowObjectPropertiesImp.h"
#include "slideshow/BaseExtBitmapSlideShowObject.h"
#include "slideshow/BitmapPreviewEditor.h"
#include "platform/codecs/DecodeBudget.h"
#include "slideshow/Benchmark.h"
#include "slideshow/EncodedFileName.h"
#include "slideshow/SlideShowInt.h"
#include "slideshow/SlideShowPropertiesInt.h"

namespace ost {

namespace {

// The bitmap the decoder writes into, asking for a smaller decode when the picture is shown small.
class TScaledBitmapTarget : public TReducingPictureTarget {
 public:
  // Width and height are the size the picture is shown at; fit and reduce are passed on as
  // FitsInsideDesired and AcceptsReducedDecode, and decodes in eighths are always accepted.
  TScaledBitmapTarget(TBitmap32& bitmap, int width, int height, bool fit, bool reduce)
      : inner_(bitmap), width_(width), height_(height), fit_(fit), reduce_(reduce) {}
  TColor32* Allocate(int width, int height) override { return inner_.Allocate(width, height); }
  int DesiredWidth() const override { return width_; }
  int DesiredHeight() const override { return height_; }
  bool AcceptsEighths() const override { return true; }
  bool FitsInsideDesired() const override { return fit_; }
  bool AcceptsReducedDecode() const override { return reduce_; }

 private:
  TBitmap32PictureTarget inner_;
  int width_, height_;
  bool fit_, reduce_;
};

// The picture's bytes as the decoder asks for them (a stream of known size, a file's or a package
// entry's: the JPEG decoder reads it through a small buffer, the others read it whole at once), or
// in one buffer when the stream cannot say its size. Stream must outlive the source.
TPictureSource StreamFrom(TStream& stream) {
  // Reading starts at the stream's beginning, whatever position the stream had.
  stream.SetPosition(0);
  const std::int64_t size = stream.GetSize();
  TPictureSource::TReader read = [&stream](void* buffer, std::size_t capacity) -> std::size_t {
    // Read takes an int32 count, so larger requests are capped at its maximum, and a negative
    // result from Read is reported as zero bytes.
    const auto count = static_cast<std::int32_t>(
        std::min<std::size_t>(capacity, static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
    return static_cast<std::size_t>(std::max(stream.Read(buffer, count), 0));
  };
  // Only a known positive size allows a streamed source; a size of zero or less falls back to
  // reading everything through the reader.
  if (size > 0) return TPictureSource::Streamed(std::move(read), static_cast<std::uint64_t>(size));
  return TPictureSource::FromReader(read);
}

}  // namespace

// Maps an alignment code to an index into AlignRectInside's offset tables, where 0 keeps the left
// edge, 1 centres and 2 puts the rect at the right edge: codes 0, 5 and 6 centre, 2, 4 and 8 align
// right, and all others align left.
int HorizontalAlignmentSide(std::uint8_t alignment) {
  switch (alignment) {
    case 0: case 5: case 6: return 1;
    case 2: case 4: case 8: return 2;
    default: return 0;
  }
}

// Same mapping for rows: codes 0, 7 and 8 centre vertically, 3, 4 and 6 align to the bottom, and
// all others align to the top.
int VerticalAlignmentSide(std::uint8_t alignment) {
  switch (alignment) {
    case 0: case 7: case 8: return 1;
    case 3: case 4: case 6: return 2;
    default: return 0;
  }
}

// Keeps dest's size and moves it into target. Example: a dest 100 wide in a target at Left 10 that
// is 301 wide gives offsets 0, 100 and 201, so a centred rect starts at 110; a dest wider than the
// target gets negative offsets and sticks out on both sides.
TRect AlignRectInside(const TRect& dest, const TRect& target, std::uint8_t alignment) {
  const std::int32_t w = RectWidth(dest), h = RectHeight(dest);
  // Centring divides the free space truncating toward zero.
  const std::int32_t offsetX[] = {0, (RectWidth(target) - w) / 2, RectWidth(target) - w};
  const std::int32_t offsetY[] = {0, (RectHeight(target) - h) / 2, RectHeight(target) - h};
  const std::int32_t left = target.Left + offsetX[HorizontalAlignmentSide(alignment)];
  const std::int32_t top = target.Top + offsetY[VerticalAlignmentSide(alignment)];
  return TRect{left, top, left + w, top + h};
}

// normRect is relative to area; the result is the bitmap's rect in area's pixels, sized by the fit
// settings and then aligned inside the target.
TRect CalcBitmapDestRect(std::int32_t width, std::int32_t height, const TDoubleRect& normRect, const TRect& area,
                         std::uint8_t alignment, bool scaleToArea, std::uint8_t fitMode) {
  const TRect target = RelativeToAbsoluteRect(normRect, area);
  TRect dest;
  // Without scaling, the bitmap keeps its own pixel size.
  if (!scaleToArea) {
    dest = TRect{0, 0, width, height};
  } else if (fitMode >= kFitFill) {
    // kFitFill and any larger mode take the whole target; for kFitFill, ScaleBitmap then crops the
    // source to the target's proportions.
    dest = target;
  } else {
    // Zero sizes count as one so the proportional fit gets a non-empty rect, and the result is at
    // least one pixel each way.
    dest = FitRectProportional(TRect{0, 0, std::max(width, 1), std::max(height, 1)}, target, false);
    dest.Right = std::max(dest.Right, dest.Left + 1);
    dest.Bottom = std::max(dest.Bottom, dest.Top + 1);
  }
  return AlignRectInside(dest, target, alignment);
}

// Any other text, an empty one included, means index 0, no turn.
std::int32_t OrientationIndexOfText(const std::string& text) {
  if (text == "Clockwise 90°") return 1;
  if (text == "Rotated 180°") return 2;
  if (text == "CounterClockwise 90°") return 3;
  return 0;
}

// Quarter turns from the stored orientation to the current one, always 0 to 3. Example:
// orientation 1 with stored 3 gives (1 + 1) % 4 = 2; the outer + 4 and % 4 bring a negative
// remainder into range, so orientation -3 with stored 2 gives -1 and then 3.
std::int32_t OrientationCorrection(std::int32_t orientation, std::int32_t storedOrientation) {
  return ((orientation + (4 - storedOrientation % 4)) % 4 + 4) % 4;
}

// Index 1 turns clockwise: "Clockwise 90°" is the reader's text for the EXIF orientation 6, whose
// stored rows run down the visual right-hand side (the EXIF standard), so a quarter turn clockwise
// makes the picture upright; a turn the other way would show it upside down. Likewise 3
// ("CounterClockwise 90°", orientation 8) turns counter-clockwise.
void ApplyOrientation(TBitmap32& bitmap, std::int32_t index) {
  switch (index) {
    case 1: bitmap.Rotate90(); break;
    case 2: bitmap.Rotate180(); break;
    case 3: bitmap.Rotate270(); break;
    // Indices outside 1 to 3 leave the bitmap unturned.
    default: break;
  }
}

namespace {

// The decode slots: the first (the decode lock) and those that open scopes keep open beside it. A
// decode waits for any of them to come free.
struct TDecodeSlots {
  // Guards every field below; Freed is notified whenever a slot is given back or a scope opens.
  std::mutex Lock;
  std::condition_variable Freed;
  bool FirstHeld = false;
  // Slots held beside the first.
  int ExtraHeld = 0;
  // The open scopes by the number of slots each opens beside the first.
  std::array<int, kMaxPictureDecodeSlots> Open{};
  // The extras allowed are the largest number any open scope asks for, not their sum: scopes of 2
  // and 3 slots allow 2 extras, so 3 decodes run at once.
  int ExtraCount() const {
    for (int extra = kMaxPictureDecodeSlots - 1; extra > 0; --extra)
      if (Open[extra] > 0) return extra;
    return 0;
  }
};
TDecodeSlots& DecodeSlots() {
  // A function-local static, so the slots are built on first use from whichever thread comes
  // first.
  static TDecodeSlots slots;
  return slots;
}

// Holds a decode slot for its life: the first when it is free, else one beside it.
class TDecodeSlot {
 public:
  TDecodeSlot() {
    TDecodeSlots& slots = DecodeSlots();
    std::unique_lock<std::mutex> guard(slots.Lock);
    // Waits until the first slot is free or fewer extras are held than the open scopes allow;
    // after a scope closes, extras already held run on, and new decodes wait until ExtraHeld drops
    // below the new count.
    slots.Freed.wait(guard, [&] { return !slots.FirstHeld || slots.ExtraHeld < slots.ExtraCount(); });
    if (!slots.FirstHeld) {
      slots.FirstHeld = true;
    } else {
      ++slots.ExtraHeld;
      extra_ = true;
    }
  }
  ~TDecodeSlot() {
    TDecodeSlots& slots = DecodeSlots();
    {
      const std::lock_guard<std::mutex> guard(slots.Lock);
      if (extra_)
        --slots.ExtraHeld;
      else
        slots.FirstHeld = false;
    }
    // Notified after the lock is released, and all waiters are woken, because either a first-slot
    // or an extra-slot waiter may now proceed.
    slots.Freed.notify_all();
  }
  TDecodeSlot(const TDecodeSlot&) = delete;
  TDecodeSlot& operator=(const TDecodeSlot&) = delete;

 private:
  bool extra_ = false;
};

}  // namespace

// lock, try_lock and unlock make the load lock usable with the standard lock guards; they take
// only the first slot, so decodes holding extra slots go on while it is held.
void TPictureLoadLock::lock() {
  TDecodeSlots& slots = DecodeSlots();
  std::unique_lock<std::mutex> guard(slots.Lock);
  slots.Freed.wait(guard, [&] { return !slots.FirstHeld; });
  slots.FirstHeld = true;
}

bool TPictureLoadLock::try_lock() {
  TDecodeSlots& slots = DecodeSlots();
  const std::lock_guard<std::mutex> guard(slots.Lock);
  if (slots.FirstHeld) return false;
  slots.FirstHeld = true;
  return true;
}

void TPictureLoadLock::unlock() {
  TDecodeSlots& slots = DecodeSlots();
  {
    const std::lock_guard<std::mutex> guard(slots.Lock);
    slots.FirstHeld = false;
  }
  slots.Freed.notify_all();
}

TPictureLoadLock& PictureLoadLock() {
  static TPictureLoadLock lock;
  return lock;
}

// A request for n slots opens n - 1 extras beside the first, with n clamped to 1 to
// kMaxPictureDecodeSlots; a scope of 1 slot counts in Open[0], which ExtraCount never reads.
TPictureDecodeSlotsScope::TPictureDecodeSlotsScope(int slots)
    : extra_(std::clamp(slots, 1, kMaxPictureDecodeSlots) - 1) {
  TDecodeSlots& open = DecodeSlots();
  {
    const std::lock_guard<std::mutex> guard(open.Lock);
    ++open.Open[extra_];
  }
  // Waiters are woken because the number of allowed extras may have grown.
  open.Freed.notify_all();
}

TPictureDecodeSlotsScope::~TPictureDecodeSlotsScope() {
  TDecodeSlots& open = DecodeSlots();
  const std::lock_guard<std::mutex> guard(open.Lock);
  --open.Open[extra_];
}

namespace {

// The decode source of the calling thread, while a scope is open.
thread_local IPictureDecodeSource* tDecodeSource = nullptr;

// LoadPictureFile; with ReduceLarge a picture stored beyond the decode budget of the desired size is
// decoded at a fraction of its size where its decoder can do that (PNG) instead of being refused.
bool LoadPictureFileReducing(const std::string& fileName, const Ref<IInterface>& pathSource,
                             std::int32_t desiredWidth, std::int32_t desiredHeight, TBitmap32& bitmap,
                             std::string& error, bool fitInside, bool reduceLarge) {
  TPictureDecodeRequest request;
  request.FileName = fileName;
  request.DesiredWidth = std::max(desiredWidth, 0);
  request.DesiredHeight = std::max(desiredHeight, 0);
  request.FitInside = fitInside;
  request.ReduceLarge = reduceLarge;
  // Search paths come from pathSource; a failure there is reported like a failed decode, with an
  // empty bitmap and the exception's text.
  try {
    TFileAccessOptionsV1 options;
    FillOptionsSearchPaths(pathSource, &options);
    request.SearchPaths = std::move(options.SearchPaths);
  } catch (const std::exception& e) {
    bitmap.SetSize(0, 0);
    error = e.what();
    return false;
  }
  // With a decode source set for this thread, the request goes only to that source and is never
  // decoded here.
  if (IPictureDecodeSource* source = tDecodeSource) {
    bitmap.SetSize(0, 0);
    error.clear();
    switch (source->Decode(request, bitmap, error)) {
      // A Decoded answer with an empty bitmap still counts as a failure.
      case IPictureDecodeSource::TAnswer::Decoded: return !bitmap.Empty();
      case IPictureDecodeSource::TAnswer::Failed: break;
      // Pending reports failure with an empty error, so the caller gets no error text while the
      // picture is still on its way.
      case IPictureDecodeSource::TAnswer::Pending: error.clear(); break;
    }
    bitmap.SetSize(0, 0);
    return false;
  }
  return DecodePicture(request, bitmap, error);
}

}  // namespace

// Scopes nest per thread: each remembers the source it replaced and restores it when destroyed.
TPictureDecodeSourceScope::TPictureDecodeSourceScope(IPictureDecodeSource* source) : previous_(tDecodeSource) {
  tDecodeSource = source;
}

TPictureDecodeSourceScope::~TPictureDecodeSourceScope() { tDecodeSource = previous_; }

bool DecodePicture(const TPictureDecodeRequest& request, TBitmap32& bitmap, std::string& error) {
  const std::string& fileName = request.FileName;
  // The slot is held across opening and decoding and is given back when the function returns, on
  // failure too.
  const TDecodeSlot slot;
  try {
    TFileAccessOptionsV1 options;
    options.SearchPaths = request.SearchPaths;
    TOwned<TStream> stream = GetFileAccessExtended()->OpenStreamEx(fileName, &options);
    if (!stream) throw Exception(Format("Datei \"%s\" nicht gefunden.", {fileName}));
    // The extension comes from the file access layer when its options struct is large enough to
    // carry FileExt, otherwise from the file name.
    std::string ext = options.Size >= kFileAccessOptionsV1Size ? std::string(options.FileExt) : std::string();
    if (ext.empty()) ext = ExtractNameExt(fileName);
    const TPictureSource source = StreamFrom(*stream);
    TScaledBitmapTarget target(bitmap, request.DesiredWidth, request.DesiredHeight, request.FitInside,
                               request.ReduceLarge);
    LoadGraphicByExtension(source, ext, target);
    // A decoder that wrote no pixels counts as a failure.
    if (bitmap.Empty()) throw Exception(Format("Datei \"%s\" enthält kein Bild.", {fileName}));
    error.clear();
    return true;
  } catch (const std::exception& e) {
    // On any failure the bitmap is left empty and error holds the exception's text; on success
    // error was cleared above.
    bitmap.SetSize(0, 0);
    error = e.what();
    return false;
  }
}

bool LoadPictureFile(const std::string& fileName, const Ref<IInterface>& pathSource, std::int32_t desiredWidth,
                     std::int32_t desiredHeight, TBitmap32& bitmap, std::string& error, bool fitInside) {
  // Plain loads never ask for a reduced decode.
  return LoadPictureFileReducing(fileName, pathSource, desiredWidth, desiredHeight, bitmap, error, fitInside, false);
}

// Centre 0.5, 0.5 and size 1 x 1 make a key that covers the whole area.
void AddWholeRectKey(TPositionTrack& track) {
  TTimeRect* key = track.AddKey();
  key->SetX(0.5);
  key->SetY(0.5);
  key->SetWidth(1);
  key->SetHeight(1);
}

// Modes 0 and 1 use the plain opaque and blend draw modes. Modes 2 to 6 draw through a custom
// combine that writes op(foreground, background) into the background pixel. Any other mode draws
// opaque.
void ApplyBlendMode(TBitmap32& bitmap, std::uint8_t mode) {
  TColorOp op = nullptr;
  switch (mode) {
    case 0: bitmap.SetDrawMode(dmOpaque); return;
    case 1: bitmap.SetDrawMode(dmBlend); return;
    case 2: op = GPixel.ColorAdd; break;
    case 3: op = GPixel.ColorSub; break;
    case 4: op = GPixel.ColorModulate; break;
    case 5: op = GPixel.ColorMin; break;
    case 6: op = GPixel.ColorMax; break;
    default: bitmap.SetDrawMode(dmOpaque); return;
  }
  bitmap.OnPixelCombine = [op](TColor32 f, TColor32& b, TColor32) { b = op(f, b); };
  bitmap.SetDrawMode(dmCustom);
}

// ---- TBaseBitmapSlideShowObject

TBaseBitmapSlideShowObject::TBaseBitmapSlideShowObject() : positionTrack_(MakeOwned<TPositionTrack>()) {
  // The track starts with one key covering the whole area, so StartRect is 0, 0, 1, 1 until a rect
  // is set.
  ResetPosition();
  IInterface* self = static_cast<IBaseBitmapSlideShowObjectProperties*>(this);
  properties_ = Make<TBaseBitmapSlideShowObjectBasicProperties>(self, self);
}

TBaseBitmapSlideShowObject::~TBaseBitmapSlideShowObject() = default;

void TBaseBitmapSlideShowObject::BeforeDestruction() {
  // properties_ is released before the base class's BeforeDestruction runs.
  properties_ = nullptr;
  Implements::BeforeDestruction();
}

TDoubleRect TBaseBitmapSlideShowObject::StartRect() const {
  // With no keys, the start rect is the whole area.
  if (positionTrack_->GetKeyCount() == 0) return DoubleRect(0, 0, 1, 1);
  const TTimeRect* key = positionTrack_->GetKey(0);
  return DoubleRect(key->GetLeft(), key->GetTop(), key->GetRight(), key->GetBottom());
}

void TBaseBitmapSlideShowObject::SetPositionRect(const TDoubleRect& r) {
  // A key is added first so that StartRect and GetKey(0) below read an existing key.
  if (positionTrack_->GetKeyCount() == 0) AddWholeRectKey(*positionTrack_);
  const TDoubleRect old = StartRect();
  // An unchanged rect changes nothing and sends no notification.
  if (old.Left == r.Left && old.Top == r.Top && old.Right == r.Right && old.Bottom == r.Bottom) return;
  TTimeRect* key = positionTrack_->GetKey(0);
  // Keys store centre and size: the rect 0.1, 0.2, 0.5, 0.6 becomes X 0.3, Y 0.4, width 0.4 and
  // height 0.4.
  key->SetX((r.Left + r.Right) / 2);
  key->SetY((r.Top + r.Bottom) / 2);
  key->SetWidth(r.Right - r.Left);
  key->SetHeight(r.Bottom - r.Top);
  NotifyChanged(2048, nullptr);
}

void TBaseBitmapSlideShowObject::ResetPosition() {
  // The track is left with the single whole-area key.
  positionTrack_->DeleteAllKeys();
  AddWholeRectKey(*positionTrack_);
}

std::int32_t TBaseBitmapSlideShowObject::GetOrientationIndex() {
  TMetaData* metaData = MetaData();
  if (!metaData || !metaData->HasData()) return 0;
  return OrientationIndexOfText(metaData->GetTagValue("Exif", "Orientation"));
}

void TBaseBitmapSlideShowObject::StoreCurrentOrientation() {
  // The metadata is reloaded from the owner's file first, so the stored index is the one the file
  // carries now.
  if (TMetaData* metaData = MetaData()) metaData->LoadFromOwnerFile(true);
  storedOrientation_ = static_cast<std::uint8_t>(GetOrientationIndex());
}

// Uses the current rect and the bitmap's size; without a bitmap the rect is empty.
TRect TBaseBitmapSlideShowObject::GetDisplayRect(std::int32_t width, std::int32_t height) {
  if (!bitmap_) return TRect{};
  return CalcBitmapDestRect(bitmap_->Width(), bitmap_->Height(), GetCurrentRect(), TRect{0, 0, width, height},
                            alignment_, scaleToArea_, fitMode_);
}

TRect TBaseBitmapSlideShowObject::CalcDisplayRect(std::int32_t width, std::int32_t height) {
  const TRect area{0, 0, width, height};
  // Uses the start rect; without a bitmap, the rect is computed for a 1 x 1 size with kFitStretch.
  if (!bitmap_) return CalcBitmapDestRect(1, 1, StartRect(), area, alignment_, scaleToArea_, kFitStretch);
  return CalcBitmapDestRect(bitmap_->Width(), bitmap_->Height(), StartRect(), area, alignment_, scaleToArea_,
                            fitMode_);
}

bool TBaseBitmapSlideShowObject::NeedsBackground(std::int32_t width, std::int32_t height) {
  // A top byte of 255 is an opaque background colour; with it, a prescaled bitmap needs nothing
  // beneath it.
  if (UsesPrescaledBitmap() && (backgroundColor_ >> 24) == 255) return false;
  if (GetBlendMode() != 0) return true;
  const TDoubleRect r = GetCurrentRect();
  // A rect that leaves part of the area uncovered, or a dest that misses an edge of the output,
  // needs a background; a full cover needs one only until the object is prepared.
  if (r.Left > 0 || r.Top > 0 || r.Right < 1 || r.Bottom < 1) return true;
  const TRect dest = CalcDisplayRect(width, height);
  if (dest.Left <= 0 && dest.Top <= 0 && dest.Right >= width && dest.Bottom >= height) return !IsPrepared();
  return true;
}

void TBaseBitmapSlideShowObject::SetFollowPath(bool value) {
  if (positionTrack_->FollowPath == value) return;
  positionTrack_->FollowPath = value;
  NotifyChanged(72, nullptr);
}

std::uint8_t TBaseBitmapSlideShowObject::GetAttribute(std::uint8_t kind, void* buffer, std::uint32_t bufferSize,
                                                      std::int32_t& valueType) {
  // The object's own handling runs only when the base answered 0 or 2; any other status is
  // returned unchanged.
  const std::uint8_t status = Implements::GetAttribute(kind, buffer, bufferSize, valueType);
  if (status != 0 && status != 2) return status;
  switch (kind) {
    case 2:
      // With more than one position key, bit 0x200 is set in the first two bytes the base wrote.
      if (status == 0 && positionTrack_->GetKeyCount() > 1) {
        std::uint16_t word = 0;
        std::memcpy(&word, buffer, 2);
        word |= 0x200;
        std::memcpy(buffer, &word, 2);
      }
      return status;
    case 3: {
      // Writes two bytes: whether the bitmap can be prescaled and GetPrescaleInfo's reason code.
      // The status is 3 without a buffer and 1 when the buffer holds fewer than two bytes.
      valueType = 2;
      if (!buffer) return 3;
      if (bufferSize < 2) return 1;
      const auto [canPrescale, reason] = GetPrescaleInfo();
      static_cast<std::uint8_t*>(buffer)[0] = canPrescale;
      static_cast<std::uint8_t*>(buffer)[1] = reason;
      return 0;
    }
    case 4:
      if (status == 0) *static_cast<std::uint8_t*>(buffer) = 1;
      return status;
    default:
      return status;
  }
}

TBaseBitmapPlayHelper* TBaseBitmapSlideShowObject::CreatePlayHelper() {
  // Made once, starting at the start rect.
  if (!playHelper_) {
    playHelper_ = std::make_unique<TBaseBitmapPlayHelper>();
    playHelper_->CurrentRect = StartRect();
  }
  return playHelper_.get();
}

bool TBaseBitmapSlideShowObject::FlattenOnBackground() {
  if (!bitmap_) return true;
  try {
    // The bitmap is drawn blended over a copy cleared to the background colour, so its
    // transparency is resolved against that colour; the flat copy takes over the old draw and
    // combine modes.
    auto flat = std::make_unique<TBitmap32>();
    flat->SetSize(bitmap_->Width(), bitmap_->Height());
    flat->Clear(backgroundColor_);
    const TDrawMode drawMode = bitmap_->DrawMode();
    const TCombineMode combineMode = bitmap_->CombineMode();
    bitmap_->SetDrawMode(dmBlend);
    bitmap_->SetCombineMode(cmMerge);
    flat->Draw(0, 0, *bitmap_);
    flat->SetDrawMode(drawMode);
    flat->SetCombineMode(combineMode);
    bitmap_ = std::move(flat);
    return true;
  } catch (const std::exception&) {
    // On failure, bitmap_ keeps its pixels and false is returned.
    return false;
  }
}

bool TBaseBitmapSlideShowObject::TimedStep(const char* key, const std::function<BenchmarkValuePtr()>& measure,
                                           const std::function<bool()>& work) {
  // Only successful work is recorded, and measure runs after the watch stops, so building the
  // value is not timed.
  TStopWatch watch;
  if (!work()) return false;
  const std::int32_t elapsed = watch.Stop();
  BenchmarkValuePtr value = measure();
  value->SetTime(elapsed);
  GetGlobalBenchmark().AddValue(key, std::move(value));
  return true;
}

bool TBaseBitmapSlideShowObject::TimedPictureStep(const char* key, std::int32_t width, std::int32_t height,
                                                  const std::function<bool()>& work) {
  return TimedStep(key, [&] { return TPicSizeBenchmarkValue::Create(width, height); }, work);
}

bool TBaseBitmapSlideShowObject::GetInitLevelInfo(std::int32_t level, TInitLevelInfo& info) {
  if (level == 15) {
    info.Flags = 1;
    return true;
  }
  return Implements::GetInitLevelInfo(level, info);
}

void TBaseBitmapSlideShowObject::AddInitSteps(TObject* player, std::int32_t level) {
  Implements::AddInitSteps(player, level);
  TSlideShowObjectInitializationList* list = GetInitList();
  if (!list || !bitmap_) return;
  // The scale step is added when it is asked for directly, or when all levels are asked for and
  // the list has not reached it yet. Its cost is estimated from the kBenchScale values that
  // InitializeStep records for this picture size.
  if (level == kInitStepScale || (level == kInitAllLevels && list->GetLevel() < kInitStepScale)) {
    const std::int32_t cost = GetGlobalBenchmark().EstimateTime(
        kBenchScale, TPicSizeBenchmarkValue::Create(bitmap_->Width(), bitmap_->Height()), 500);
    list->Add({kInitStepScale, kInitStepScale, cost});
  }
}

bool TBaseBitmapSlideShowObject::InitializeStep(const Ref<IBitmap32>& target, TObject* player, std::int32_t level) {
  if (!Implements::InitializeStep(target, player, level)) return false;
  // The play helper is created at any level, with the show's quality preset.
  if (!playHelper_) CreatePlayHelper()->QualityPreset = QualityPreset();
  if (level != kInitStepScale) return true;
  if (!bitmap_) return true;
  const TRect area{0, 0, target ? target->GetWidth() : 0, target ? target->GetHeight() : 0};
  // A missing show setting (-1) falls back to resampler 0.
  const std::int32_t resampler = std::max(ShowResampler(false), 0);
  return TimedPictureStep(kBenchScale, bitmap_->Width(), bitmap_->Height(), [&] {
    return ScalePreparedBitmap(area, static_cast<std::uint8_t>(resampler));
  });
}

void TBaseBitmapSlideShowObject::PlayPlaceholder(TBitmap32& output, bool finalCall) {
  // The placeholder is drawn over the whole output, only on non-final calls and only after a
  // failed load.
  if (finalCall || !LoadFailed()) return;
  PaintPlaceholderRect(output, output.BoundsRect());
  AddUpdateRect(output.BoundsRect());
}

std::int32_t TBaseBitmapSlideShowObject::PlayFrame(TBitmap32& backBuffer, TBitmap32* frontBuffer,
                                                   std::int32_t playerTime, bool finalCall) {
  SetPlayState(kPlayPlaying);
  ClearUpdateRects();
  if (bitmap_) {
    const TRect area = backBuffer.BoundsRect();
    const TRect dest = CalcBitmapDestRect(bitmap_->Width(), bitmap_->Height(), GetCurrentRect(), area, alignment_,
                                          scaleToArea_, fitMode_);
    // A prescaled bitmap is reported as updating the whole area; otherwise only its dest rect
    // changed.
    const TRect update = UsesPrescaledBitmap() ? area : dest;
    bitmap_->SetDrawMode(GetEffectiveBlendMode() == 1 ? dmBlend : dmOpaque);
    bitmap_->SetMasterAlpha(255);
    backBuffer.Draw(dest.Left, dest.Top, *bitmap_);
    // On the final call, the bitmap is also drawn into the front buffer when the object stays
    // visible.
    if (finalCall && frontBuffer && GetStayVisible()) frontBuffer->Draw(dest.Left, dest.Top, *bitmap_);
    AddUpdateRect(update);
  }
  PlayPlaceholder(backBuffer, finalCall);
  // Time left, computed in 64 bits and clamped to int32: duration 5000, start 1000 and player time
  // 4500 leave 1500, and the value goes negative once the object's time is over.
  const std::int64_t left = std::int64_t{GetDuration()} + GetStartTime() - playerTime;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(left, INT32_MIN, INT32_MAX));
}

Ref<IGUIDList> TBaseBitmapSlideShowObject::GetSupportedProperties() {
  Ref<IGUIDList> list = Implements::GetSupportedProperties();
  list->Add(kPicturePropertyPage);
  return list;
}

std::string TBaseBitmapSlideShowObject::GetPageFrameClassName(const TGUID& page) {
  return page == kPicturePropertyPage ? kPicturePropertyFrame : Implements::GetPageFrameClassName(page);
}

void TBaseBitmapSlideShowObject::AddPropertySources(const TGUID& pageGUID, Ref<IInterfaceList>& list) {
  Implements::AddPropertySources(pageGUID, list);
  // The multi-property editor source is offered on both the picture page and the common page.
  if (pageGUID == kPicturePropertyPage || pageGUID == kCommonPropertyPage)
    AddMultiPropEditorSource(list, properties_);
}

bool TBaseBitmapSlideShowObject::GetPropertyInfo(const TGUID&, std::int32_t kind, TPropertyInfoRecord& info) {
  // Only kind 1 with a record of at least 20 bytes is answered, always with the picture page.
  if (kind != 1 || info.Size < 20) return false;
  info.Guid = kPicturePropertyPage;
  return true;
}

bool SyncDurationToPath(TVisualDesignHelperBase* editor, TBaseBitmapSlideShowObject* object) {
  // Lengthens the duration to the last key's time, rounded, when the path runs longer, and never
  // shortens it: a last key at 4200.6 with duration 4000 gives 4201 and true.
  if (!object || object->PositionTrack().GetKeyCount() == 0) return false;
  TPositionTrack& track = object->PositionTrack();
  const double last = track.GetKey(track.GetKeyCount() - 1)->GetTime();
  if (object->GetDuration() >= last) return false;
  editor->BeginEndUpdate([&] {
    object->SetDuration(static_cast<std::int32_t>(Round(last)));
    object->NotifyChanged(2, editor);
  });
  return true;
}

TChangeNotifyEvent TBaseBitmapSlideShowObject::AdaptListener() {
  // Attach and Close both build the listener here, so the one removed is made the same way as the
  // one added.
  return TChangeNotifyEvent::Of<&TBaseBitmapSlideShowObject::AdaptToOutputSize>(this);
}

TVisualDesignHelperBase* TBaseBitmapSlideShowObject::CreatePreviewEditor() { return New<TBaseBitmapPreviewEditor>(); }

void TBaseBitmapSlideShowObject::AttachPreviewEditor(TVisualDesignHelperBase* editor) {
  Implements::AttachPreviewEditor(editor);
  // Each editor type that matches gets its pointer: the path, this object, and the extended
  // object, which is null when this is not a TBaseExtBitmapSlideShowObject.
  if (auto* item = dynamic_cast<TVisualDesignHelperItemEditorBase*>(editor)) item->SetPath(positionTrack_.get());
  if (auto* own = dynamic_cast<TBaseBitmapPreviewEditor*>(editor)) own->Object = this;
  if (auto* ext = dynamic_cast<TBaseExtBitmapPreviewEditor*>(editor))
    ext->Object = dynamic_cast<TBaseExtBitmapSlideShowObject*>(this);
  if (editor) editor->GetChangeNotifier()->AddListener(0, AdaptListener());
}

void TBaseBitmapSlideShowObject::ClosePreviewEditor() {
  if (TVisualDesignHelperBase* editor = PreviewEditor()) {
    // The listener is removed and the editor's object pointers are cleared before the base closes
    // the editor.
    editor->GetChangeNotifier()->RemoveListener(AdaptListener());
    if (auto* own = dynamic_cast<TBaseBitmapPreviewEditor*>(editor)) own->Object = nullptr;
    if (auto* ext = dynamic_cast<TBaseExtBitmapPreviewEditor*>(editor)) ext->Object = nullptr;
  }
  Implements::ClosePreviewEditor();
}

// Decodes for the area, with width and height swapped for a quarter turn, then turns the bitmap.
// On failure, bitmap_ is dropped and loadError_ holds the decode's text, which is empty while a
// background decode is pending.
bool TBaseBitmapSlideShowObject::LoadPicture(std::int32_t areaWidth, std::int32_t areaHeight,
                                             const std::string& fileName, std::int32_t orientation) {
  // A quarter turn swaps the sides the decoder has to cover.
  const bool swapped = orientation % 2 != 0;
  auto bitmap = std::make_unique<TBitmap32>();
  // A picture fitted inside the area needs to reach it on one side only.
  const bool fit = scaleToArea_ && fitMode_ == kFitInside;
  // A picture far larger than the output is shown from a reduced decode rather than as a placeholder.
  const bool loaded = LoadPictureFileReducing(fileName, Ref<IInterface>(ObjectInterface()),
                                              swapped ? areaHeight : areaWidth, swapped ? areaWidth : areaHeight,
                                              *bitmap, loadError_, fit, true);
  if (!loaded) {
    bitmap_.reset();
    loadState_ = kLoadStateFailed;
    return false;
  }
  // The turn comes after decoding, so the decoder sees the picture as stored.
  ApplyOrientation(*bitmap, orientation);
  bitmap_ = std::move(bitmap);
  loadState_ = kLoadStateOk;
  return true;
}

void TBaseBitmapSlideShowObject::AssignSettings(TSlideShowObject* source) {
  // Copies settings only from another bitmap object; the decoded bitmap and the load state are not
  // copied.
  TPreviewEditorSlideShowObject::AssignSettings(source);
  auto* bitmap = dynamic_cast<TBaseBitmapSlideShowObject*>(source);
  if (!bitmap) return;
  fitMode_ = bitmap->fitMode_;
  alignment_ = bitmap->alignment_;
  positionTrack_->Assign(*bitmap->positionTrack_);
  scaleToArea_ = bitmap->scaleToArea_;
  prescaleMode_ = bitmap->prescaleMode_;
  backgroundColor_ = bitmap->backgroundColor_;
  blendMode_ = bitmap->blendMode_;
  storedOrientation_ = bitmap->storedOrientation_;
}

bool TBaseBitmapSlideShowObject::WriteToStream(IZirpStream& stream) {
  if (!TPreviewEditorSlideShowObject::WriteToStream(stream)) return false;
  try {
    TWriteSubChunkScope chunk(stream);
    // The settings are written inside one sub-chunk, in the order ReadSettings reads them for
    // header versions above 1.
    stream.WriteByte(fitMode_);
    stream.WriteByte(alignment_);
    const TDoubleRect r = StartRect();
    for (double v : {r.Left, r.Top, r.Right, r.Bottom}) stream.WriteDouble(v);
    stream.WriteByte(prescaleMode_);
    stream.WriteCardinal(backgroundColor_);
    stream.WriteByte(blendMode_);
    stream.WriteByte(storedOrientation_);
    chunk.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

TDoubleRect ReadDoubleRect(IZirpStream& stream) {
  TDoubleRect r;
  r.Left = stream.ReadDouble();
  r.Top = stream.ReadDouble();
  r.Right = stream.ReadDouble();
  r.Bottom = stream.ReadDouble();
  return r;
}

}  // namespace

bool TBaseBitmapSlideShowObject::ReadSettings(IZirpStream& stream, std::int32_t headerVersion) {
  // Clearing the keys makes SetPositionRect add a fresh whole-area key and overwrite it with the
  // stored rect.
  positionTrack_->DeleteAllKeys();
  fitMode_ = stream.ReadByte();
  alignment_ = stream.ReadByte();
  SetPositionRect(ReadDoubleRect(stream));
  // scaleToArea_ is not stored, so every loaded object scales to the area.
  scaleToArea_ = true;
  if (headerVersion > 1) {
    prescaleMode_ = stream.ReadByte();
  } else {
    // Version 1 stored prescaling as a flag: nonzero becomes mode 1.
    prescaleMode_ = stream.ReadByte() != 0 ? 1 : 0;
  }
  backgroundColor_ = stream.ReadCardinal();
  blendMode_ = stream.ReadByte();
  // Version 1 streams carry no orientation, so storedOrientation_ keeps its value.
  if (headerVersion > 1) storedOrientation_ = stream.ReadByte();
  return true;
}

bool TBaseBitmapSlideShowObject::ReadFromStream(IZirpStream& stream, TPropertyHeader& header) {
  if (!TPreviewEditorSlideShowObject::ReadFromStream(stream, header)) return false;
  try {
    TReadSubChunkScope chunk(stream);
    return ReadSettings(stream, header.Version);
  } catch (const std::exception&) {
    return false;
  }
}

bool TBaseBitmapSlideShowObject::ReadFromOldStream(IZirpStream& stream) {
  if (!TPreviewEditorSlideShowObject::ReadFromOldStream(stream)) return false;
  try {
    positionTrack_->DeleteAllKeys();
    // Old streams store a flag: nonzero means kFitInside and zero kFitStretch.
    fitMode_ = stream.ReadByte() != 0 ? kFitInside : kFitStretch;
    alignment_ = stream.ReadByte();
    SetPositionRect(ReadDoubleRect(stream));
    // One stored byte is read and ignored.
    stream.ReadByte();
    scaleToArea_ = true;
    prescaleMode_ = stream.ReadByte() != 0 ? 1 : 0;
    backgroundColor_ = stream.ReadCardinal();
    blendMode_ = stream.ReadByte();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TBaseBitmapSlideShowObject::Reset() {
  TPreviewEditorSlideShowObject::Reset();
  FreePlayHelper();
  // The bitmap and any load failure are dropped, so the next load starts afresh.
  bitmap_.reset();
  loadState_ = kLoadStateOk;
  loadError_.clear();
}

void TBaseBitmapSlideShowObject::DoChange(std::uint16_t kinds, TObject* changedBy) {
  TPreviewEditorSlideShowObject::DoChange(kinds, changedBy);
  // Bit 1 in the change kinds drops the decoded bitmap.
  if (kinds & 1) bitmap_.reset();
}

bool TBaseBitmapSlideShowObject::IsTransparentFormat() {
  const Ref<IFileReferences> refs = QueryAs<IFileReferences>(ObjectInterface());
  if (!refs) return false;
  // An encoded name carries the extension of the file it stands for.
  const std::string ext = GetEncodedFileExt(refs->GetStoredFileName());
  // Files with these extensions always draw blended; see GetBlendMode.
  for (const char* transparent : {".png", ".tif", ".tiff", ".psd", ".gif"})
    if (SameText(ext, transparent)) return true;
  return false;
}

std::uint8_t TBaseBitmapSlideShowObject::GetBlendMode() { return IsTransparentFormat() ? 1 : blendMode_; }

std::uint8_t TBaseBitmapSlideShowObject::GetEffectiveBlendMode() {
  if (!UsesPrescaledBitmap()) return GetBlendMode();
  // A prescaled bitmap already carries the background: it draws opaque when that colour is opaque,
  // and blended otherwise.
  return (backgroundColor_ >> 24) == 255 ? 0 : 1;
}

std::pair<std::uint8_t, std::uint8_t> TBaseBitmapSlideShowObject::GetPrescaleInfo() {
  // Mode 0 never prescales and mode 1 always does (reason 0). Any other mode prescales (reason 1)
  // only on track 0 with at most one position key, and reports reason 2 or 3 otherwise.
  switch (prescaleMode_) {
    case 0: return {0, 0};
    case 1: return {1, 0};
    default:
      if (GetTrack() != 0) return {0, 2};
      if (positionTrack_->GetKeyCount() > 1) return {0, 3};
      return {1, 1};
  }
}

namespace {

// The part of a Width x Height bitmap with Dest's proportions, aligned as the picture is.
TRect CroppedSource(std::int32_t width, std::int32_t height, const TRect& dest, std::uint8_t alignment) {
  const TRect bounds{0, 0, width, height};
  // Fits a rect with dest's proportions into the bitmap, at least one pixel each way, then aligns
  // it like the picture, so the crop keeps the side the picture is aligned to.
  TRect part = FitRectProportional(TRect{0, 0, RectWidth(dest), RectHeight(dest)}, bounds, false);
  part.Right = std::max(part.Right, part.Left + 1);
  part.Bottom = std::max(part.Bottom, part.Top + 1);
  return AlignRectInside(part, bounds, alignment);
}

}  // namespace

std::uint8_t TBaseBitmapSlideShowObject::QualityPreset() {
  TSlideShowBase* show = GetSlideShow();
  const Ref<ISlideShowProperties> properties = show ? show->GetSlideShowProperties() : nullptr;
  // Without a show or its properties, the preset is 2.
  return properties ? properties->GetQualityPreset() : 2;
}

std::int32_t TBaseBitmapSlideShowObject::ShowResampler(bool prepare) {
  TSlideShowBase* show = GetSlideShow();
  const Ref<ISlideShowProperties> properties = show ? show->GetSlideShowProperties() : nullptr;
  // -1 means there are no show properties; PaintAtTime then keeps the bitmap's resampler and
  // InitializeStep uses 0.
  if (!properties) return -1;
  return prepare ? properties->GetPrepareResampler() : properties->GetDrawResampler();
}

bool TBaseBitmapSlideShowObject::ScaleBitmap(const TRect& area, std::uint8_t resampler,
                                             std::unique_ptr<TBitmap32>& bitmap, bool skip, bool toArea) {
  // No bitmap, or skip, counts as success without work.
  if (!bitmap || skip) return true;
  try {
    SetBitmap32ResamplerIndex(*bitmap, resampler);
    TRect dest = CalcBitmapDestRect(bitmap->Width(), bitmap->Height(), GetCurrentRect(), area, alignment_,
                                    scaleToArea_, fitMode_);
    const bool prescaled = UsesPrescaledBitmap();
    // The bitmap is replaced when its size differs from dest, and always when prescaled.
    if (RectWidth(dest) != bitmap->Width() || RectHeight(dest) != bitmap->Height() || prescaled) {
      const TRect source = fitMode_ == kFitFill ? CroppedSource(bitmap->Width(), bitmap->Height(), dest, alignment_)
                                                : bitmap->BoundsRect();
      auto scaled = std::make_unique<TBitmap32>();
      const TDrawMode oldMode = bitmap->DrawMode();
      const TCombineMode oldCombine = bitmap->CombineMode();
      // Prescaled to the area: the new bitmap has the area's size, with the picture at dest in
      // area-relative coordinates and the background colour around it. The current rect becomes
      // the whole area because the bitmap now covers it.
      if (prescaled && toArea) {
        if (!RectHasArea(area)) return false;
        dest = TRect{dest.Left - area.Left, dest.Top - area.Top, dest.Right - area.Left, dest.Bottom - area.Top};
        scaled->SetSize(RectWidth(area), RectHeight(area));
        const std::int32_t w = scaled->Width(), h = scaled->Height();
        // A blended picture needs the background under it, so the whole bitmap is cleared; an
        // opaque one covers its own rect, so only the four bands above, below, left and right of
        // dest are filled.
        if (GetBlendMode() != 0) {
          scaled->Clear(backgroundColor_);
          bitmap->SetDrawMode(dmBlend);
          bitmap->SetCombineMode(cmMerge);
        } else {
          bitmap->SetDrawMode(dmOpaque);
          scaled->FillRectS(0, 0, w, dest.Top, backgroundColor_);
          scaled->FillRectS(0, dest.Bottom, w, h, backgroundColor_);
          scaled->FillRectS(0, dest.Top, dest.Left, dest.Bottom, backgroundColor_);
          scaled->FillRectS(dest.Right, dest.Top, w, dest.Bottom, backgroundColor_);
        }
        scaled->Draw(dest, source, *bitmap);
        SetCurrentRect(DoubleRect(0, 0, 1, 1));
      } else {
        // A zero-sized dest, like a zero-sized area above, cannot be drawn into and fails.
        if (!RectHasArea(dest)) return false;
        scaled->SetSize(RectWidth(dest), RectHeight(dest));
        bitmap->SetDrawMode(dmOpaque);  // an exact copy, alpha included
        scaled->Draw(scaled->BoundsRect(), source, *bitmap);
      }
      // The source bitmap gets its modes back before it is replaced, and the new one takes the
      // resampler.
      bitmap->SetDrawMode(oldMode);
      bitmap->SetCombineMode(oldCombine);
      SetBitmap32ResamplerIndex(*scaled, resampler);
      bitmap = std::move(scaled);
    }
    // The blend mode is set on the result whether or not it was rescaled.
    ApplyBlendMode(*bitmap, blendMode_);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TBaseBitmapSlideShowObject::PaintAtTime(TBitmap32& target, const TRect& area, std::int32_t time,
                                             bool usePrepareResampler, bool merge, std::uint8_t masterAlpha) {
  TDoubleRect r = StartRect();
  // When the track has keys, the rect at the given time comes from the track.
  if (positionTrack_->GetKeyCount() > 0) r = positionTrack_->GetValueAt(time)->GetBoundsRect();
  // A missing bitmap or a failed load paints the placeholder where the picture would be.
  if (!bitmap_ || loadState_ != kLoadStateOk) {
    PaintPlaceholderRect(target, RelativeToAbsoluteRect(r, area));
    return true;
  }
  const TRect dest =
      CalcBitmapDestRect(bitmap_->Width(), bitmap_->Height(), r, area, alignment_, scaleToArea_, fitMode_);
  // merge switches to cmMerge only for blended drawing, and the combine mode is set back to
  // cmBlend after drawing either way.
  if (GetBlendMode() == 1) {
    bitmap_->SetDrawMode(dmBlend);
    if (merge) bitmap_->SetCombineMode(cmMerge);
  } else {
    bitmap_->SetDrawMode(dmOpaque);
  }
  // A negative resampler leaves the bitmap's current one in place.
  if (const std::int32_t resampler = ShowResampler(usePrepareResampler); resampler >= 0)
    SetBitmap32ResamplerIndex(*bitmap_, resampler);
  bitmap_->SetMasterAlpha(masterAlpha);
  target.Draw(dest, bitmap_->BoundsRect(), *bitmap_);
  bitmap_->SetCombineMode(cmBlend);
  return true;
}

// Draws a white frame and white diagonals edged in black: the black frame lies one pixel inside,
// the black lines run one pixel beside each diagonal, and the white is drawn last, on top.
void TBaseBitmapSlideShowObject::PaintPlaceholderRect(TBitmap32& target, const TRect& r) {
  constexpr TColor32 kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;
  target.FrameRectS(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1, kBlack);
  target.LineS(r.Left + 1, r.Top, r.Right - 1, r.Bottom - 2, kBlack);
  target.LineS(r.Left, r.Top + 1, r.Right - 2, r.Bottom - 1, kBlack);
  target.LineS(r.Right - 2, r.Top, r.Left, r.Bottom - 2, kBlack);
  target.LineS(r.Right - 1, r.Top + 1, r.Left + 1, r.Bottom - 1, kBlack);
  target.LineS(r.Left, r.Top, r.Right - 1, r.Bottom - 1, kWhite);
  target.LineS(r.Right - 1, r.Top, r.Left, r.Bottom - 1, kWhite);
  target.FrameRectS(r, kWhite);
}

}  // namespace ost
