/*
 * Implements a slide-show object that draws many small copies of loaded pictures moving across its
 * area. The file names live in one text field, which readers split with GetFileList; edits either
 * append CR LF terminated names or rebuild the text with JoinLines. InitializeParticles, reached
 * from PrepareBitmap or the staged LoadFiles step, loads and scales the pictures into bitmaps_ and
 * places Count particles that point into them. PaintTo shows the placeholder until that has run.
 * PlayFrame advances each particle by the elapsed time, restarts those that have crossed, adds the
 * sideways offset and draws them through DrawParticles.
 */
#include "slideshow/ParticleSlideShowObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "editing/BaseMultiPropEditorSrcListImp.h"
#include "framework/StringListImp.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/RectTools.h"
#include "imaging/bitmap/Resamplers.h"
#include "imaging/bitmap/Transforms.h"
#include "persistence/FileAccessTools.h"
#include "persistence/PluginStreaming.h"
#include "platform/SysUtils.h"
#include "platform/codecs/PictureFormats.h"
#include "slideshow/SlideShowInt.h"
#include "slideshow/SlideShowPropertiesInt.h"

namespace ost {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// The diagonal of the square [-1, 1] x [-1, 1], whose side is 2, so 2 x sqrt(2).
constexpr float kSquareDiagonal = 2.8284271f;  // sqrt(8)
constexpr const char* kBenchLoadFiles = "LoadFiles";
constexpr std::int32_t kInitStepLoadFiles = 1;
// Used as the fallback cost per file when the benchmark has no measurement, with at least one file
// counted.
constexpr std::int32_t kLoadFileCostPerFile = 250;
// Documents above this version store the ClipToArea byte in the old layout.
constexpr std::int32_t kOldVersionWithClip = 773;

// Clamps to the int32 range before the cast, so an oversized or negative result saturates instead
// of overflowing the conversion.
std::int32_t RoundToInt(double v) {
  return static_cast<std::int32_t>(std::clamp<double>(Round(v), INT32_MIN, INT32_MAX));
}

}  // namespace

// ---- particles

void TParticle::Reset(TParticleRandom& random) {
  // Clears all motion and position fields, so a restarted particle keeps nothing from its previous
  // pass.
  VX = VY = SideX = SideY = X = Y = StartX = StartY = Distance = 0;
  // The phase is uniform in [0, 1); PlayFrame turns it into a per-particle offset of the sway
  // angle and, above 0.5, into the opposite turning sense.
  Phase = static_cast<float>(random.Next());
  Scale = 1;
}

// Answers 1 without a picture, so callers never get a zero size.
std::int32_t TBitmapParticle::GetWidth() const { return Picture ? Picture->Width() : 1; }

std::int32_t TBitmapParticle::GetHeight() const { return Picture ? Picture->Height() : 1; }

void TBitmapParticle::Draw(TBitmap32& target, const TRect& area, TRect& bounds, bool merge, bool scaleToArea,
                           std::uint8_t alpha, float angle) {
  // Cleared first so that a call that draws nothing reports an empty area.
  bounds = {};
  if (!Picture || Picture->Width() <= 0 || Picture->Height() <= 0) return;
  const std::int32_t pw = Picture->Width(), ph = Picture->Height();
  const std::int32_t aw = RectWidth(area), ah = RectHeight(area);
  // Maps the unit square to pixels: X = -1 gives area.Left and X = 1 gives area.Left + width. For
  // example, X = 0 in a 400 wide area at Left 100 gives cx = 300.
  const std::int32_t cx = area.Left + RoundToInt(aw * (X + 1.0) / 2), cy = area.Top + RoundToInt(ah * (Y + 1.0) / 2);
  // The picture is centred on (cx, cy) at its own size.
  bounds = TRect{cx - pw / 2, cy - ph / 2, cx - pw / 2 + pw, cy - ph / 2 + ph};
  Picture->SetMasterAlpha(alpha);
  Picture->SetCombineMode(merge ? cmMerge : cmBlend);
  std::int32_t w = pw, h = ph;
  // The longer side becomes min(width, height) x Scale, and the other side keeps the aspect ratio.
  // For example, a 40 x 20 picture in a 400 x 300 area with Scale 0.1 gives s = 300, w = 30 and h
  // = 15.
  if (scaleToArea) {
    const double s = std::min(aw, ah);
    if (pw > ph) {
      w = RoundToInt(s * Scale);
      h = RoundToInt(static_cast<double>(ph) / pw * w);
    } else {
      h = RoundToInt(s * Scale);
      w = RoundToInt(static_cast<double>(pw) / ph * h);
    }
    SetBitmap32ResamplerIndex(*Picture, 0);
  }
  if (angle != 0) {
    // Turned with the object: the picture's place in the area, then the area's turn about its centre.
    TAffineTransformation t;
    t.SrcRect = TFloatRect{0, 0, static_cast<float>(pw), static_cast<float>(ph)};
    t.Scale(static_cast<float>(w) / pw, static_cast<float>(h) / ph);
    t.Translate(static_cast<float>((aw - pw) * (X + 1.0) / 2), static_cast<float>((ah - ph) * (Y + 1.0) / 2));
    t.Rotate(static_cast<float>(aw) / 2, static_cast<float>(ah) / 2, -angle);
    t.Translate(static_cast<float>(area.Left), static_cast<float>(area.Top));
    Transform(target, *Picture, t, target.ClipRect());
    bounds = t.GetTransformedBounds();
  } else {
    target.Draw(TRect{bounds.Left, bounds.Top, bounds.Left + w, bounds.Top + h}, Picture->BoundsRect(), *Picture);
  }
  // The picture is shared by every particle that uses the same file, so its alpha and combine mode
  // are put back for the next particle.
  Picture->SetCombineMode(cmBlend);
  Picture->SetMasterAlpha(255);
}

// Works on the square of side 2 centred at the origin. With angle 0 from (0, 0) it takes the right
// edge and returns 1. With the default direction of about 3π/2 from (0, 0.5) it takes the bottom
// edge and returns |1.5 / sin a| = 1.5.
double DistanceToSquareBorder(double angle, double x, double y) {
  // Normalises the angle to [0, 2π) so the quadrant tests below cover every input.
  double a = std::fmod(angle, kTwoPi);
  if (a < 0) a += kTwoPi;
  const double t = std::tan(a);
  enum { kTop, kLeft, kBottom, kRight } edge;
  // In each quadrant it compares where the ray crosses the nearer vertical line against the
  // horizontal border, to decide which of the two candidate edges it reaches first.
  if (a < kTwoPi / 4)
    edge = y + std::abs((1 - x) * t) >= 1 ? kTop : kRight;
  else if (a < kTwoPi / 2)
    edge = y + std::abs((x + 1) * t) < 1 ? kLeft : kTop;
  else if (a < kTwoPi * 3 / 4)
    edge = y - std::abs((x + 1) * t) > -1 ? kLeft : kBottom;
  else
    edge = y - std::abs((1 - x) * t) > -1 ? kRight : kBottom;
  double d = 0;
  switch (edge) {
    case kTop: d = std::abs((1 - y) / std::sin(a)); break;
    case kLeft: d = std::abs((x + 1) / std::cos(a)); break;
    case kBottom: d = std::abs((y + 1) / std::sin(a)); break;
    case kRight: d = std::abs((1 - x) / std::cos(a)); break;
  }
  // A zero sine or cosine can make the quotient infinite, or a NaN input can make it NaN; both
  // become 0.
  return std::isfinite(d) ? d : 0;
}

// ---- the property

bool TParticleSlideShowObjectProperty::Compare(const Ref<IInterface>& other) {
  // Answers false when either side lacks the particle settings interface. Otherwise it compares
  // each setting exactly, floats included.
  const Ref<IParticleSlideShowObjectProperties> theirs = QueryAs<IParticleSlideShowObjectProperties>(other.get());
  const Ref<IParticleSlideShowObjectProperties> own = QueryAs<IParticleSlideShowObjectProperties>(Controller());
  if (!theirs || !own) return false;
  return own->GetDirection() == theirs->GetDirection() && own->GetSpeed() == theirs->GetSpeed() &&
         own->GetReserved() == theirs->GetReserved() && own->GetCount() == theirs->GetCount() &&
         own->GetSize() == theirs->GetSize() && own->GetMode() == theirs->GetMode() &&
         own->GetAmplitude() == theirs->GetAmplitude() && own->GetFrequency() == theirs->GetFrequency() &&
         own->GetClipToArea() == theirs->GetClipToArea();
}

// ---- the object

TParticleSlideShowObject::TParticleSlideShowObject()
    : particleProperty_(
          Make<TParticleSlideShowObjectProperty>(static_cast<IParticleSlideShowObjectProperties*>(this))) {
  // The same two calls are repeated after each stream read, so loaded data cannot switch them back
  // on.
  SetEffectMode(false);
  DisablePrescaling();
}

TParticleSlideShowObject::~TParticleSlideShowObject() = default;

void TParticleSlideShowObject::BeforeDestruction() {
  // Drops the contained property, which was created with this object as its controller, before the
  // base teardown runs.
  particleProperty_ = nullptr;
  Implements::BeforeDestruction();
}

void TParticleSlideShowObject::FreeLists() {
  particles_.clear();
  bitmaps_.clear();
}

void TParticleSlideShowObject::Reset() {
  Implements::Reset();
  FreeLists();
  // -1 makes the next PlayFrame measure its elapsed time from the show start.
  lastPlayTime_ = -1;
}

Ref<IStringList> TParticleSlideShowObject::GetFileList() {
  Ref<IStringList> list(Make<TInterfacedStringList>());
  std::size_t start = 0;
  // Splits on LF and strips a trailing CR. For example, "a\r\nb\r\n" gives a and b with no empty
  // last entry, because the loop ends when start reaches the end. Empty lines in the middle stay
  // as empty entries.
  while (start < fileNames_.size()) {
    std::size_t end = fileNames_.find('\n', start);
    if (end == std::string::npos) end = fileNames_.size();
    std::string line = fileNames_.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    list->Add(line);
    start = end + 1;
  }
  return list;
}

namespace {

std::string JoinLines(const Ref<IStringList>& list) {
  std::string text;
  // Each entry is written followed by CR LF, the layout GetFileList splits, so a split and join
  // keeps the entries unchanged.
  for (int i = 0; i < list->GetCount(); ++i) text += list->Get(i) + "\r\n";
  return text;
}

}  // namespace

void TParticleSlideShowObject::DeleteFileName(std::int32_t index) {
  Ref<IStringList> list = GetFileList();
  if (index >= 0 && index < list->GetCount()) {
    list->Delete(index);
    fileNames_ = JoinLines(list);
  }
  // Signals the change even when Index is out of range and nothing was removed.
  NotifyChanged(8, nullptr);
}

// Falls back to the stored name outside a show, for an empty name, or when the show cannot find
// the file.
std::string TParticleSlideShowObject::Located(const std::string& name) {
  TSlideShowBase* show = TSlideShowObject::GetSlideShow();
  if (!show || name.empty()) return name;
  std::string full;
  show->FindFile(name, full);
  return full.empty() ? name : full;
}

std::string TParticleSlideShowObject::GetFileName() {
  const Ref<IStringList> list = GetFileList();
  if (list->GetCount() == 0) return {};
  // The first file as found; "" when it cannot be found.
  TSlideShowBase* show = TSlideShowObject::GetSlideShow();
  if (!show) return list->Get(0);
  std::string full;
  show->FindFile(list->Get(0), full);
  // Unlike Located, an unfound file yields an empty string here.
  return full;
}

void TParticleSlideShowObject::SetFileName(const std::string& name) {
  if (name.empty())
    fileNames_.clear();
  else
    fileNames_ += name + "\r\n";
  NotifyChanged(8, nullptr);
}

Ref<IStringList> TParticleSlideShowObject::GetFileNames() {
  Ref<IStringList> list = GetFileList();
  for (int i = 0; i < list->GetCount(); ++i) list->Put(i, Located(list->Get(i)));
  return list;
}

void TParticleSlideShowObject::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  Ref<IStringList> list = GetFileList();
  for (int i = 0; i < list->GetCount(); ++i)
    if (list->Get(i) == oldName) list->Put(i, newName);
  fileNames_ = JoinLines(list);
}

std::string TParticleSlideShowObject::GetStoredFileName() {
  const Ref<IStringList> list = GetFileList();
  // The raw first entry, without any search by the show.
  return list->GetCount() > 0 ? list->Get(0) : std::string();
}

void TParticleSlideShowObject::AddFileName(const std::string& name) {
  // Appends without checking, so an empty name adds an empty entry.
  fileNames_ += name + "\r\n";
  NotifyChanged(8, nullptr);
}

std::vector<std::string> TParticleSlideShowObject::GetSupportedExtensions() {
  std::vector<std::string> list;
  // Each extension gets a leading dot.
  for (const TPictureFormat& format : PictureFormats()) list.push_back("." + format.Extension);
  return list;
}

Ref<IGUIDList> TParticleSlideShowObject::GetSupportedProperties() {
  Ref<IGUIDList> list = Implements::GetSupportedProperties();
  // Removes these three inherited pages when present and adds the particle page instead.
  for (const TGUID& page : {TGUID{"{D2B83161-F4D3-4182-993C-8FC6A23B8146}"},
                            TGUID{"{2CF628AA-1144-4E3B-86B0-A97C66758E85}"},
                            TGUID{"{11D6E03D-53D5-4E83-9AD6-4F637FB5965B}"}}) {
    const int index = list->IndexOf(page);
    if (index >= 0) list->Delete(index);
  }
  list->Add(kParticlePropertyPage);
  return list;
}

bool TParticleSlideShowObject::GetPropertyInfo(const TGUID&, std::int32_t kind, TPropertyInfoRecord& info) {
  // Only kind 1 with a record of at least 20 bytes is answered; the answer is the chapter page for
  // any page asked about.
  if (kind != 1 || info.Size < 20) return false;
  info.Guid = kChapterPropertyPage;
  return true;
}

void TParticleSlideShowObject::AddPropertySources(const TGUID& pageGUID, Ref<IInterfaceList>& list) {
  Implements::AddPropertySources(pageGUID, list);
  // The particle property is offered as an edit source on both the particle page and the common
  // page.
  if (pageGUID == kParticlePropertyPage || pageGUID == kCommonPropertyPage)
    AddMultiPropEditorSource(list, particleProperty_);
}

void TParticleSlideShowObject::AssignSettings(TSlideShowObject* source) {
  Implements::AssignSettings(source);
  auto* other = dynamic_cast<TParticleSlideShowObject*>(source);
  // Only the base settings are copied from a source of another class or from this object itself.
  if (!other || other == this) return;
  // Copies settings only. The loaded pictures and particles stay as they are until the next
  // preparation, and no change is signalled.
  fileNames_ = other->fileNames_;
  direction_ = other->direction_;
  speed_ = other->speed_;
  reserved_ = other->reserved_;
  count_ = other->count_;
  size_ = other->size_;
  mode_ = other->mode_;
  amplitude_ = other->amplitude_;
  frequency_ = other->frequency_;
  clipToArea_ = other->clipToArea_;
}

// ---- preparing the particles

std::int32_t TParticleSlideShowObject::GetParticleSize(const TRect& area) {
  // Equal to min(width, height) x Size. For example, an 800 x 600 area with Size 0.1 gives 60
  // pixels.
  return RoundToInt(std::min(RectWidth(area) * static_cast<double>(size_), RectHeight(area) * static_cast<double>(size_)));
}

bool TParticleSlideShowObject::LoadParticleBitmap(const std::string& fileName, std::int32_t targetSize,
                                                  std::uint8_t resampler) {
  try {
    TBitmap32 loaded;
    if (!LoadPictureFile(fileName, Ref<IInterface>(ObjectInterface()), 0, 0, loaded, particleLoadError_)) return false;
    // A target size of 0 or less, as from an empty area, adds nothing.
    if (loaded.Width() <= 0 || loaded.Height() <= 0 || targetSize <= 0) return false;
    std::int32_t w = targetSize, h = targetSize;
    if (loaded.Width() >= loaded.Height())
      h = std::max(RoundToInt(static_cast<double>(loaded.Height()) / loaded.Width() * targetSize), 1);
    else
      w = std::max(RoundToInt(static_cast<double>(loaded.Width()) / loaded.Height() * targetSize), 1);
    auto picture = std::make_unique<TBitmap32>();
    picture->SetSize(w, h);
    // Opaque drawing copies the source pixels, alpha included, into the new bitmap instead of
    // blending them onto its empty content.
    loaded.SetDrawMode(dmOpaque);
    SetBitmap32ResamplerIndex(loaded, resampler);
    picture->Draw(picture->BoundsRect(), loaded.BoundsRect(), loaded);
    // Switched to blending so that the particle picture later blends over the target.
    picture->SetDrawMode(dmBlend);
    SetBitmap32ResamplerIndex(*picture, resampler);
    bitmaps_.push_back(std::move(picture));
    return true;
  } catch (const std::exception& e) {
    // Only exceptions derived from std::exception are caught here; the message becomes the load
    // error.
    particleLoadError_ = e.what();
    return false;
  }
}

void TParticleSlideShowObject::InitParticle(TBitmapParticle& p, const TRect&, bool restart) {
  p.Reset(random_);
  p.Scale = size_;
  // A uniform point in the square [-1, 1] x [-1, 1].
  p.X = static_cast<float>(1 - 2 * random_.Next());
  p.Y = static_cast<float>(1 - 2 * random_.Next());
  // Moves the point back against the direction until it lies one full diagonal before the border
  // it will leave. For example, with direction 3π/2 and Y = 0.5 the border distance is 1.5, back
  // is 1.328, and Y becomes 1.828, outside the square by 0.828.
  const double back = diagonal_ - DistanceToSquareBorder(direction_, p.X, p.Y);
  p.X -= static_cast<float>(dirCos_ * back);
  p.Y -= static_cast<float>(dirSin_ * back);
  p.Distance = 0;
  // On first placement a random part of the diagonal is already travelled, so the particles start
  // spread over the area instead of all entering together. A restart begins at the entry point.
  if (!restart) {
    p.Distance = static_cast<float>(random_.Next() * diagonal_);
    p.X += dirCos_ * p.Distance;
    p.Y += dirSin_ * p.Distance;
  }
  p.StartX = p.X;
  p.StartY = p.Y;
  if (!bitmaps_.empty()) {
    // Each particle picks one loaded picture at random; the pointer refers into bitmaps_, so these
    // pointers go stale when FreeLists clears it.
    p.PictureIndex = random_.Below(static_cast<std::int32_t>(bitmaps_.size()));
    p.Picture = bitmaps_[static_cast<std::size_t>(p.PictureIndex)].get();
  }
}

bool TParticleSlideShowObject::InitializeParticles(TBitmap32* target, std::uint8_t resampler) {
  FreeLists();
  particleLoadError_.clear();
  bool result = true;
  // Without a target the area is empty, so the particle size is 0 and any listed file fails to
  // load, making the result false.
  const TRect area = target ? RelativeToAbsoluteRect(GetCurrentRect(), target->BoundsRect()) : TRect{};
  const Ref<IStringList> files = GetFileList();
  if (files->GetCount() > 0) {
    // With files listed, the result is true only if at least one of them loads.
    result = false;
    const std::int32_t size = GetParticleSize(area);
    for (int i = 0; i < files->GetCount(); ++i)
      if (LoadParticleBitmap(files->Get(i), size, resampler)) result = true;
  }
  // Cached so the per-frame motion in PlayFrame does not recompute sine and cosine for every
  // particle.
  dirSin_ = std::sin(direction_);
  dirCos_ = std::cos(direction_);
  perpCos_ = static_cast<float>(std::cos(direction_ + std::numbers::pi / 2));
  perpSin_ = static_cast<float>(std::sin(direction_ + std::numbers::pi / 2));
  diagonal_ = kSquareDiagonal;
  lastPlayTime_ = -1;
  // A negative count places no particles.
  for (std::int32_t i = 0; i < std::max(count_, 0); ++i) {
    auto particle = std::make_unique<TBitmapParticle>();
    particle->Scale = size_;
    InitParticle(*particle, area, false);
    particles_.push_back(std::move(particle));
  }
  return result;
}

void TParticleObjectPreviewEditor::PaintContent(TVisualDesignView& view) {
  TBaseExtBitmapPreviewEditor::PaintContent(view);
  auto* particles = dynamic_cast<TParticleSlideShowObject*>(Object);
  // Without prepared particles the object draws its placeholder there.
  if (particles && view.ContentLayer) particles->PaintTo(view.ContentLayer);
}

bool TParticleSlideShowObject::PrepareBitmap(const Ref<IBitmap32>& target) {
  TBitmap32* bitmap = target ? GetTBitmap32(target) : nullptr;
  // Resampler index 1 is used here. The answer is the object's load state, not the result of
  // InitializeParticles.
  InitializeParticles(bitmap, 1);
  return GetLoadState() == kLoadStateOk;
}

void TParticleSlideShowObject::DrawParticles(TBitmap32& target, const TRect& area, bool merge, bool scaleToArea,
                                             std::uint8_t alpha, float angle, bool record) {
  const TRect oldClip = target.ClipRect();
  try {
    if (clipToArea_) target.SetClipRect(IntersectRect(oldClip, area));
    for (const auto& particle : particles_) {
      if (particle->Distance < 0) continue;
      TRect bounds;
      particle->Draw(target, area, bounds, merge, scaleToArea, alpha, angle);
      if (record && RectHasArea(bounds)) AddUpdateRect(IntersectRect(bounds, target.BoundsRect()));
    }
  } catch (...) {
    target.SetClipRect(oldClip);
    throw;
  }
  target.SetClipRect(oldClip);
}

bool TParticleSlideShowObject::PaintTo(const Ref<IBitmap32>& target) {
  TBitmap32* bitmap = target ? GetTBitmap32(target) : nullptr;
  if (!bitmap) return true;
  const TRect area = RelativeToAbsoluteRect(GetCurrentRect(), bitmap->BoundsRect());
  // The placeholder is painted when no picture loaded, when there are no particles, or when the
  // load state is not OK.
  if (bitmaps_.empty() || particles_.empty() || GetLoadState() != kLoadStateOk) {
    PaintPlaceholderRect(*bitmap, area);
    return true;
  }
  const float angle =
      PositionTrack().GetKeyCount() > 0 ? static_cast<float>(PositionTrack().GetKey(0)->GetAngle()) : 0.0f;
  // Still painting merges, scales to the area at full alpha and records no update rectangles.
  DrawParticles(*bitmap, area, true, true, 255, angle, false);
  return true;
}

std::int32_t TParticleSlideShowObject::PlayFrame(TBitmap32& backBuffer, TBitmap32* frontBuffer,
                                                 std::int32_t playerTime, bool finalCall) {
  SetPlayState(kPlayPlaying);
  ClearUpdateRects();
  // A negative show start counts as 0.
  const std::int32_t start = std::max(GetShowStartTime(), 0);
  const double t = static_cast<double>(playerTime) - start;
  // On the first frame after a reset, the step is measured from the show start.
  const double dt = static_cast<double>(playerTime) - (lastPlayTime_ == -1 ? start : lastPlayTime_);
  TRect area = backBuffer.BoundsRect();
  if (PositionTrack().GetKeyCount() > 0) {
    const TDoubleRect r = PositionTrack().GetValueAt(t)->GetBoundsRect();
    // The position track gives the rectangle as fractions of the buffer. For example, Left 0.25 of
    // an 800 wide buffer is 200.
    area = TRect{RoundToInt(r.Left * backBuffer.Width()), RoundToInt(r.Top * backBuffer.Height()),
                 RoundToInt(r.Right * backBuffer.Width()), RoundToInt(r.Bottom * backBuffer.Height())};
  }
  const std::uint8_t alpha = GetAlphaAt(static_cast<std::int32_t>(t));

  for (auto it = particles_.rbegin(); it != particles_.rend(); ++it) {
    TBitmapParticle& p = **it;
    // Elapsed milliseconds times Speed diagonals per second. For example, a 60 ms step at Speed
    // 0.1 adds 0.06 x 0.1 x 2.83, about 0.017.
    p.Distance += static_cast<float>(dt / 1000 * speed_ * diagonal_);
    // A particle restarts after travelling (Size + 1) diagonals: one diagonal to reach the exit
    // border plus Size of a diagonal to leave it fully. With Size 0.1 that is about 3.11.
    if (p.Distance > (size_ + 1) * diagonal_) InitParticle(p, area, true);
  }
  for (const auto& particle : particles_) {
    TBitmapParticle& p = *particle;
    if (p.Distance < 0) continue;
    // Frequency is in cycles per second of show time; the phase shifts each particle's cycle.
    double theta = t / 1000 * frequency_ * kTwoPi + p.Phase * kTwoPi;
    if (p.Phase > 0.5) theta = kTwoPi - theta;
    switch (mode_) {
      case kParticleSway:
        p.SideX = static_cast<float>(std::sin(theta) * amplitude_);
        p.SideY = 0;
        break;
      case kParticleCircle:
        p.SideX = static_cast<float>(std::sin(theta) * amplitude_);
        p.SideY = static_cast<float>(std::cos(theta) * amplitude_);
        break;
      case kParticleDriftAcross:
      case kParticleDriftBoth:
        // Drift modes add a random velocity change in [-Amplitude/2, Amplitude/2] with a chance of
        // 1 in 10 per frame, then integrate the velocity in steps of 1/60.
        if (random_.Below(10) == 0) p.VX += static_cast<float>((0.5 - random_.Next()) * amplitude_);
        p.SideX += p.VX / 60;
        if (mode_ == kParticleDriftBoth) {
          if (random_.Below(10) == 0) p.VY += static_cast<float>((0.5 - random_.Next()) * amplitude_);
          p.SideY += p.VY / 60;
        } else {
          p.SideY = 0;
        }
        break;
      default:
        p.SideX = p.SideY = 0;
        break;
    }
    // The position is the start point plus Distance along the direction plus the sideways offsets
    // along the perpendicular.
    p.X = p.StartX + p.Distance * dirCos_ + p.SideX * perpCos_ + p.SideY * perpSin_;
    p.Y = p.StartY + p.Distance * dirSin_ + p.SideX * perpSin_ + p.SideY * perpCos_;
  }

  // Frame drawing blends without scaling, uses the transparency curve's alpha and no turn, and
  // records update rectangles for the back buffer.
  DrawParticles(backBuffer, area, false, false, alpha, 0, true);
  // The front buffer is drawn only on the final call and only when the object stays visible.
  if (finalCall && frontBuffer && GetStayVisible()) DrawParticles(*frontBuffer, area, false, false, alpha, 0, false);
  PlayPlaceholder(backBuffer, finalCall);
  lastPlayTime_ = playerTime;
  // Always answers -1.
  return -1;
}

// ---- staged initialization

void TParticleSlideShowObject::AddInitSteps(TObject* player, std::int32_t level) {
  TPlayableSlideShowObject::AddInitSteps(player, level);
  TSlideShowObjectInitializationList* list = GetInitList();
  if (!list) return;
  // The load step is added when level 1 is asked for, or when all levels are asked for and the
  // list has not yet reached level 1.
  if (level == kInitStepLoadFiles || (level == kInitAllLevels && list->GetLevel() < kInitStepLoadFiles)) {
    const Ref<IStringList> files = GetFileList();
    std::int64_t size = 0;
    for (int i = 0; i < files->GetCount(); ++i)
      size += std::max<std::int64_t>(GetAccessFileSizeInPaths(files->Get(i), Ref<IInterface>(ObjectInterface())), 0);
    const std::int32_t cost = GetGlobalBenchmark().EstimateTime(
        kBenchLoadFiles, TFileSizeBenchmarkValue::Create(size), kLoadFileCostPerFile * std::max(files->GetCount(), 1));
    list->Add({kInitStepLoadFiles, kInitStepLoadFiles, cost});
  }
}

bool TParticleSlideShowObject::InitializeStep(const Ref<IBitmap32>& target, TObject*, std::int32_t level) {
  if (level != kInitStepLoadFiles) return true;
  std::int32_t resampler = std::max(ShowResampler(false), 0);
  const std::uint8_t preset = QualityPreset();
  // Quality presets 1 to 3 with a turning position path use resampler 0.
  if (preset >= 1 && preset <= 3 && PositionTrack().HasAngle()) resampler = 0;
  const Ref<IStringList> files = GetFileList();
  std::int64_t size = 0;
  for (int i = 0; i < files->GetCount(); ++i)
    size += std::max<std::int64_t>(GetAccessFileSizeInPaths(files->Get(i), Ref<IInterface>(ObjectInterface())), 0);
  return TimedStep(
      kBenchLoadFiles, [size] { return TFileSizeBenchmarkValue::Create(size); },
      [&] { return InitializeParticles(target ? GetTBitmap32(target) : nullptr, static_cast<std::uint8_t>(resampler)); });
}

// ---- streams

bool TParticleSlideShowObject::WriteToStream(IZirpStream& stream) {
  if (!Implements::WriteToStream(stream)) return false;
  try {
    // The field order here must match ReadFromStream exactly, because the reader has no field
    // tags.
    TWriteSubChunkScope chunk(stream);
    stream.WriteString(fileNames_);
    stream.WriteInteger(count_);
    stream.WriteSingle(direction_);
    stream.WriteSingle(speed_);
    stream.WriteSingle(reserved_);
    stream.WriteSingle(size_);
    stream.WriteByte(mode_);
    stream.WriteSingle(amplitude_);
    stream.WriteSingle(frequency_);
    stream.WriteByte(clipToArea_ ? 1 : 0);
    // Closed explicitly on success; an exception skips this and returns false.
    chunk.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TParticleSlideShowObject::ReadFromStream(IZirpStream& stream, TPropertyHeader& header) {
  const bool inherited = Implements::ReadFromStream(stream, header);
  // Applied before the success check, so they hold even after a failed read.
  SetEffectMode(false);
  DisablePrescaling();
  if (!inherited) return false;
  try {
    TReadSubChunkScope chunk(stream);
    fileNames_ = stream.ReadString();
    count_ = stream.ReadInteger();
    direction_ = stream.ReadSingle();
    speed_ = stream.ReadSingle();
    reserved_ = stream.ReadSingle();
    size_ = stream.ReadSingle();
    mode_ = stream.ReadByte();
    amplitude_ = stream.ReadSingle();
    frequency_ = stream.ReadSingle();
    clipToArea_ = stream.ReadByte() != 0;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TParticleSlideShowObject::ReadFromOldStream(IZirpStream& stream) {
  const bool inherited = Implements::ReadFromOldStream(stream);
  SetEffectMode(false);
  DisablePrescaling();
  if (!inherited) return false;
  try {
    fileNames_ = stream.ReadString();
    count_ = stream.ReadInteger();
    direction_ = stream.ReadSingle();
    speed_ = stream.ReadSingle();
    reserved_ = stream.ReadSingle();
    size_ = stream.ReadSingle();
    mode_ = stream.ReadByte();
    amplitude_ = stream.ReadSingle();
    frequency_ = stream.ReadSingle();
    clipToArea_ = false;
    // Only formats above version 773 carry the clip flag, in its own sub-chunk; older ones leave
    // clipping off.
    if (stream.GetFormatVersion() > kOldVersionWithClip) {
      TReadSubChunkScope chunk(stream);
      clipToArea_ = stream.ReadByte() != 0;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- registration

void RegisterParticleSlideShowObject() { RegisterSlideShowObjectClass(TParticleSlideShowObject::StaticClass()); }

// Removes the class registered by RegisterParticleSlideShowObject.
void UnregisterParticleSlideShowObject() { UnregisterSlideShowObjectClass(TParticleSlideShowObject::StaticClass()); }

}  // namespace ost
