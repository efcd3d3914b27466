/*
 * Animates the characters of a vector text one by one. The base effect remembers the drawing area,
 * the text and the time of its first Draw, and streams only its duration. The zoom effect gives
 * each character a time window inside the duration, turns its progress in that window into scale,
 * rotation, offset and direction, and then draws the character or reports its bounds. The random
 * effect wraps a zoom effect, rerolls its settings on every Prepare and passes drawing and
 * streaming through to it. The module functions register the classes, plugins and property page,
 * and remove them in reverse order.
 */
#include "slideshow/VectorTextEffect.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "framework/AfterInitialization.h"
#include "imaging/ColorTools.h"
#include "imaging/Geometry2D.h"
#include "persistence/ExternalPlugins.h"
#include "persistence/PluginStreaming.h"
#include "persistence/PropertiesList.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/SysUtils.h"
#include "slideshow/PathTextEffectPlugin.h"

namespace ost {

namespace {

constexpr double kPi = 3.14159265358979323846;
// A stored point count beyond this builds no longer path: the keys of a path are its corners.
constexpr std::int32_t kMaxRandomPathPoints = 1000;

// Guards SeedSource, which SetTextEffectSeedSource writes and NextTextEffectSeed reads, possibly
// from other threads.
std::mutex seedLock;
std::function<std::uint32_t()>& SeedSource() {
  static std::function<std::uint32_t()> source;
  return source;
}

// At X = 0 this gives A, at X = 1 it gives B.
float Lerp(float a, float b, float x) { return b * x + a * (1 - x); }

// The zoom factor at progress X: from the factor at the far end to 1 at rest.
float ZoomScale(float zoom, float x) {
  // Worked values: zoom 4 at x 0.5 gives max(1, 2) = 2; zoom 0.5 at x 0.5 gives min(1, 0.5 + 0.25)
  // = 0.75. At x 0 both branches give 1.
  return zoom >= 1 ? std::max(1.0f, x * zoom) : std::min(1.0f, zoom + (1 - zoom) * (1 - x));
}

}  // namespace

// ---- random numbers

std::int32_t TTextEffectRandom::Random(std::int32_t range) {
  // The seed advances even when Range is not positive, so every call uses up one step of the
  // sequence.
  seed_ = seed_ * 0x08088405u + 1;
  if (range <= 0) return 0;
  // The top 32 bits of seed times range fall in 0 to range - 1; for example seed 0x80000000 with
  // range 10 gives 5.
  return static_cast<std::int32_t>((std::uint64_t{seed_} * static_cast<std::uint32_t>(range)) >> 32);
}

void SetTextEffectSeedSource(std::function<std::uint32_t()> source) {
  ReportHookSet(kTextEffectSeedSourceHook, static_cast<bool>(source));
  std::lock_guard<std::mutex> guard(seedLock);
  SeedSource() = std::move(source);
}

std::uint32_t NextTextEffectSeed() {
  {
    std::lock_guard<std::mutex> guard(seedLock);
    // The hook runs while the lock is held, so it must not call SetTextEffectSeedSource.
    if (SeedSource()) return SeedSource()();
  }
  // Without a hook the seed is the steady clock's tick count, cut to 32 bits.
  return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// ---- TVectorTextEffect

void TVectorTextEffect::Prepare(const TRect& area, TVectorTextExt* vectorText) {
  // -1 marks "not started"; the first Draw then takes its time as the start.
  startTime_ = -1;
  area_ = area;
  vectorText_ = vectorText;
}

std::unique_ptr<TRectList> TVectorTextEffect::Draw(TBitmap32*, std::int32_t time, float, float, bool) {
  if (startTime_ == -1) startTime_ = time;
  return std::make_unique<TRectList>();
}

bool TVectorTextEffect::SaveToZirpStream(IZirpStream& stream) {
  try {
    // Only the duration belongs to the base; subclasses write their own fields after it, and the
    // loaders read them in the same order.
    stream.WriteInteger(duration_);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TVectorTextEffect::LoadFromZirpStream(IZirpStream& stream) {
  try {
    duration_ = stream.ReadInteger();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool WithVectorTextEffectStream(TStream& stream, const std::function<bool(IZirpStream&)>& body) {
  try {
    // The zirp stream has no header here, and it is always tagged with the vector text effect's
    // format and version.
    TZirpStreamWinTypes z(&stream, zmNoHeader);
    z.SetFormatType(kVectorTextEffectFormat);
    z.SetFormatVersion(kVectorTextEffectVersion);
    return body(z);
  } catch (const std::exception&) {
    return false;
  }
}

bool TVectorTextEffect::SaveToStream(TStream& stream) {
  return WithVectorTextEffectStream(stream, [this](IZirpStream& z) { return SaveToZirpStream(z); });
}

bool TVectorTextEffect::LoadFromStream(TStream& stream) {
  return WithVectorTextEffectStream(stream, [this](IZirpStream& z) { return LoadFromZirpStream(z); });
}

// ---- TSimpleZoomVectorTextEffect

TSimpleZoomVectorTextEffect::TSimpleZoomVectorTextEffect() : path_(MakeOwned<TTextEffectPath>()) {
  // A new effect runs two seconds, and it draws its order and path seeds (0 to 9) from a fresh
  // seed, so two new effects may differ.
  duration_ = 2000;
  PathShape = TXPathTextEffectPlugin::StaticClass();
  TTextEffectRandom random(NextTextEffectSeed());
  OrderSeed = random.Random(10);
  PathSeed = random.Random(10);
}

TSimpleZoomVectorTextEffect::~TSimpleZoomVectorTextEffect() = default;

// Copies the user settings and both seeds; the cached order, the built path, UsesPath and the
// start time stay with this effect.
void TSimpleZoomVectorTextEffect::AssignSettings(const TSimpleZoomVectorTextEffect& s) {
  duration_ = s.duration_;
  Fade = s.Fade;
  ZoomX = s.ZoomX;
  ZoomY = s.ZoomY;
  CharacterOverlap = s.CharacterOverlap;
  Appearing = s.Appearing;
  Move = s.Move;
  MoveXPercent = s.MoveXPercent;
  MoveYPercent = s.MoveYPercent;
  MoveKind = s.MoveKind;
  Relative = s.Relative;
  RandomOrder = s.RandomOrder;
  PathPointCount = s.PathPointCount;
  OrderSeed = s.OrderSeed;
  PathSeed = s.PathSeed;
  Rotations = s.Rotations;
  PathShape = s.PathShape;
  Pivot = s.Pivot;
  for (int k = 0; k < 4; ++k) Oscillations[k] = s.Oscillations[k];
  TurnWithDirection = s.TurnWithDirection;
}

std::int32_t TSimpleZoomVectorTextEffect::GetOrderIndex(std::int32_t index, std::int32_t count) {
  if (!RandomOrder || count <= 0) return index;
  // The shuffle is rebuilt only when the seed or the character count changed since the last build,
  // so every frame reuses one permutation.
  if (orderSeedUsed_ != OrderSeed || static_cast<std::int32_t>(order_.size()) != count) {
    TTextEffectRandom random(static_cast<std::uint32_t>(OrderSeed));
    std::vector<std::int32_t> left(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) left[static_cast<std::size_t>(i)] = i;
    // order_[character] is its place: the step at which it was drawn from the list.
    order_.assign(static_cast<std::size_t>(count), 0);
    // Each round picks one of the characters that are left; with the same OrderSeed and count, the
    // permutation is the same every time.
    for (std::int32_t place = 0; !left.empty(); ++place) {
      const auto at = static_cast<std::size_t>(random.Random(static_cast<std::int32_t>(left.size())));
      order_[static_cast<std::size_t>(left[at])] = place;
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(at));
    }
    orderSeedUsed_ = OrderSeed;
  }
  // An index outside 0 to Count - 1 passes through unchanged.
  if (index < 0 || index >= count) return index;
  return order_[static_cast<std::size_t>(index)];
}

void TSimpleZoomVectorTextEffect::GetCharProgress(std::int32_t time, std::int32_t index, bool& visible,
                                                  float& progress) {
  const std::int32_t n = vectorText_ ? vectorText_->GetCharCount() : 0;
  // The duration is split into n + overlap slots: place i starts at slot i and runs for overlap
  // slots. With 10 characters, overlap 5 and 2000 ms, d is about 133.3 ms, so place 2 runs from
  // 266.7 to 933.3 ms.
  const std::int64_t slots = std::int64_t{n} + CharacterOverlap;
  const float d = slots > 0 ? static_cast<float>(duration_) / static_cast<float>(slots) : static_cast<float>(duration_);
  const float a = static_cast<float>(std::int64_t{time} - startTime_);
  const float i = static_cast<float>(GetOrderIndex(index, n));
  const float windowEnd = (i + static_cast<float>(CharacterOverlap)) * d;
  // Before its window, an appearing character is hidden at progress 1, and a vanishing one shows
  // at rest.
  if (a < i * d) {
    visible = !Appearing;
    progress = Appearing ? 1.0f : 0.0f;
    return;
  }
  // After its window, an appearing character stays at rest; a vanishing one is hidden.
  if (a >= windowEnd) {
    visible = Appearing != 0;
    progress = Appearing ? 0.0f : 1.0f;
    return;
  }
  // Continuing the example at 600 ms: e = 600 - 267 = 333 and length = 666.7, so p is about 0.5.
  // Appearing effects run progress from 1 down to 0.
  const float e = std::max(0.0f, a - static_cast<float>(Round(i * d)));
  const float length = static_cast<float>(CharacterOverlap) * d;
  const float p = length > 0 ? std::min(1.0f, e / length) : 1.0f;
  visible = true;
  progress = Appearing ? std::max(0.0f, 1 - p) : p;
}

TCharTransform TSimpleZoomVectorTextEffect::CalcCharTransform(const TCharTransformInput& in) {
  TCharTransform t;
  const float x = in.Progress;
  const float w = static_cast<float>(in.Width), h = static_cast<float>(in.Height);
  t.ScaleX = ZoomScale(ZoomX, x);
  t.ScaleY = ZoomScale(ZoomY, x);
  // Full turns grow with progress: 2 rotations at progress 0.5 give 360 degrees.
  t.Rotation = Rotations != 0 ? static_cast<float>(Rotations) * x * 360 : 0;
  if (Move) {
    // O and V start from the offset that takes the character from the block's position to the
    // area's origin (less half a line height vertically); Relative also removes the character's
    // own position.
    float o = -in.BlockX;
    float v = -in.BlockY - in.LineHeight / 2;
    if (Relative) {
      o -= in.CharX;
      v -= in.CharY;
    }
    // The offsets at the far end; the straight kinds move there linearly.
    float endX = 0, endY = 0;
    bool straight = true;
    switch (MoveKind) {
      case 4:
        // Kind 4 ends at the stored percentages of the area's width and height.
        endX = o + w * MoveXPercent / 100;
        endY = v + h * MoveYPercent / 100;
        break;
      case 5: {
        // A point on the border, walked clockwise from the top-left corner, one per character. It
        // is used for this frame only: the stored percentages stay as the user set them.
        const std::int64_t wi = in.Width, hi = in.Height;
        const std::int64_t count = std::max<std::int32_t>(in.Count, 1);
        // The perimeter is split into equal whole steps; for example 100 by 50 with 6 characters
        // gives steps of 50, and index 3 (e = 150) lands at (100, 50), the bottom-right corner.
        const std::int64_t e = ((wi + hi) * 2 / count) * in.Index;
        std::int64_t px, py;
        if (e < wi) {
          px = e, py = 0;
        } else if (e < wi + hi) {
          px = wi, py = e - wi;
        } else if (e < 2 * wi + hi) {
          px = 2 * wi + hi - e, py = hi;
        } else {
          px = 0, py = 2 * wi + 2 * hi - e;
        }
        endX = o + static_cast<float>(px);
        endY = v + static_cast<float>(py);
        break;
      }
      case 10: case 11: case 12: {
        straight = false;
        TTextEffectPath* path = path_.get();
        if (!path || path->GetKeyCount() == 0) break;
        // F is the time of the second-to-last key as a fraction of 1000, where the last key (at
        // 1000) lies at the origin.
        const double f = path->GetKeyCount() >= 2 ? path->GetKey(path->GetKeyCount() - 2)->GetTime() / 1000.0 : 0;
        const double tau = 1.0 - x;
        double j = 0;
        // J removes the character's own position in full until the last segment, then falls to 0
        // at its end; with F = 0.5 and x = 0.25, tau = 0.75 gives J = 0.5. J stays 0 unless
        // UsesPath was set.
        if (UsesPath) j = (tau >= f && f < 1) ? 1 - (tau - f) / (1 - f) : 1;
        // Path kinds set the offset and direction straight from the path's value at tau, so the
        // straight interpolation below is skipped.
        const TOwnedObject<TTimeVector2Df> key = path->GetValueAt(static_cast<double>(Round(tau * 1000)));
        if (!key) break;
        t.DirectionX = static_cast<float>(key->GetFirstDerivatives()[0]);
        t.DirectionY = static_cast<float>(key->GetFirstDerivatives()[1]);
        t.OffsetX = static_cast<float>(key->GetX() - j * in.CharX);
        t.OffsetY = static_cast<float>(key->GetY() - j * in.CharY);
        break;
      }
      default:
        break;
    }
    switch (MoveKind) {
      // These two switches override the vertical and then the horizontal end for kinds 0 to 3 and
      // 6 to 9, which combine an edge (above, below, left, right) with centring, which kind 0 to 3
      // does only when Relative is set.
      case 0: case 6: case 7: endY = Relative ? v - in.MaxCharHeight : v; break;
      case 1: case 8: case 9: endY = v + h; break;
      case 2: case 3: if (Relative) endY = v + h / 2; break;
      default: break;
    }
    switch (MoveKind) {
      case 0: case 1: if (Relative) endX = o + w / 2; break;
      case 2: case 6: case 8: endX = Relative ? o : o - in.TotalAdvance; break;
      case 3: case 7: case 9: endX = o + w; break;
      default: break;
    }
    if (straight) {
      // Straight kinds move linearly from no offset at rest to the end offset at x = 1, and their
      // direction points from the end back to rest.
      t.OffsetX = Lerp(0, endX, x);
      t.OffsetY = Lerp(0, endY, x);
      t.DirectionX = -endX;
      t.DirectionY = -endY;
    }
  }
  // Oscillations fade in over the first fifth of progress: at x = 0.1 they act at half strength.
  const float ramp = std::clamp(x / 0.2f, 0.0f, 1.0f);
  for (int k = 0; k < 4; ++k) {
    const TTextOscillation& osc = Oscillations[k];
    if (osc.Kind != 1) continue;
    // Only oscillations of Kind 1 act; Slope is the derivative of Value with respect to x, so
    // offset oscillations also turn the direction.
    const double arg = x * osc.Frequency * 2 * kPi - osc.Phase / (2 * kPi);
    const float value = static_cast<float>(std::sin(arg) * osc.Amplitude * ramp);
    const float slope = static_cast<float>(osc.Frequency * std::cos(arg) * osc.Amplitude * ramp * 2 * kPi);
    // Slots 0 and 1 oscillate the scales; slots 2 and 3 oscillate the offsets along x and y.
    switch (k) {
      case 0: t.ScaleX += value; break;
      case 1: t.ScaleY += value; break;
      case 2: t.OffsetX += value; t.DirectionX += slope; break;
      default: t.OffsetY += value; t.DirectionY += slope; break;
    }
  }
  if (TurnWithDirection && (t.DirectionX != 0 || t.DirectionY != 0)) {
    const float b = static_cast<float>(std::atan2(t.DirectionY, t.DirectionX) * 180 / kPi);
    // The direction's angle (in degrees, through atan2) is subtracted from the rotation, weighted
    // by the same fade-in ramp.
    t.Rotation = t.Rotation >= 180 ? t.Rotation + 360 - ramp * b : t.Rotation - ramp * b;
  }
  // Settings read from a file may be anything: a transform that is not a number leaves the
  // character at rest rather than handing the rasterizer coordinates it cannot place.
  for (float v : {t.ScaleX, t.ScaleY, t.Rotation, t.OffsetX, t.OffsetY})
    if (!std::isfinite(v)) return TCharTransform{};
  return t;
}

void TSimpleZoomVectorTextEffect::BuildRandomPath(std::int32_t x, std::int32_t y, std::int32_t width,
                                                  std::int32_t height, float lineHeight) {
  // The path is rebuilt on every frame from PathSeed, so the same seed and settings give the same
  // path each time; changing the order of the draws below would change every such path.
  TTextEffectRandom random(static_cast<std::uint32_t>(PathSeed));
  path_->DeleteAllKeys();
  const std::int32_t n = std::clamp<std::int32_t>(PathPointCount, 2, kMaxRandomPathPoints);
  const double top = -y - static_cast<double>(Round(lineHeight / 2));
  auto add = [&](double time, double kx, double ky, std::uint8_t edge) {
    TTimeVector2Df* key = path_->AddKey();
    key->SetTime(time);
    key->SetX(kx);
    key->SetY(ky);
    key->SetEdgeType(edge);
  };
  // The start point is random inside the area; the fourth draw then pins one of its coordinates to
  // the left, right, top or bottom edge.
  double fx = -x + random.Random(width);
  double fy = top + random.Random(height);
  switch (random.Random(4)) {
    case 0: fx = -x; break;
    case 1: fx = width - x; break;
    case 2: fy = top; break;
    default: fy = top + height; break;
  }
  add(0, fx, fy, 2);
  for (std::int32_t k = 1; k <= n - 2; ++k) {
    const double kx = -x + random.Random(width);
    const double ky = top + random.Random(height);
    // The inner keys are spaced evenly by K / N; with N = 4 the keys fall at 0, 250, 500 and then
    // 1000. Kind 10 gives inner keys a hard edge.
    add(static_cast<double>(Round(static_cast<double>(k) / n * 1000)), kx, ky, MoveKind == 10 ? etHardEdge : 2);
  }
  // Every path ends at the origin at time 1000, which is the rest position that progress 0
  // reaches.
  add(1000, 0, 0, 2);
}

std::unique_ptr<TRectList> TSimpleZoomVectorTextEffect::Draw(TBitmap32* target, std::int32_t time, float x, float y,
                                                             bool boundsOnly) {
  std::unique_ptr<TRectList> rects = TVectorTextEffect::Draw(target, time, x, y, boundsOnly);
  if (!vectorText_) return rects;
  TVectorTextExt& vt = *vectorText_;
  const std::int32_t w = area_.Right - area_.Left, h = area_.Bottom - area_.Top;
  const float lineHeight = static_cast<float>(vt.GetLineHeight());
  // UsesPath is only ever set here, so CalcCharTransform's J blending starts with the first Draw
  // that uses a path kind.
  if (MoveKind == 10 || MoveKind == 11) {
    UsesPath = 1;
    BuildRandomPath(static_cast<std::int32_t>(Round(x)), static_cast<std::int32_t>(Round(y)), w, h, lineHeight);
  } else if (MoveKind == 12) {
    UsesPath = 1;
    TOwned<TPathTextEffectPlugin> shape;
    // Only classes derived from the path plugin are created; if there is none, the path is left
    // empty and CalcCharTransform leaves the offset at zero.
    if (PathShape && PathShape->InheritsFrom(TPathTextEffectPlugin::StaticClass()))
      shape.reset(static_cast<TPathTextEffectPlugin*>(PathShape->Create()));
    if (shape)
      path_ = shape->CreatePath(w, h, static_cast<std::int32_t>(Round(x)), static_cast<std::int32_t>(Round(y)));
    else
      path_->DeleteAllKeys();
  }
  // Characters placed on a path get CharX and CharY of 0, and their matrix is built around their
  // centre and then combined with the path placement.
  const bool onPath = vt.PathMode == pmPathUpright || vt.PathMode == pmPathTurned;
  if (onPath && vt.Path) vt.PlaceCharsOnPaths(time);
  const std::int32_t n = vt.GetCharCount();
  TCharTransformInput in;
  in.Count = n;
  in.Width = w;
  in.Height = h;
  in.BlockX = x;
  in.BlockY = y;
  in.LineHeight = lineHeight;
  in.MaxCharHeight = vt.GetMaxCharHeight();
  in.TotalAdvance = vt.GetTotalAdvance();
  for (std::int32_t i = 0; i < n; ++i) {
    TCharVector& c = vt.GetChar(i);
    if (!c.Visible) continue;
    bool visible = false;
    float progress = 0;
    GetCharProgress(time, i, visible, progress);
    if (!visible) continue;
    in.Progress = progress;
    in.Index = i;
    in.CharX = onPath ? 0 : c.X;
    in.CharY = onPath ? 0 : c.Y;
    const TCharTransform t = CalcCharTransform(in);
    // Fade makes alpha fall with progress, scaled by MasterAlpha: progress 0.25 with MasterAlpha
    // 200 gives floor(0.75 × 200 / 255 × 255) = 150.
    const float alphaF = (Fade ? 1 - progress : 1.0f) * static_cast<float>(vt.MasterAlpha) / 255;
    const auto alpha = static_cast<std::uint8_t>(std::clamp(std::floor(alphaF * 255), 0.0f, 255.0f));
    TFloatMatrix m;
    if (onPath && vt.Path) {
      TFloatMatrix placement;
      vt.GetCharPathPlacement(i, placement);
      TFloatMatrix local = IdentityMatrix;
      const float cx = (c.Left + c.Right) / 2, cy = (c.Top + c.Bottom) / 2;
      if (t.Rotation != 0) MatrixRotate(local, cx, cy, t.Rotation);
      MatrixTranslate(local, -cx, -cy);
      MatrixScale(local, t.ScaleX, t.ScaleY);
      MatrixTranslate(local, cx + t.OffsetX, cy + t.OffsetY);
      m = Mult(placement, local);
    } else {
      vt.GetCharMatrix(c, Pivot, x, y, t.OffsetX, t.OffsetY, t.ScaleX, t.ScaleY, t.Rotation, i, m);
    }
    TRect r{};
    // Without a target, or when only bounds are asked for, the character is not drawn: its bounds,
    // moved down by the ascent, are transformed outward instead.
    if (boundsOnly || !target) {
      TFloatMatrix shifted = m;
      MatrixTranslate(shifted, 0, static_cast<float>(vt.GetScaledMetrics().tmAscent));
      r = TransformFloatRectOutward(c.GetBounds(), shifted);
    } else {
      vt.DrawChar(*target, c, r, false, alpha, m);
    }
    rects->Add(r);
  }
  return rects;
}

bool TSimpleZoomVectorTextEffect::SaveToZirpStream(IZirpStream& stream) {
  if (!TVectorTextEffect::SaveToZirpStream(stream)) return false;
  try {
    // -2 marks the layout with a sub-chunk; the loader also accepts -1 (the fields without a
    // sub-chunk or oscillations) and any other value as the oldest layout.
    stream.WriteInteger(-2);
    TWriteSubChunkScope chunk(stream);
    stream.WriteInteger(CharacterOverlap);
    stream.WriteSingle(ZoomX);
    stream.WriteSingle(ZoomY);
    stream.WriteByte(Move);
    stream.WriteSingle(MoveXPercent);
    stream.WriteSingle(MoveYPercent);
    stream.WriteByte(MoveKind);
    stream.WriteByte(Relative);
    stream.WriteByte(RandomOrder);
    stream.WriteInteger(PathPointCount);
    stream.WriteInteger(Rotations);
    // The shape is stored by class name; an empty name means no shape.
    stream.WriteString(PathShape ? PathShape->ClassName() : std::string());
    stream.WriteByte(Pivot);
    stream.WriteByte(Fade);
    for (const TTextOscillation& osc : Oscillations) {
      stream.WriteInteger(osc.Kind);
      stream.WriteSingle(osc.Frequency);
      stream.WriteSingle(osc.Amplitude);
      stream.WriteSingle(osc.Phase);
    }
    stream.WriteByte(TurnWithDirection);
    chunk.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

TClass FindPathShapeClass(const std::string& name) {
  // An empty name yields no class; a name that is not a registered path plugin class also yields
  // nullptr.
  if (name.empty()) return nullptr;
  TClass cls = GetClass(name);
  return cls && cls->InheritsFrom(TPathTextEffectPlugin::StaticClass()) ? cls : nullptr;
}

}  // namespace

bool TSimpleZoomVectorTextEffect::LoadFromZirpStream(IZirpStream& stream) {
  if (!TVectorTextEffect::LoadFromZirpStream(stream)) return false;
  try {
    // This integer is either a layout marker or, in the oldest layout, the overlap itself.
    const std::int32_t layout = stream.ReadInteger();
    if (layout != -1 && layout != -2) {
      // The oldest layout: the overlap and the zoom factors in 16.16 fixed point.
      CharacterOverlap = layout;
      ZoomX = static_cast<float>(stream.ReadInteger() / 65536.0);
      ZoomY = static_cast<float>(stream.ReadInteger() / 65536.0);
      return true;
    }
    // A path shape stored by a name nobody registered (a damaged name) would leave the effect
    // without its path and no one the wiser: the effect does not read.
    bool shapeKnown = true;
    const auto readFields = [&] {
      CharacterOverlap = stream.ReadInteger();
      ZoomX = stream.ReadSingle();
      ZoomY = stream.ReadSingle();
      Move = stream.ReadByte();
      MoveXPercent = stream.ReadSingle();
      MoveYPercent = stream.ReadSingle();
      MoveKind = stream.ReadByte();
      Relative = stream.ReadByte();
      RandomOrder = stream.ReadByte();
      PathPointCount = stream.ReadInteger();
      Rotations = stream.ReadInteger();
      const std::string shape = stream.ReadString();
      PathShape = FindPathShapeClass(shape);
      // Only a name that is not empty yet unknown marks the shape as unknown; an empty name is
      // allowed.
      shapeKnown = shape.empty() || PathShape;
      Pivot = stream.ReadByte();
      Fade = stream.ReadByte();
    };
    // Layout -1 has no sub-chunk and keeps the current oscillations and TurnWithDirection.
    if (layout == -1) {
      readFields();
      return shapeKnown;
    }
    TReadSubChunkScope chunk(stream);
    readFields();
    // A sub-chunk that ends after the fields keeps the current oscillations and TurnWithDirection.
    if (!stream.EndOfSubChunk()) {
      for (TTextOscillation& osc : Oscillations) {
        osc.Kind = stream.ReadInteger();
        osc.Frequency = stream.ReadSingle();
        osc.Amplitude = stream.ReadSingle();
        osc.Phase = stream.ReadSingle();
      }
      TurnWithDirection = stream.ReadByte();
    }
    return shapeKnown;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- TRandomVectorTextEffect

TRandomVectorTextEffect::TRandomVectorTextEffect() : inner_(MakeOwned<TSimpleZoomVectorTextEffect>()) {
  // The outer duration starts out equal to the inner one's default, and SetDuration keeps the two
  // equal.
  duration_ = inner_->GetDuration();
}

TRandomVectorTextEffect::~TRandomVectorTextEffect() = default;

void TRandomVectorTextEffect::SetDuration(std::int32_t value) {
  TVectorTextEffect::SetDuration(value);
  inner_->SetDuration(value);
}

void TRandomVectorTextEffect::Prepare(const TRect& area, TVectorTextExt* vectorText) {
  TVectorTextEffect::Prepare(area, vectorText);
  inner_->Prepare(area, vectorText);
  // Each Prepare rerolls the inner effect's settings from a fresh seed, so each showing may look
  // different.
  TTextEffectRandom random(NextTextEffectSeed());
  Randomize(random);
}

void TRandomVectorTextEffect::Randomize(TTextEffectRandom& random) {
  TSimpleZoomVectorTextEffect& e = *inner_;
  // In three draws of four the overlap is 0 to 19; otherwise it is 20 to 1019.
  e.CharacterOverlap = random.Random(4) < 3 ? random.Random(20) : random.Random(1000) + 20;
  if (random.Random(3) < 2) {
    const float z = static_cast<float>(random.Random(10) + 1);
    e.ZoomX = e.ZoomY = z;
  } else {
    e.ZoomX = static_cast<float>(random.Random(10) + 1);
    e.ZoomY = static_cast<float>(random.Random(10) + 1);
  }
  // S is the duration in whole seconds; under one second it is 0, and then Random(0) returns 0.
  std::int32_t s = e.GetDuration() / 1000;
  const auto zoom = static_cast<std::int32_t>(Round(std::max(e.ZoomX, e.ZoomY)));
  const std::int32_t q = zoom != 0 ? s / zoom : 0;
  e.RandomOrder = random.Random(2) == 0 ? 1 : 0;
  e.Move = random.Random(5) != 0 ? 1 : 0;
  if (e.Move) {
    e.Relative = random.Random(2) == 0 ? 1 : 0;
    // The shapes need time to be seen: only a show of ten seconds or more flies along one.
    e.MoveKind = static_cast<std::uint8_t>(s > 9 ? random.Random(13) : random.Random(12));
    if (e.MoveKind == 4) {
      e.MoveXPercent = static_cast<float>(random.Random(101));
      e.MoveYPercent = static_cast<float>(random.Random(101));
    } else if (e.MoveKind == 10 || e.MoveKind == 11) {
      // The path has at least 2 points and at most S - 1.
      e.PathPointCount = std::max(2, random.Random(s));
    } else if (e.MoveKind == 12) {
      const std::vector<TClass>& shapes = PathShapeClasses();
      if (!shapes.empty())
        e.PathShape = shapes[static_cast<std::size_t>(random.Random(static_cast<std::int32_t>(shapes.size())))];
    }
  }
  if (random.Random(3) < 2) {
    e.Pivot = static_cast<std::uint8_t>(random.Random(9));
    // A pivot other than 0 lowers the rotation budget by Q, but never below 1; for example 12 s
    // with zoom 3 gives Q = 4, S = 8 and rotations of -7 to 7.
    if (e.Pivot != 0) s = std::max(1, s - q);
    e.Rotations = random.Random(s);
    if (random.Random(2) == 0) e.Rotations = -e.Rotations;
  } else {
    e.Rotations = 0;
  }
}

std::unique_ptr<TRectList> TRandomVectorTextEffect::Draw(TBitmap32* target, std::int32_t time, float x, float y,
                                                         bool boundsOnly) {
  return inner_->Draw(target, time, x, y, boundsOnly);
}

bool TRandomVectorTextEffect::SaveToZirpStream(IZirpStream& stream) {
  // The base duration comes first, then the inner effect's full stream, which carries its own
  // duration again; loading reads them in the same order.
  return TVectorTextEffect::SaveToZirpStream(stream) && inner_->SaveToZirpStream(stream);
}

bool TRandomVectorTextEffect::LoadFromZirpStream(IZirpStream& stream) {
  return TVectorTextEffect::LoadFromZirpStream(stream) && inner_->LoadFromZirpStream(stream);
}

// ---- registration

void RegisterVectorTextEffectClasses() {
  // Unregistering takes the same steps in reverse order.
  RegisterClass(TSimpleZoomVectorTextEffect::StaticClass());
  RegisterClass(TRandomVectorTextEffect::StaticClass());
  RegisterPathShapeClasses();
}

void UnregisterVectorTextEffectClasses() {
  UnregisterPathShapeClasses();
  UnRegisterClass(TRandomVectorTextEffect::StaticClass());
  UnRegisterClass(TSimpleZoomVectorTextEffect::StaticClass());
}

namespace {

std::vector<TClass> EffectPluginClasses() {
  // The plugin list is the two effect classes followed by every path shape class.
  std::vector<TClass> classes{TSimpleZoomVectorTextEffect::StaticClass(), TRandomVectorTextEffect::StaticClass()};
  for (TClass cls : PathShapeClasses()) classes.push_back(cls);
  return classes;
}

void SetEffectsCategoryAgain() {
  // Sets the category once more after initialization.
  if (TPropertiesList* list = GetProgramProperties())
    list->SetCategory(TVectorTextEffectProperties::StaticClass(), SBasicSettingsCategory);
}

}  // namespace

void InitVectorTextEffectsModule() {
  RegisterVectorTextEffectClasses();
  if (TPlugins* registry = GetExternalPluginClasses())
    for (TClass cls : EffectPluginClasses()) registry->RegisterPlugin(cls);
  if (TPropertiesList* list = GetProgramProperties()) {
    const TClass cls = TVectorTextEffectProperties::StaticClass();
    // The properties class is added only when the list does not have it yet.
    if (!list->FindProperties(cls)) list->AddClass(cls, cls, true, SBasicSettingsCategory);
    GetAfterInitialization()->AddProc(&SetEffectsCategoryAgain);
  }
}

void FinalizeVectorTextEffectsModule() {
  // Undoes InitVectorTextEffectsModule: the plugins first, then the properties key, then the
  // classes.
  if (TPlugins* registry = GetExternalPluginClasses())
    for (TClass cls : EffectPluginClasses()) registry->UnregisterPlugin(cls);
  if (TPropertiesList* list = GetProgramProperties()) list->RemoveKey(TVectorTextEffectProperties::StaticClass());
  UnregisterVectorTextEffectClasses();
}

std::string TVectorTextEffect::GetFrameClass() {
  const std::string name = GetPropertyFrameClassName();
  // The frame class name is preferred; when it is empty, GetPropertyFrameClass gives the result.
  return name.empty() ? GetPropertyFrameClass() : name;
}

}  // namespace ost
