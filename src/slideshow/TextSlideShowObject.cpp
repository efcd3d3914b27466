/*
 * Implements the text object: a simple text with an in/out effect pair, an optional transparency
 * curve and a motion path of rectangle keys. For playback, AddInitSteps queues an effect
 * preparation step, and InitializeStep prepares both effects at the target size. PlayFrame then
 * draws either the running effect or the plain text into the rectangle PlayRect computes, and
 * returns how long it is until the next frame is needed. The motion path is the same object the
 * preview editor edits; the object links and unlinks the editor through its Object field.
 * WriteToStream writes four sub-chunks in a fixed order, ReadFromStream reads them back in that
 * order, and ReadFromOldStream reads the older layout.
 */
#include "slideshow/TextSlideShowObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "editing/BaseMultiPropEditorSrcListImp.h"
#include "imaging/Bitmap32Imp.h"
#include "persistence/PluginStreaming.h"
#include "slideshow/BaseBitmapSlideShowObject.h"
#include "slideshow/Benchmark.h"
#include "slideshow/PathTextEffectPlugin.h"
#include "slideshow/TextPreviewEditor.h"
#include "slideshow/TextSlideShowObjectComponent.h"
#include "slideshow/TextSlideShowObjectProperties.h"

namespace ost {

namespace {

// Serves both as the init level and as the step id of effect preparation, and equals the value
// GetMaxInitLevel returns.
constexpr std::int32_t kStepTextEffects = 2;
constexpr std::int32_t kTextEffectsCost = 100;

// NaN gives 0, and values beyond the int32 range are clamped before rounding; a time of 3e9
// therefore gives 2147483647 instead of an undefined cast.
std::int32_t SaturatedRound(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<std::int32_t>(Round(std::clamp(v, -2147483648.0, 2147483647.0)));
}

// Reduces Result (ms until the next call, -1 every frame) by when Track next changes after T.
template <class Track>
void ReduceByTrack(Track* track, std::int32_t t, std::int64_t& result) {
  if (!track) return;
  // A next change time of -1 leaves Result unchanged, and 0 forces every frame. Otherwise the wait
  // is cut to the gap: at t 1000 with Result 4000 and a change at 2500, Result becomes 1500. A
  // change at or before t gives -1.
  const double next = track->GetNextChangeTime(t);
  const std::int32_t k = SaturatedRound(next);
  if (k == -1) return;
  if (k == 0) {
    result = -1;
    return;
  }
  if (result == -1) return;
  result = std::min<std::int64_t>(result, std::int64_t{k} - t);
  if (result <= 0) result = -1;
}

void DrawEffect(TVectorTextEffect& effect, TVectorTextExt& vt, TBitmap32& target, std::int32_t t,
                const TFloatRect& r, std::unique_ptr<TRectList>& rects) {
  // Effects draw at their own positions, so any matrix left over from an earlier plain-text draw
  // is cleared first.
  vt.UseMatrix = false;
  vt.Matrix = IdentityMatrix;
  rects = effect.Draw(&target, t, r.Left, r.Top, false);
}

}  // namespace

TTextSlideShowObject::TTextSlideShowObject() : motionPath_(MakeOwned<TPositionTrack>()) {
  // Gives the new path its default single key, so the path is not empty after construction.
  ResetMotionPath();
  // The property works on this object through its ITransparency side.
  transparencyProperty_ = Make<TSlideShowObjectTransparencyProperty>(static_cast<ITransparency*>(this));
}

TTextSlideShowObject::~TTextSlideShowObject() = default;

void TTextSlideShowObject::BeforeDestruction() {
  // An editor someone still holds must not reach the object any more.
  if (auto* own = dynamic_cast<TTextPreviewEditor*>(PreviewEditor())) own->Object = nullptr;
  transparencyProperty_ = nullptr;
  Implements::BeforeDestruction();
}

// ---- motion path

void TTextSlideShowObject::ResetMotionPath() {
  // Keys hold a centre and a size as fractions of the target: centre 0.5 and size 0.5 span
  // 0.25..0.75 on both axes.
  motionPath_->DeleteAllKeys();
  TTimeRect* key = motionPath_->AddKey();
  key->SetX(0.5);
  key->SetY(0.5);
  key->SetWidth(0.5);
  key->SetHeight(0.5);
}

TDoubleRect TTextSlideShowObject::GetPositionRect() {
  // An empty path reports an all-zero rectangle.
  if (motionPath_->GetKeyCount() == 0) return {};
  const TTimeRect* key = motionPath_->GetKey(0);
  return {key->GetLeft(), key->GetTop(), key->GetRight(), key->GetBottom()};
}

void TTextSlideShowObject::SetPositionRect(const TDoubleRect& r) {
  // A path emptied by ClearMotionPath first gets the default key, so key 0 always exists before it
  // is set.
  if (motionPath_->GetKeyCount() == 0) {
    TTimeRect* key = motionPath_->AddKey();
    key->SetX(0.5);
    key->SetY(0.5);
    key->SetWidth(0.5);
    key->SetHeight(0.5);
  }
  // An unchanged rectangle sends no change notification.
  if (GetPositionRect() == r) return;
  TTimeRect* key = motionPath_->GetKey(0);
  // For example, r = (0.1, 0.2, 0.5, 0.6) gives centre (0.3, 0.4) and size 0.4 x 0.4.
  key->SetX((r.Left + r.Right) / 2);
  key->SetY((r.Top + r.Bottom) / 2);
  key->SetWidth(r.Right - r.Left);
  key->SetHeight(r.Bottom - r.Top);
  NotifyChanged(kChangePosition, this);
}

void TTextSlideShowObject::SetPathMode(std::uint8_t value) {
  pathMode_ = value;
  // Only mode 2 makes the track follow the path; mode 3 leaves FollowPath false.
  motionPath_->FollowPath = value == 2;
  NotifyChanged(kChangeTextPathMode, this);
}

void TTextSlideShowObject::SetPathTransformMode(std::uint8_t value) {
  pathTransformMode_ = value;
  NotifyChanged(kChangeTextPathMode, this);
}

void TTextSlideShowObject::AttachMotionPath() {
  // The vector text receives a pointer to the object's own path; the object keeps ownership of it.
  VectorText().PathMode = pathMode_;
  VectorText().Path = motionPath_.get();
}

// ---- transparency and effects

TTransparencyCurve* TTextSlideShowObject::CreateTransparencyCurve() {
  // The curve is made only once; later calls return the same curve.
  if (!transparency_) transparency_ = MakeOwned<TTransparencyCurve>();
  return transparency_.get();
}

void TTextSlideShowObject::SetTextEffect(const TComplexVectorTextEffect* effect) {
  if (!effect) {
    textEffect_.reset();
  } else if (effect != textEffect_.get()) {
    if (!textEffect_) textEffect_ = std::make_unique<TComplexVectorTextEffect>();
    // The pair is copied into the object's own instance, so the caller keeps its effect.
    textEffect_->Assign(*effect);
  }
  NotifyChanged(kChangeEffect, this);
}

void TTextSlideShowObject::CreateDefaultTextEffect() {
  auto pair = std::make_unique<TComplexVectorTextEffect>();
  pair->Name = "Alphablending";
  TOwned<TSimpleZoomVectorTextEffect> fade = MakeOwned<TSimpleZoomVectorTextEffect>();
  fade->ZoomX = 1;
  fade->ZoomY = 1;
  fade->CharacterOverlap = 9999;
  fade->MakeAppearing();
  fade->Move = 0;
  fade->RandomOrder = 0;
  fade->Fade = 1;
  pair->SetInEffect(TOwned<TVectorTextEffect>(std::move(fade)));
  // Replaces any existing pair without sending a change notification.
  textEffect_ = std::move(pair);
}

// ---- playback

void TTextSlideShowObject::AddInitSteps(TObject* player, std::int32_t level) {
  Implements::AddInitSteps(player, level);
  TSlideShowObjectInitializationList* list = GetInitList();
  if (!list) return;
  // The step is added when the player asks for exactly this level, or for all levels while the
  // list's level is still below 2.
  if (level == kStepTextEffects || (level == kInitAllLevels && list->GetLevel() < kStepTextEffects)) {
    const std::int32_t cost =
        GetGlobalBenchmark().EstimateTime(kBenchTextEffects, TIntegerBenchmarkValue::Create(0), kTextEffectsCost);
    list->Add({kStepTextEffects, kStepTextEffects, cost});
  }
}

bool TTextSlideShowObject::InitializeStep(const Ref<IBitmap32>& target, TObject* player, std::int32_t step) {
  if (step != kStepTextEffects) return Implements::InitializeStep(target, player, step);
  TStopWatch watch;
  // A null target prepares the effects for a 0 x 0 area.
  const std::int32_t w = target ? target->GetWidth() : 0, h = target ? target->GetHeight() : 0;
  if (textEffect_) {
    VectorText().SetScale(GetScaleFactor(w, h));
    if (TVectorTextEffect* in = textEffect_->GetInEffect()) {
      // Each effect is switched to its role (appearing or disappearing) before Prepare, whatever
      // state it was stored in.
      if (auto* role = dynamic_cast<IVectorTextInEffect*>(in)) role->MakeAppearing();
      in->Prepare({0, 0, w, h}, &VectorText());
    }
    if (TVectorTextEffect* out = textEffect_->GetOutEffect()) {
      if (auto* role = dynamic_cast<IVectorTextOutEffect*>(out)) role->MakeDisappearing();
      out->Prepare({0, 0, w, h}, &VectorText());
    }
  }
  // The time is recorded even when there is no effect pair.
  BenchmarkValuePtr value = TIntegerBenchmarkValue::Create(0);
  value->SetTime(watch.Stop());
  GetGlobalBenchmark().AddValue(kBenchTextEffects, std::move(value));
  return true;
}

void TTextSlideShowObject::PreparePlayback() {
  Implements::PreparePlayback();
  // This overwrites pathMode_ itself, so a later WriteToStream stores 0.
  if (motionPath_->GetKeyCount() <= 1) pathMode_ = 0;
}

TFloatRect TTextSlideShowObject::PlayRect(TBitmap32& backBuffer, std::int32_t t) {
  const TRect bounds = backBuffer.BoundsRect();
  // Other placements keep the rectangle CalcTextRect returns; only free placement re-centres it on
  // the path.
  TFloatRect r = CalcTextRect(bounds, GetTextBounds());
  TPositionTrack& path = *motionPath_;
  // FollowPath is set again here because PreparePlayback may have changed the mode.
  path.FollowPath = pathMode_ == 2;
  const double first = path.GetFirstKeyTime(), last = path.GetLastKeyTime();
  // Text time is held inside the key span. std::max keeps the upper bound no lower than the lower
  // one, which std::clamp requires.
  VectorText().Time = std::clamp<double>(t, first, std::max(first, last));
  // With keys at 0 and 3000, any t of 3000 or more, or of 0 or less, counts as being at the path
  // end.
  atPathEnd_ = t >= last || t <= first;
  if (GetPlacement() == kPlacementFree && path.GetKeyCount() > 0) {
    const auto key = path.GetValueAt(t);
    if (key) {
      const float w = r.Right - r.Left, h = r.Bottom - r.Top;
      // Centre fractions are scaled by the buffer's right and bottom edges: X 0.5 on a buffer 1920
      // wide gives cx 960, and the rectangle keeps its width around that centre.
      const float cx = static_cast<float>(key->GetX() * bounds.Right);
      const float cy = static_cast<float>(key->GetY() * bounds.Bottom);
      r = {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
    }
  }
  return r;
}

std::unique_ptr<TRectList> TTextSlideShowObject::PaintText(TBitmap32& target, const TFloatRect& r, bool atPathEnd) {
  (void)atPathEnd;  // the path layout of the vector text places the characters alike at its ends
  TVectorTextExt& vt = VectorText();
  vt.UseMatrix = false;
  vt.Matrix = IdentityMatrix;
  return vt.DrawToRect(r, &target, false);
}

std::int32_t TTextSlideShowObject::PlayFrame(TBitmap32& backBuffer, TBitmap32* frontBuffer, std::int32_t playerTime,
                                             bool finalCall) {
  SetPlayState(kPlayPlaying);
  const std::int32_t t = LocalTime(playerTime);
  const std::int32_t duration = GetDuration();
  TVectorTextExt& vt = VectorText();
  // Without curve keys, the current MasterAlpha is kept; curve values are clamped to 0..255 before
  // narrowing.
  if (transparency_ && transparency_->GetKeyCount() > 0)
    vt.MasterAlpha = static_cast<std::uint8_t>(std::clamp(transparency_->GetIntegerAt(t), 0, 255));
  const TFloatRect r = PlayRect(backBuffer, t);
  ClearUpdateRects();
  TVectorTextEffect* in = textEffect_ ? textEffect_->GetInEffect() : nullptr;
  TVectorTextEffect* out = textEffect_ ? textEffect_->GetOutEffect() : nullptr;
  TVectorTextEffect* running = nullptr;
  std::int64_t result = -1;
  // Take duration 5000, an in-effect of 1000 and an out-effect of 800. At t 600 the in-effect
  // runs, and at t 4500 the out-effect runs. At t 2000 the plain text is drawn, and the wait
  // becomes 5000 - 800 - 2000 = 2200, the time until the out-effect starts.
  if (in && in->GetDuration() >= t)
    running = in;
  else if (out && std::int64_t{duration} - out->GetDuration() < t)
    running = out;
  else if (out)
    result = std::int64_t{duration} - out->GetDuration() - t;
  // Objects that stay visible also draw into the front buffer, but only on the final call.
  const bool stay = finalCall && frontBuffer && GetStayVisible();
  if (running) {
    std::unique_ptr<TRectList> rects;
    DrawEffect(*running, vt, backBuffer, t, r, rects);
    AddUpdateRects(std::move(rects));
    // The front buffer's rectangles are not added to the update rectangles.
    if (stay) DrawEffect(*running, vt, *frontBuffer, t, r, rects);
    // An effect changes every frame.
    return -1;
  }
  // Fully transparent text draws nothing but still reports when it next changes.
  if (vt.MasterAlpha != 0) {
    AddUpdateRects(PaintText(backBuffer, r, atPathEnd_));
    if (stay) PaintText(*frontBuffer, r, atPathEnd_);
  }
  // Without an out-effect, the wait runs to the object's end: duration 5000 at t 1200 gives 3800.
  if (result == -1) result = std::int64_t{duration} - t;
  // Pending path or curve changes can shorten the wait.
  ReduceByTrack(motionPath_.get(), t, result);
  ReduceByTrack(transparency_.get(), t, result);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(result, INT32_MIN, INT32_MAX));
}

bool TTextSlideShowObject::PaintToBitmap(const Ref<IBitmap32>& target, bool merge) {
  TBitmap32* bitmap = GetTBitmap32(target);
  // A target without a TBitmap32 counts as painted.
  if (!bitmap) return true;
  // Merge mode applies to this paint only; it is set back to blend after the text is drawn.
  bitmap->SetCombineMode(merge ? cmMerge : cmBlend);
  const TFloatRect r = CalcTextRect(bitmap->BoundsRect(), GetTextBounds());
  // Below the picture, the text wraps without a fixed width. Otherwise the wrap width follows the
  // first key's rectangle for free placement, or the whole target for other placements.
  if (GetPlacement() == kPlacementBelowPicture) {
    VectorText().InvalidateLayout();
    VectorText().FixedWrapWidth = 0;
  } else {
    SetWrapWidthFor(GetPlacement() == kPlacementFree ? GetPositionRect() : TDoubleRect{0, 0, 1, 1});
  }
  PaintText(*bitmap, r, false);
  bitmap->SetCombineMode(cmBlend);
  return true;
}

void TTextSlideShowObject::Reset() {
  Implements::Reset();
  if (textEffect_) {
    if (TVectorTextEffect* in = textEffect_->GetInEffect()) in->Reset();
    if (TVectorTextEffect* out = textEffect_->GetOutEffect()) out->Reset();
  }
}

std::int32_t TTextSlideShowObject::GetAnimationEndTime() {
  // Takes the later of the path's and the curve's last key times; a path ending at 4000 and a
  // curve ending at 6500 give 6500.
  double end = motionPath_->GetLastKeyTime();
  if (transparency_) end = std::max(end, transparency_->GetLastKeyTime());
  return SaturatedRound(end);
}

TVisualDesignHelperBase* TTextSlideShowObject::CreatePreviewEditor() { return New<TTextPreviewEditor>(); }

void TTextSlideShowObject::AttachPreviewEditor(TVisualDesignHelperBase* editor) {
  Implements::AttachPreviewEditor(editor);
  // Item editors work directly on the object's own path, so designer edits change the object
  // without a copy.
  if (auto* item = dynamic_cast<TVisualDesignHelperItemEditorBase*>(editor)) item->SetPath(motionPath_.get());
  if (auto* own = dynamic_cast<TTextPreviewEditor*>(editor)) own->Object = this;
}

void TTextSlideShowObject::ClosePreviewEditor() {
  // The editor is unlinked before the base closes it, so an editor that is still held no longer
  // points at this object.
  if (auto* own = dynamic_cast<TTextPreviewEditor*>(PreviewEditor())) own->Object = nullptr;
  Implements::ClosePreviewEditor();
}

std::string TTextSlideShowObject::GetPageFrameClassName(const TGUID& page) {
  if (page == kTextMotionPropertyPage) return kTextMotionPropertyFrame;
  if (page == kTextTransparencyPropertyPage) return kTransparencyPropertyFrame;
  if (page == kTextPropertyPage) return GetPropertyFrameClassName();
  return {};
}

Ref<IGUIDList> TTextSlideShowObject::GetSupportedProperties() {
  Ref<IGUIDList> list = Implements::GetSupportedProperties();
  list->Add(kTextMotionPropertyPage);
  list->Add(kTextTransparencyPropertyPage);
  return list;
}

void TTextSlideShowObject::AddPropertySources(const TGUID& pageGUID, Ref<IInterfaceList>& list) {
  if (!list) list = Make<TIBaseMultiPropEditorSrcList>();
  // The transparency property is offered on its own page and on the common page.
  if (pageGUID == kTextTransparencyPropertyPage || pageGUID == kCommonPropertyPage)
    AddMultiPropEditorSource(list, transparencyProperty_);
  Implements::AddPropertySources(pageGUID, list);
}

std::uint8_t TTextSlideShowObject::GetAttribute(std::uint8_t kind, void* buffer, std::uint32_t bufferSize,
                                                std::int32_t& valueType) {
  const std::uint8_t status = Implements::GetAttribute(kind, buffer, bufferSize, valueType);
  // Flags are added only when the base succeeded for kind 2. The first two bytes are copied with
  // memcpy so no alignment is assumed. For example, base flags 0x0001 with a pair and 3 keys
  // become 0x0209.
  if (status == 0 && kind == 2) {
    std::uint16_t value;
    std::memcpy(&value, buffer, 2);
    if (textEffect_) value |= 0x08;
    if (motionPath_->GetKeyCount() > 1) value |= 0x200;
    std::memcpy(buffer, &value, 2);
  }
  return status;
}

// ---- copying and streaming

void TTextSlideShowObject::AssignSettings(TSlideShowObject* source) {
  Implements::AssignSettings(source);
  auto* text = dynamic_cast<TTextSlideShowObject*>(source);
  // For a source that is not a text object, or for the object itself, only the base settings are
  // copied.
  if (!text || text == this) return;
  // The pair is cloned, so the two objects never share effects.
  textEffect_ = text->textEffect_ ? text->textEffect_->Clone() : nullptr;
  // Resetting first means a source without a curve leaves this object without one too.
  transparency_.reset();
  if (text->transparency_) CreateTransparencyCurve()->AssignKeys(*text->transparency_);
  motionPath_->AssignKeys(*text->motionPath_);
  pathTransformMode_ = text->pathTransformMode_;
  pathMode_ = text->pathMode_;
  // FollowPath is set again to match the copied mode.
  motionPath_->FollowPath = pathMode_ == 2;
}

bool TTextSlideShowObject::WriteToStream(IZirpStream& stream) {
  // If the base fails, nothing of this object's data is written.
  if (!Implements::WriteToStream(stream)) return false;
  try {
    {
      // All four sub-chunks are written in this order, even when empty, because the reader expects
      // all four.
      TWriteSubChunkScope chunk(stream);
      stream.WriteByte(pathTransformMode_);
      stream.WriteByte(pathMode_);
      chunk.Close();
    }
    {
      TWriteSubChunkScope chunk(stream);
      // Without a curve the sub-chunk stays empty, which the reader detects from its content size.
      if (transparency_ && !transparency_->SaveToStream(stream)) return false;
      chunk.Close();
    }
    {
      TWriteSubChunkScope chunk(stream);
      if (!motionPath_->SaveToStream(stream)) return false;
      chunk.Close();
    }
    {
      TWriteSubChunkScope chunk(stream);
      if (textEffect_ && !textEffect_->SaveToZirpStream(stream)) return false;
      chunk.Close();
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// Path modes 2 and 3 are kept in memory only.
std::uint8_t StoredPathMode(std::uint8_t mode) {
  if (mode == 2) return 0;
  if (mode == 3) return 1;
  return mode;
}

}  // namespace

bool TTextSlideShowObject::ReadFromStream(IZirpStream& stream, TPropertyHeader& header) {
  if (!Implements::ReadFromStream(stream, header)) return false;
  try {
    {
      TReadSubChunkScope chunk(stream);
      pathTransformMode_ = stream.ReadByte();
      // A record may end after the transform byte, and then the path mode keeps its current value.
      // SetPathMode also sets FollowPath and sends a notification.
      if (!stream.EndOfSubChunk()) SetPathMode(StoredPathMode(stream.ReadByte()));
    }
    // Reset first, so a record with an empty curve sub-chunk leaves the object without a curve.
    transparency_.reset();
    {
      TReadSubChunkScope chunk(stream);
      if (chunk.ContentSize() > 0 && !CreateTransparencyCurve()->LoadFromStream(stream)) return false;
    }
    // Cleared so that the path holds only the stored keys, not the default key or earlier keys.
    motionPath_->DeleteAllKeys();
    {
      TReadSubChunkScope chunk(stream);
      if (!motionPath_->LoadFromStream(stream)) return false;
    }
    textEffect_.reset();
    {
      TReadSubChunkScope chunk(stream);
      if (chunk.ContentSize() > 0) {
        auto pair = std::make_unique<TComplexVectorTextEffect>();
        if (!pair->LoadFromZirpStream(stream)) return false;
        // An effect whose stored class nobody knows is lost (a damaged name): the text would appear
        // without it and no one would know. The record is refused instead, naming the object.
        if (!pair->UnknownEffectClass.empty()) return false;
        // Only a pair that loaded fully, with every class known, replaces the effect reset above.
        textEffect_ = std::move(pair);
      }
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TTextSlideShowObject::ReadFromOldStream(IZirpStream& stream) {
  // The simple text's fields set the position rectangle: the size the oldest paths keep.
  if (!Implements::ReadFromOldStream(stream)) return false;
  try {
    // Taken after the base read has set the position rectangle; it sizes the first converted key.
    const TDoubleRect start = GetPositionRect();
    transparency_.reset();
    {
      TReadSubChunkScope chunk(stream);
      if (chunk.ContentSize() > 0 && !CreateTransparencyCurve()->LoadFromStream(stream)) return false;
    }
    {
      TReadSubChunkScope chunk(stream);
      // Both parts of this sub-chunk are optional: the path and the transform byte are each read
      // only while data remains.
      if (!stream.EndOfSubChunk()) {
        motionPath_->DeleteAllKeys();
        if (!motionPath_->LoadFromStream(stream)) return false;
      }
      if (!stream.EndOfSubChunk()) pathTransformMode_ = stream.ReadByte();
    }
    { TReadSubChunkScope chunk(stream); }
    {
      TReadSubChunkScope chunk(stream);
      if (chunk.ContentSize() > 0) {
        // The oldest-form path is read into a separate track and copied key by key, replacing any
        // path read above.
        TOwned<TPositionTrack> legacy = MakeOwned<TPositionTrack>();
        if (!legacy->LoadFromStream(stream)) return false;
        motionPath_->DeleteAllKeys();
        for (int i = 0; i < legacy->GetKeyCount(); ++i) {
          const TTimeRect* from = legacy->GetKey(i);
          TTimeRect* key = motionPath_->AddKey();
          key->SetTime(from->GetTime());
          key->SetEdgeType(from->GetEdgeType());
          key->SetX(from->GetX());
          key->SetY(from->GetY());
          key->SetAngle(from->GetAngle());
          // The first key keeps the object's position size; the later ones take the previous size.
          key->SetWidth(i == 0 ? start.Right - start.Left : kSizeOfPreviousKey);
          key->SetHeight(i == 0 ? start.Bottom - start.Top : kSizeOfPreviousKey);
        }
      }
    }
    textEffect_.reset();
    {
      TReadSubChunkScope chunk(stream);
      if (chunk.ContentSize() > 0) {
        auto pair = std::make_unique<TComplexVectorTextEffect>();
        if (!pair->LoadFromZirpStream(stream)) return false;
        // An effect whose stored class nobody knows is lost (a damaged name): the text would appear
        // without it and no one would know. The record is refused instead, naming the object.
        if (!pair->UnknownEffectClass.empty()) return false;
        textEffect_ = std::move(pair);
      }
    }
    // A record without any keys gets the default key, so the path is not left empty.
    if (motionPath_->GetKeyCount() == 0) ResetMotionPath();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- registration

void RegisterTextSlideShowObjectClasses() {
  RegisterSlideShowObjectClass(TTextSlideShowObject::StaticClass());
  // Composite objects store their caption by this class name.
  RegisterClass(TTextSlideShowObjectComponent::StaticClass());
  // The effect classes are registered so that effect pairs in records can be read.
  RegisterVectorTextEffectClasses();
}

void UnregisterTextSlideShowObjectClasses() {
  // Unregisters in the reverse order of registration.
  UnregisterVectorTextEffectClasses();
  UnRegisterClass(TTextSlideShowObjectComponent::StaticClass());
  UnregisterSlideShowObjectClass(TTextSlideShowObject::StaticClass());
}

}  // namespace ost
