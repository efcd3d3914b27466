/*
 * Resolves the rectangles of a rect path's keys, turns vectors by degrees and maps view points
 * into a grip's turned frame. GetKeyRect is the base that the scaled and effective-size helpers
 * build on, and RoundRect brings its doubles to pixels. PaintDesignView works in two stages: it
 * first points the view at the content bitmap for the background and content passes, then at the
 * margin-enlarged bitmap for two overlay passes.
 */
#include "editing/VisualDesignTools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "editing/NumberText.h"
#include "editing/VisualDesignHelperInt.h"
#include "platform/SysUtils.h"

namespace ost {

// The standard 2D rotation matrix, applied after converting to radians. For example, (1, 0) at 90
// degrees gives about (0, 1), which on a y-down view points straight down.
TDoublePoint RotateDegrees(TDoublePoint v, double degrees) {
  const double a = degrees * std::numbers::pi / 180;
  const double c = std::cos(a), s = std::sin(a);
  return {v.X * c - v.Y * s, v.X * s + v.Y * c};
}

namespace {

// Centres a Width x Height rectangle on the key's position. A key at (10, 20) with size 4 x 6
// gives (8, 17, 12, 23).
TDoubleRect SizedAround(const TTimeRect& key, double width, double height) {
  const double left = key.GetX() - width / 2, top = key.GetY() - height / 2;
  return {left, top, left + width, top + height};
}

TDoubleRect PointRect(const TTimeRect& key) { return {key.GetX(), key.GetY(), key.GetX(), key.GetY()}; }

}  // namespace

TDoubleRect GetKeyRect(const TRectPath& path, int index, bool resolve) {
  const TTimeRect& key = *path.GetKey(index);
  if (key.GetWidth() >= 0) return SizedAround(key, key.GetWidth(), key.GetHeight());
  if (!resolve) return PointRect(key);
  // Walk back over a run of -1 markers to the key whose size they take.
  int source = index;
  while (source > 0 && path.GetKey(source)->GetWidth() == kSizeOfPreviousKey) --source;
  // A walk that stops on some other negative width, and not at the start, borrows the first key's
  // size instead. For example, widths 5, -2, -1 at index 2 walk back to index 1, then fall back to
  // index 0 and its width of 5.
  if (path.GetKey(source)->GetWidth() < 0 && source > 0) source = 0;
  const TTimeRect& sized = *path.GetKey(source);
  if (sized.GetWidth() < 0) return PointRect(key);
  return SizedAround(key, sized.GetWidth(), sized.GetHeight());
}

TDoubleRect GetScaledKeyRect(const TRectPath& path, int index, bool resolve, double scaleX, double scaleY) {
  TDoubleRect r = GetKeyRect(path, index, resolve);
  return {r.Left * scaleX, r.Top * scaleY, r.Right * scaleX, r.Bottom * scaleY};
}

void GetEffectiveSize(const TRectPath& path, int index, double& width, double& height) {
  const TTimeRect& key = *path.GetKey(index);
  width = key.GetWidth();
  height = key.GetHeight();
  if (width >= 0) return;
  const TDoubleRect r = GetKeyRect(path, index, true);
  width = r.Right - r.Left;
  height = r.Bottom - r.Top;
}

TRect RoundRect(const TDoubleRect& rect) {
  auto round = [](double v) {
    // NaN has no integer value, so it maps to 0. Other values are clamped to the 32-bit range
    // before rounding, so an infinity becomes one end of that range.
    if (std::isnan(v)) return 0;
    return static_cast<std::int32_t>(Round(std::clamp(v, -2147483648.0, 2147483647.0)));
  };
  return {round(rect.Left), round(rect.Top), round(rect.Right), round(rect.Bottom)};
}

void RemovePathKeys(TRectPath& path, const std::vector<bool>& keep) {
  std::vector<TOwned<TTimeRect>> kept;
  for (int i = 0; i < path.GetKeyCount(); ++i) {
    if (static_cast<std::size_t>(i) < keep.size() && !keep[static_cast<std::size_t>(i)]) continue;
    // Each survivor is copied out first so that its data outlives DeleteAllKeys; the copies are
    // then re-added in their old order.
    TOwned<TTimeRect> copy(New<TTimeRect>());
    copy->CopyFrom(*path.GetKey(i));
    kept.push_back(std::move(copy));
  }
  path.DeleteAllKeys();
  for (const auto& key : kept) path.AddKey()->CopyFrom(*key);
}

std::string GetPointGripImageName(std::uint8_t edgeType, bool selected, bool focused) {
  static const char* const kNames[] = {"Smooth", "Edge", "Hermite"};
  std::string name = kNames[edgeType < 3 ? edgeType : 0];
  if (selected) name += focused ? "Focused" : "Selected";
  return name;
}

std::string FormatPointTimeLabel(double milliseconds) { return FormatFixedNumber(milliseconds / 1000, 1) + " s"; }

std::string FormatAngleLabel(double degrees) {
  if (degrees == 0) return {};
  std::string label = FormatFixedNumber(degrees, 0) + "\xC2\xB0";  // the degree sign
  // For example, 450 / 360 = 1.25 shows as "(1.3)", and -360 gives a turn count of -1.0.
  if (std::fabs(degrees) >= 360) label += " (" + FormatFixedNumber(degrees / 360, 1) + ")";
  return label;
}

TDoublePoint TGripShape::ToLocal(TDoublePoint p) const {
  return RotateDegrees({p.X - Origin.X, p.Y - Origin.Y}, -Rotation);
}

TDoublePoint TGripShape::ToView(TDoublePoint local) const {
  const TDoublePoint v = RotateDegrees(local, Rotation);
  return {v.X + Origin.X, v.Y + Origin.Y};
}

bool TGripShape::Hit(TDoublePoint p, TDoublePoint& local) const {
  const TDoublePoint q = ToLocal(p);
  // The test is against Bounds inside the frame, so a turned shape hits along its turned outline,
  // and points on an edge count.
  if (q.X < Bounds.Left || q.X > Bounds.Right || q.Y < Bounds.Top || q.Y > Bounds.Bottom) return false;
  const TDoublePoint c = Centre();
  local = {q.X - c.X, q.Y - c.Y};
  return true;
}

TPoint FittedDesignViewSize(IVisualDesignHelper& editor, int width, int height) {
  TPoint size{width, height};
  if (!editor.IsPanZoomView()) return size;
  std::int32_t cw = 0, ch = 0;
  editor.GetContentSize(cw, ch);
  if (cw <= 0 || ch <= 0) return size;
  // The smaller ratio fits both sides. A 200 x 100 window with 400 x 100 content gives scale 0.5
  // and a 200 x 50 view, each side rounded and at least 1.
  const double scale = std::min(static_cast<double>(width) / cw, static_cast<double>(height) / ch);
  size.X = std::max(1, static_cast<int>(cw * scale + 0.5));
  size.Y = std::max(1, static_cast<int>(ch * scale + 0.5));
  return size;
}

void PaintDesignView(IVisualDesignHelper& editor, TVisualDesignView& view, const Ref<IBitmap32>& content,
                     std::int32_t width, std::int32_t height, std::int32_t margin, TColor32 background,
                     TColor32 marginColor) {
  // The caller's bitmap is kept here because the first stage replaces View.Bitmap with Content.
  const Ref<IBitmap32> whole = view.Bitmap;
  const std::int32_t w = std::max(width, 1), h = std::max(height, 1), m = std::max(margin, 0);
  // The object's picture in content pixels.
  content->SetSize(w, h);
  content->Clear(background);
  view.Bitmap = content;
  view.ContentLayer = content;
  view.ViewLayer = nullptr;
  view.ContentRect = {0, 0, w, h};
  editor.SetViewSize(w, h);
  editor.PaintBackground(view);
  editor.PaintContent(view);
  // The overlay over the whole view, the content at its rectangle.
  whole->SetSize(w + 2 * m, h + 2 * m);
  whole->Clear(marginColor);
  whole->Draw(m, m, content);
  view.Bitmap = whole;
  view.ContentLayer = nullptr;
  view.ViewLayer = whole;
  view.ContentRect = {m, m, m + w, m + h};
  editor.PaintOverlay(view, 1);
  // The second pass gets a copy without a bitmap, so anything the editor draws onto View.Bitmap
  // itself comes from the first pass only.
  TVisualDesignView second = view;
  second.Bitmap = nullptr;
  editor.PaintOverlay(second, 2);
}

}  // namespace ost
