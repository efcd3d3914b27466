// The base of every slide-show object that shows a raster picture: where a picture of a given size
// goes inside an area (fit, fill or stretch, nine alignments), the EXIF orientation correction, the
// picture's position rectangle, the display settings and their stored form, and loading a picture
// file under the one process-wide decode lock.
//
// The decode lock (PictureLoadLock) is taken by LoadPicture around opening and decoding a picture
// file and by nothing else: one picture at a time in the whole process is decoded for slide-show
// objects, so several initialization workers never hold several full decoded pictures at once. A
// TPictureDecodeSlotsScope opens more slots beside it.
// Scaling, painting and the settings are not locked; one thread at a time prepares an object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editing/MoveRectVisualDesignHelper.h"
#include "imaging/TimeToValue.h"
#include "imaging/TimeValueImp.h"
#include "imaging/bitmap/Bitmap32.h"
#include "persistence/PropertyInt.h"
#include "slideshow/BaseBitmapSlideShowObjectPropertiesInt.h"
#include "slideshow/Benchmark.h"
#include "slideshow/PlayerFrameInt.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/VisibleSlideShowObject.h"

namespace ost {

// Fit modes.
inline constexpr std::uint8_t kFitInside = 0;  // the largest rectangle of the picture's proportions inside
inline constexpr std::uint8_t kFitFill = 1;    // the area, the picture cropped to its proportions
inline constexpr std::uint8_t kFitStretch = 2;

// Alignments: 0 centre, 1 top-left, 2 top-right, 3 bottom-left, 4 bottom-right, 5 top-centre,
// 6 bottom-centre, 7 centre-left, 8 centre-right; anything above 8 aligns top-left.
inline constexpr std::uint8_t kAlignCenter = 0;

// Load states.
inline constexpr std::int32_t kLoadStateOk = 0;
inline constexpr std::int32_t kLoadStateFailed = 2;

// Where an alignment puts a picture on each axis: 0 at the start (left, top), 1 centred, 2 at the end.
int HorizontalAlignmentSide(std::uint8_t alignment);
int VerticalAlignmentSide(std::uint8_t alignment);

// Dest moved inside Target by Alignment; its size stays.
TRect AlignRectInside(const TRect& dest, const TRect& target, std::uint8_t alignment);

// Where a Width x Height picture goes for the relative rectangle NormRect (0..1) of Area.
TRect CalcBitmapDestRect(std::int32_t width, std::int32_t height, const TDoubleRect& normRect, const TRect& area,
                         std::uint8_t alignment, bool scaleToArea, std::uint8_t fitMode);

// The orientation index of the metadata's "Exif"/"Orientation" text, in quarter turns clockwise
// that turn the stored picture upright: "Clockwise 90°" 1, "Rotated 180°" 2,
// "CounterClockwise 90°" 3, anything else 0.
std::int32_t OrientationIndexOfText(const std::string& text);
// The correction relative to the orientation the stored settings refer to.
std::int32_t OrientationCorrection(std::int32_t orientation, std::int32_t storedOrientation);
// Turns Bitmap by Index quarter turns clockwise (0 leaves it).
void ApplyOrientation(TBitmap32& bitmap, std::int32_t index);

// The process-wide lock around decoding a picture file (see the header's opening block): the first of
// the decode slots, which a decode takes when it is free. Taking it directly (std::lock_guard) keeps
// the decodes that would take it waiting. Threads: any.
class TPictureLoadLock {
 public:
  void lock();
  bool try_lock();
  void unlock();
};
TPictureLoadLock& PictureLoadLock();

// While one of these is open anywhere in the process, up to Slots pictures (at most
// kMaxPictureDecodeSlots; the largest count of the open scopes holds) may be decoded at once, the
// first under the decode lock and the others beside it: for work that bounds the pictures it holds
// itself (a tool drawing the pages of several dates a few at a time), never for a slide show.
// Threads: any.
inline constexpr int kMaxPictureDecodeSlots = 4;
class TPictureDecodeSlotsScope {
 public:
  explicit TPictureDecodeSlotsScope(int slots);
  ~TPictureDecodeSlotsScope();
  TPictureDecodeSlotsScope(const TPictureDecodeSlotsScope&) = delete;
  TPictureDecodeSlotsScope& operator=(const TPictureDecodeSlotsScope&) = delete;

 private:
  int extra_;
};

// Decodes FileName, opened through the file-access service with the folders of PathSource, into
// Bitmap. The decoder may answer a smaller picture than stored that still covers DesiredWidth x
// DesiredHeight (0 x 0: as stored), or with FitInside still reaches that box on one side. On failure
// Bitmap is empty and Error holds the message. Holds PictureLoadLock.
bool LoadPictureFile(const std::string& fileName, const Ref<IInterface>& pathSource, std::int32_t desiredWidth,
                     std::int32_t desiredHeight, TBitmap32& bitmap, std::string& error, bool fitInside = false);

// One decode as LoadPictureFile carries it out: the file's name with the folders it is looked for in
// (taken from the path source on the thread that asks), the size the picture must cover and how.
struct TPictureDecodeRequest {
  std::string FileName;
  std::vector<std::string> SearchPaths;
  std::int32_t DesiredWidth = 0;
  std::int32_t DesiredHeight = 0;
  bool FitInside = false;
  // A picture stored beyond the decode budget is decoded reduced where its decoder can do that.
  bool ReduceLarge = false;
  bool operator==(const TPictureDecodeRequest&) const = default;
};

// Carries out Request here (under a decode slot, as LoadPictureFile). Threads: any.
bool DecodePicture(const TPictureDecodeRequest& request, TBitmap32& bitmap, std::string& error);

// Where the picture decodes of one thread go instead of being carried out in place: a window that
// must not wait for a decode answers the pictures it has and has the others decoded elsewhere. While
// a TPictureDecodeSourceScope is open on a thread, every LoadPictureFile of that thread asks its
// source; a decode that is still under way fails for now with an empty error (the object shows its
// placeholder until its owner prepares it again).
class IPictureDecodeSource {
 public:
  enum class TAnswer : std::uint8_t { Decoded, Failed, Pending };
  virtual ~IPictureDecodeSource() = default;
  // Decoded: Bitmap holds the picture; Failed: Error says why; Pending: not there yet.
  virtual TAnswer Decode(const TPictureDecodeRequest& request, TBitmap32& bitmap, std::string& error) = 0;
};

// Routes the calling thread's decodes to Source for its life (scopes nest; the innermost holds).
class TPictureDecodeSourceScope {
 public:
  explicit TPictureDecodeSourceScope(IPictureDecodeSource* source);
  ~TPictureDecodeSourceScope();
  TPictureDecodeSourceScope(const TPictureDecodeSourceScope&) = delete;
  TPictureDecodeSourceScope& operator=(const TPictureDecodeSourceScope&) = delete;

 private:
  IPictureDecodeSource* previous_;
};

// Appends the default key: the whole area (or picture) at time 0.
void AddWholeRectKey(TPositionTrack& track);

// The draw mode and pixel combiner of a blend mode: 0 opaque, 1 blend, 2 add, 3 subtract,
// 4 multiply, 5 darken, 6 lighten, each combining the picture over what lies below.
void ApplyBlendMode(TBitmap32& bitmap, std::uint8_t mode);

// The picture property page, and the page of every object's common settings.
inline constexpr TGUID kPicturePropertyPage{"{D2B83161-F4D3-4182-993C-8FC6A23B8146}"};
inline constexpr TGUID kCommonPropertyPage{"{9ABF9E5C-A6CE-4B21-A451-D12F54C4C89D}"};

// The benchmark key of the scaling step.
inline constexpr const char* kBenchScale = "Scale";
// The initialization step (and level) that scales the prepared picture to its display size.
inline constexpr std::int32_t kInitStepScale = 10;

// What one run of drawing keeps: the relative rectangle drawn now and, for the moving objects, what
// the size planning found out.
struct TBaseBitmapPlayHelper {
  TDoubleRect CurrentRect{0, 0, 1, 1};
  bool PanZoomMoves = true;         // the pan-zoom path has more than one key
  bool PanZoomChangesSize = true;
  bool MovementChangesSize = true;
  bool MovementMoves = true;        // the movement path has more than one key
  float EffectScale = 1.0f;
  std::uint8_t QualityPreset = 0;
  bool Prescaled = false;           // the bitmap was rendered at the area's size
  bool SizeMatched = true;          // the last rescaling gave exactly the size asked for
  TRect PrescaledDest{};
};

class TBaseBitmapSlideShowObject
    : public Implements<TPreviewEditorSlideShowObject, IBaseBitmapSlideShowObjectProperties, IPositionRect,
                        IStoredOrientation, IPrescaleSupport, IPlayerFrame, IPlaceholderPicture> {
  OST_CLASS(TBaseBitmapSlideShowObject, TPreviewEditorSlideShowObject)

 public:
  TBaseBitmapSlideShowObject();
  ~TBaseBitmapSlideShowObject() override;
  // Lets go of the contained properties.
  void BeforeDestruction() override;

  static std::string Caption() { return "Bild"; }
  static std::string Description() { return "Eine beliebige Grafikdatei"; }

  // ---- display settings; setters signal change kind 8 when the value changes
  std::uint8_t GetFitMode() override { return fitMode_; }
  void SetFitMode(std::uint8_t value) override { SetSetting(fitMode_, value); }
  std::uint8_t GetAlignment() override { return alignment_; }
  void SetAlignment(std::uint8_t value) override { SetSetting(alignment_, value); }
  std::uint8_t GetPrescaleMode() override { return prescaleMode_; }
  void SetPrescaleMode(std::uint8_t value) override { SetSetting(prescaleMode_, value); }
  std::uint32_t GetBackgroundColor() override { return backgroundColor_; }
  void SetBackgroundColor(std::uint32_t value) override { SetSetting(backgroundColor_, value); }
  std::uint8_t GetStoredBlendMode() const { return blendMode_; }
  void SetBlendMode(std::uint8_t value) override { SetSetting(blendMode_, value); }
  bool SupportsBlendMode() override { return true; }
  std::uint8_t GetStoredOrientation() override { return storedOrientation_; }
  void SetStoredOrientation(std::uint8_t value) override { SetSetting(storedOrientation_, value); }
  bool GetScaleToArea() const { return scaleToArea_; }
  // The position track's follow-path flag; a change signals kind 72.
  void SetFollowPath(bool value) override;
  bool GetFollowPath() override { return positionTrack_->FollowPath; }
  // The contained property object through which property pages reach these settings.
  Ref<IProperty> GetProperties() const { return properties_; }

  // ---- orientation
  // The orientation index of the file the metadata reads ("Exif"/"Orientation"); 0 without data.
  std::int32_t GetOrientationIndex();
  // The turn that brings the file upright relative to the stored settings.
  std::int32_t GetOrientationCorrection() { return OrientationCorrection(GetOrientationIndex(), storedOrientation_); }
  // Reads the file's metadata again and keeps its orientation as the stored one, without notification.
  void StoreCurrentOrientation() override;

  // ---- position
  TPositionTrack& PositionTrack() { return *positionTrack_; }
  // Bounds of key 0; (0, 0, 1, 1) for an empty track.
  TDoubleRect GetStartRect() override { return StartRect(); }
  TDoubleRect StartRect() const;
  // Key 0 takes R (made when the track is empty); change kind 2048 when it differs.
  void SetPositionRect(const TDoubleRect& r) override;
  virtual bool IsPositionStatic() { return positionTrack_->GetKeyCount() < 2; }
  virtual void ResetPosition();
  // Where the prepared bitmap goes in (0, 0, Width, Height) at the current rectangle; empty without one.
  TRect GetDisplayRect(std::int32_t width, std::int32_t height);
  // The same at the start rectangle; without a bitmap the start rectangle mapped onto the area.
  virtual TRect CalcDisplayRect(std::int32_t width, std::int32_t height);
  // Whether something must be drawn below the object in a Width x Height output.
  bool NeedsBackground(std::int32_t width, std::int32_t height) override;

  // ---- blending and prescaling
  // True when the object's file is a format that may carry transparency (.png, .tif, .tiff, .psd,
  // .gif); only objects with file references have one.
  virtual bool IsTransparentFormat();
  // 1 (blend) for a transparent format, else the stored blend mode.
  std::uint8_t GetBlendMode() override;
  // The mode the prepared bitmap is drawn with: the blend mode, or for a prescaled bitmap opaque
  // unless its background is translucent.
  std::uint8_t GetEffectiveBlendMode();
  // Whether the object may be drawn from an area-sized prescaled bitmap (byte 0) and why (byte 1):
  // mode 0 (0, 0), mode 1 (1, 0), mode 2 (1, 1) on track 0 without movement, (0, 2) on another
  // track, (0, 3) when the object moves.
  std::pair<std::uint8_t, std::uint8_t> GetPrescaleInfo();
  bool UsesPrescaledBitmap() override { return GetPrescaleInfo().first != 0; }
  // Sets the prescale mode to 0 without notification.
  void DisablePrescaling() override { prescaleMode_ = 0; }

  // ---- attributes: kind 2 adds bit 0x200 when the object moves, kind 3 is the prescale answer
  // (two bytes), kind 4 a byte 1.
  std::uint8_t GetAttribute(std::uint8_t kind, void* buffer, std::uint32_t bufferSize,
                            std::int32_t& valueType) override;

  // ---- building and painting
  // Brings Bitmap to the size it is drawn at in Area (see the module's scaling rules): a new bitmap
  // of the destination size, or with prescaling of the area's size with the background around the
  // picture. Keeps the old bitmap and answers False when scaling fails. Skip or no bitmap: True.
  virtual bool ScaleBitmap(const TRect& area, std::uint8_t resampler, std::unique_ptr<TBitmap32>& bitmap, bool skip,
                           bool toArea);
  // Brings the prepared picture to its display size in Area with the resampler (what level 10 of
  // the staged initialization does); True without a picture.
  bool ScalePreparedBitmap(const TRect& area, std::uint8_t resampler) {
    return ScaleBitmap(area, resampler, bitmap_, false, true);
  }
  // Draws the object at Time into the area (AreaLeft, AreaTop)-(AreaRight, AreaBottom) of Target:
  // the prepared bitmap at its place on the position path, or the placeholder when there is none.
  virtual bool PaintAtTime(TBitmap32& target, const TRect& area, std::int32_t time, bool usePrepareResampler,
                           bool merge, std::uint8_t masterAlpha);
  // The placeholder of a missing picture in R: a white cross with black edges in a white frame with
  // a black inner edge.
  virtual void PaintPlaceholderRect(TBitmap32& target, const TRect& r);
  // Replaces the bitmap by one of the same size filled with the background colour with the picture
  // drawn over it. False when that fails (the old bitmap stays).
  virtual bool FlattenOnBackground();
  // The relative rectangle drawn now: the play helper's while playing, else the start rectangle.
  virtual TDoubleRect GetCurrentRect() { return playHelper_ ? playHelper_->CurrentRect : StartRect(); }
  // Sets the play helper's current rectangle (made when missing).
  void SetCurrentRect(const TDoubleRect& r) { CreatePlayHelper()->CurrentRect = r; }
  // The run's drawing state, made with the start rectangle when missing.
  virtual TBaseBitmapPlayHelper* CreatePlayHelper();
  virtual void FreePlayHelper() { playHelper_.reset(); }
  TBaseBitmapPlayHelper* PlayHelper() const { return playHelper_.get(); }
  // Called when the preview editor changed; the picture objects adapt their picture to its output.
  virtual void AdaptToOutputSize(const Ref<IInterface>& /*sender*/, void* /*param*/, std::int32_t /*userData*/) {}

  // ---- staged initialization: level 10 scales the picture to the target
  std::int32_t GetMaxInitLevel() override { return 15; }
  bool GetInitLevelInfo(std::int32_t level, TInitLevelInfo& info) override;
  void AddInitSteps(TObject* player, std::int32_t level) override;
  bool InitializeStep(const Ref<IBitmap32>& target, TObject* player, std::int32_t level) override;
  // Draws one frame into the player's back buffer (and into the front buffer on the final call of
  // an object that stays visible); answers the milliseconds until the object ends.
  std::int32_t PlayFrame(TBitmap32& backBuffer, TBitmap32* frontBuffer, std::int32_t playerTime,
                         bool finalCall) override;
  // The file could not be loaded: no picture, and the failed load state.
  bool LoadFailed() override { return !bitmap_ && loadState_ == kLoadStateFailed; }

  // ---- property pages
  virtual std::string GetPropertyFrameClassName() { return "TBaseBitmapSlideShowObjectPropertyFrame"; }
  Ref<IGUIDList> GetSupportedProperties() override;
  void AddPropertySources(const TGUID& pageGUID, Ref<IInterfaceList>& list) override;
  // Kind 1 names the picture page in a record of at least 20 bytes.
  bool GetPropertyInfo(const TGUID& page, std::int32_t kind, TPropertyInfoRecord& info) override;

  // ---- preview editor
  TVisualDesignHelperBase* CreatePreviewEditor() override;
  // The editor edits the position track and tells AdaptToOutputSize of its changes.
  void AttachPreviewEditor(TVisualDesignHelperBase* editor) override;
  void ClosePreviewEditor() override;

  // ---- the prepared picture
  TBitmap32* Bitmap() const { return bitmap_.get(); }
  // Takes Bitmap as the prepared picture (nullptr drops it).
  void SetBitmap(std::unique_ptr<TBitmap32> bitmap) { bitmap_ = std::move(bitmap); }
  std::int32_t GetLoadState() const { return loadState_; }
  const std::string& GetLoadError() const { return loadError_; }
  // Loads FileName for an area of AreaWidth x AreaHeight and turns it upright by Orientation. A
  // failure drops the previous picture, sets the failed load state and keeps the message.
  virtual bool LoadPicture(std::int32_t areaWidth, std::int32_t areaHeight, const std::string& fileName,
                           std::int32_t orientation);

  void AssignSettings(TSlideShowObject* source) override;
  std::int32_t GetStreamVersion() override { return 2; }
  bool WriteToStream(IZirpStream& stream) override;
  bool ReadFromStream(IZirpStream& stream, TPropertyHeader& header) override;
  bool ReadFromOldStream(IZirpStream& stream) override;
  // Also drops the picture, the play helper and the load state.
  void Reset() override;
  bool IsPrepared() override { return bitmap_ != nullptr || loadState_ != kLoadStateOk; }

 protected:
  // Kind 1 drops the prepared picture, so that the next preparation loads again.
  void DoChange(std::uint16_t kinds, TObject* changedBy) override;

 private:
  template <class T>
  void SetSetting(T& field, T value) {
    if (field == value) return;
    field = value;
    NotifyChanged(8, nullptr);
  }
  bool ReadSettings(IZirpStream& stream, std::int32_t headerVersion);
  TChangeNotifyEvent AdaptListener();

 protected:
  // The resampler number the show's properties name, or -1 outside a show.
  std::int32_t ShowResampler(bool prepare);
  // The show's quality preset, 2 outside a show.
  std::uint8_t QualityPreset();
  // The prepared picture itself, for the scaling steps of subclasses (replaced in place).
  std::unique_ptr<TBitmap32>& BitmapSlot() { return bitmap_; }
  // Replaces the contained property object.
  void SetProperties(const Ref<IProperty>& properties) { properties_ = properties; }
  // Runs Work timed; when it succeeds the time goes into the benchmark under Key, against the amount
  // Measure then makes.
  bool TimedStep(const char* key, const std::function<BenchmarkValuePtr()>& measure, const std::function<bool()>& work);
  // Puts the object in the failed state: it paints its placeholder and counts as prepared, so the
  // player does not retry it.
  void SetLoadFailed() { loadState_ = kLoadStateFailed; }
  // A picture that could not be loaded fills Output with its placeholder for its time (not on the
  // final call, which would burn it into what stays visible).
  void PlayPlaceholder(TBitmap32& output, bool finalCall);
  // TimedStep for a picture of Width x Height.
  bool TimedPictureStep(const char* key, std::int32_t width, std::int32_t height, const std::function<bool()>& work);

 private:
  std::unique_ptr<TBitmap32> bitmap_;
  std::unique_ptr<TBaseBitmapPlayHelper> playHelper_;
  Ref<IProperty> properties_;
  std::int32_t loadState_ = kLoadStateOk;
  std::string loadError_;
  std::uint8_t fitMode_ = kFitInside;
  std::uint8_t alignment_ = kAlignCenter;
  TOwned<TPositionTrack> positionTrack_;
  bool scaleToArea_ = true;
  std::uint8_t prescaleMode_ = 2;
  std::uint32_t backgroundColor_ = 0xFF000000;
  std::uint8_t blendMode_ = 0;
  std::uint8_t storedOrientation_ = 0;
};

// Lengthens Object to the time of its position track's last key (change kind 2 from Editor, between
// the editor's begin and end of update); False when it is long enough.
bool SyncDurationToPath(TVisualDesignHelperBase* editor, TBaseBitmapSlideShowObject* object);

}  // namespace ost
