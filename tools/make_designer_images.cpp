// make_designer_images: the layout designer's images, drawn with the program's own polygons as PNG
// pictures with transparency, and a C++ source that builds them into the program as resources of
// those names (the image list loads a name it lacks from the resource of that name):
//   the point grips, 13 x 13, one per edge type and state: "Smooth", "Edge", "Hermite", each also
//   "...Selected" and "...Focused"; the rotation grip "RotationGrip", 13 x 13;
//   the lock of a rectangle editor's locked key, "MoveRectEditorLock", 26 x 33;
//   the popup menu's images, 16 x 16, under the names the menu form lists;
//   the wait window's animation, 104 x 74, "WaitAnimation0" to "WaitAnimation11": a ring of twelve
//   dots whose dark head goes round clockwise, one dot a frame, a fading tail behind it.
//
//   make_designer_images IMAGE_FOLDER SOURCE.cpp
//
// The PNG files land in IMAGE_FOLDER to be looked at. Exit status 0 on success, 1 with a message on
// standard error.
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "EmbeddedImages.h"
#include "imaging/bitmap/Bitmap32.h"
#include "imaging/bitmap/Polygons.h"

namespace {

using namespace ost;

constexpr float kPi = 3.14159265f;
constexpr TColor32 kBlack = 0xFF000000;
constexpr TColor32 kWhite = 0xFFFFFFFF;
constexpr TColor32 kDark = 0xFF303030;
constexpr TColor32 kBlue = 0xFF2F6FC0;
constexpr TColor32 kGreen = 0xFF2E9A40;
constexpr TColor32 kRed = 0xFFD03030;
constexpr TColor32 kGold = 0xFFE8B020;

using TShape = TArrayOfFloatPoint;

TShape Rect(float left, float top, float right, float bottom) {
  return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

TShape Circle(float x, float y, float r, int steps = 24) {
  TShape shape;
  for (int i = 0; i < steps; ++i)
    shape.push_back({x + r * std::cos(i * 2 * kPi / steps), y + r * std::sin(i * 2 * kPi / steps)});
  return shape;
}

TShape Diamond(float x, float y, float r) { return {{x, y - r}, {x + r, y}, {x, y + r}, {x - r, y}}; }

// An arc about (X, Y) from angle A0 to A1 (degrees, clockwise on screen) as a line, its end with an
// arrow head.
void ArcArrow(TBitmap32& b, float x, float y, float r, float a0, float a1, TColor32 color) {
  TShape arc;
  const int steps = 16;
  for (int i = 0; i <= steps; ++i) {
    const float a = (a0 + (a1 - a0) * i / steps) * kPi / 180;
    arc.push_back({x + r * std::cos(a), y + r * std::sin(a)});
  }
  PolylineFS(b, arc, color);
  TShape inner = arc;
  for (TFloatPoint& p : inner) p = {x + (p.X - x) * (r - 1) / r, y + (p.Y - y) * (r - 1) / r};
  PolylineFS(b, inner, color);
  // The head points along the arc's direction at its end.
  const float a = a1 * kPi / 180, dir = a1 > a0 ? 1.f : -1.f;
  const TFloatPoint end{x + r * std::cos(a), y + r * std::sin(a)};
  const TFloatPoint along{-std::sin(a) * dir, std::cos(a) * dir}, out{std::cos(a), std::sin(a)};
  PolygonFS(b, {{end.X + along.X * 4, end.Y + along.Y * 4}, {end.X + out.X * 3.5f, end.Y + out.Y * 3.5f},
                {end.X - out.X * 3.5f, end.Y - out.Y * 3.5f}},
            color);
}

// --- the grips: black outline, the fill tells the state (white, gold when selected, red when focused)

TColor32 StateFill(int state) { return state == 0 ? kWhite : state == 1 ? kGold : kRed; }

void SmoothGrip(TBitmap32& b, int state) {
  PolygonFS(b, Circle(6.5f, 6.5f, 6), kBlack);
  PolygonFS(b, Circle(6.5f, 6.5f, 4.5f), StateFill(state));
}

void EdgeGrip(TBitmap32& b, int state) {
  PolygonFS(b, Rect(1, 1, 12, 12), kBlack);
  PolygonFS(b, Rect(2.5f, 2.5f, 10.5f, 10.5f), StateFill(state));
}

void HermiteGrip(TBitmap32& b, int state) {
  PolygonFS(b, Diamond(6.5f, 6.5f, 6.4f), kBlack);
  PolygonFS(b, Diamond(6.5f, 6.5f, 4.2f), StateFill(state));
}

void RotationGrip(TBitmap32& b) {
  PolygonFS(b, Circle(6.5f, 6.5f, 6), kBlack);
  PolygonFS(b, Circle(6.5f, 6.5f, 4.5f), kGreen);
  PolygonFS(b, Circle(6.5f, 6.5f, 1.6f), kWhite);
}

void Lock(TBitmap32& b, float scale) {
  // The shackle, then the body with its key hole.
  const float s = scale;
  TShape shackle;
  for (int i = 0; i <= 12; ++i) {
    const float a = kPi + i * kPi / 12;
    shackle.push_back({13 * s + 8 * s * std::cos(a), 14 * s + 9 * s * std::sin(a)});
  }
  for (float w : {0.f, 1.f, 2.f}) {
    TShape line;
    for (const TFloatPoint& p : shackle) line.push_back({13 * s + (p.X - 13 * s) * (8 * s - w) / (8 * s), p.Y + w});
    PolylineFS(b, line, kDark);
  }
  PolygonFS(b, Rect(5 * s, 14 * s, 21 * s, 14 * s + 3 * s), kDark);
  PolygonFS(b, Rect(2 * s, 15 * s, 24 * s, 32 * s), kDark);
  PolygonFS(b, Rect(3.5f * s, 16.5f * s, 22.5f * s, 30.5f * s), kGold);
  PolygonFS(b, Circle(13 * s, 21.5f * s, 2.2f * s), kDark);
  PolygonFS(b, Rect(12 * s, 22 * s, 14 * s, 27 * s), kDark);
}

// --- the menu's images, 16 x 16

void PathDots(TBitmap32& b, TColor32 color) {
  PolylineFS(b, {{2, 13}, {7, 5}, {13, 10}}, color);
  for (const TFloatPoint& p : std::vector<TFloatPoint>{{2, 13}, {7, 5}, {13, 10}}) PolygonFS(b, Circle(p.X, p.Y, 2), color);
}

void DeletePoint(TBitmap32& b) {
  PathDots(b, kBlue);
  PolygonFS(b, Rect(8, 12, 16, 15), kRed);
}

void AddPoint(TBitmap32& b) {
  PathDots(b, kBlue);
  PolygonFS(b, Rect(8, 12, 16, 15), kGreen);
  PolygonFS(b, Rect(10.5f, 9.5f, 13.5f, 16), kGreen);
}

void DotCurve(TBitmap32& b) {
  TShape curve;
  for (int i = 0; i <= 16; ++i) {
    const float x = 1 + i * 14.f / 16;
    curve.push_back({x, 8 + 5 * std::cos((x - 8) * kPi / 14)});
  }
  for (TFloatPoint& p : curve) p.Y = 16 - p.Y;
  PolylineFS(b, curve, kBlue);
  PolygonFS(b, Circle(8, 3, 2.5f), kDark);
}

void DotEdge(TBitmap32& b) {
  PolylineFS(b, {{1, 14}, {8, 3}, {15, 14}}, kBlue);
  PolylineFS(b, {{2, 14}, {8, 4}, {14, 14}}, kBlue);
  PolygonFS(b, Rect(6, 1, 10.5f, 5.5f), kDark);
}

void SmallLock(TBitmap32& b) { Lock(b, 0.5f); }

void SelectionRect(TBitmap32& b) {
  for (int i = 0; i < 7; ++i) {
    const float a = 1.5f + i * 2;
    PolygonFS(b, Rect(a, 2, a + 1, 3), kDark);
    PolygonFS(b, Rect(a, 13, a + 1, 14), kDark);
    PolygonFS(b, Rect(1, a, 2, a + 1), kDark);
    PolygonFS(b, Rect(14, a, 15, a + 1), kDark);
  }
}

void ExpandHorz(TBitmap32& b) {
  PolygonFS(b, Rect(4, 7, 12, 9), kDark);
  PolygonFS(b, {{0.5f, 8}, {5, 3.5f}, {5, 12.5f}}, kDark);
  PolygonFS(b, {{15.5f, 8}, {11, 3.5f}, {11, 12.5f}}, kDark);
}

void XY(TBitmap32& b) {  // a frame with a cross at its middle: the position typed in
  PolylineFS(b, Rect(1.5f, 1.5f, 14.5f, 14.5f), kDark, true);
  PolygonFS(b, Rect(7, 3, 9, 13), kBlue);
  PolygonFS(b, Rect(3, 7, 13, 9), kBlue);
}

void AllMarks(TBitmap32& b) {
  PathDots(b, kBlue);
  for (const TFloatPoint& p : std::vector<TFloatPoint>{{2, 13}, {7, 5}, {13, 10}}) PolygonFS(b, Circle(p.X, p.Y, 1), kGold);
}

void FlipHorizontal(TBitmap32& b) {
  PolygonFS(b, {{7, 2}, {7, 14}, {1, 14}}, kBlue);
  PolylineFS(b, {{9.5f, 2.5f}, {9.5f, 13.5f}, {14.5f, 13.5f}}, kBlue, true);
  PolygonFS(b, Rect(7.8f, 0, 8.2f, 16), kDark);
}

void FlipVertical(TBitmap32& b) {
  PolygonFS(b, {{2, 7}, {14, 7}, {14, 1}}, kBlue);
  PolylineFS(b, {{2.5f, 9.5f}, {13.5f, 9.5f}, {13.5f, 14.5f}}, kBlue, true);
  PolygonFS(b, Rect(0, 7.8f, 16, 8.2f), kDark);
}

void Rotate90P(TBitmap32& b) { ArcArrow(b, 8, 8, 6, 180, 270 + 60, kBlue); }
void Rotate90M(TBitmap32& b) { ArcArrow(b, 8, 8, 6, 0, -150, kBlue); }
void Rotate180(TBitmap32& b) { ArcArrow(b, 8, 9, 6, 180, 360, kBlue); }
void RotateFree(TBitmap32& b) {
  ArcArrow(b, 8, 8, 6, 120, 400, kGreen);
  PolygonFS(b, Circle(8, 8, 1.8f), kDark);
}

// --- the wait window's animation

constexpr int kWaitFrames = 12;

void WaitFrame(TBitmap32& b, int frame) {
  const float cx = 52, cy = 37, r = 24;
  for (int i = 0; i < kWaitFrames; ++i) {
    // How many steps dot I lies behind the head: 0 is the head, the tail fades over four dots.
    const int behind = (frame - i + kWaitFrames) % kWaitFrames;
    const float a = (i * 360.f / kWaitFrames - 90) * kPi / 180;
    TColor32 color = 0xFFD0D8E4;
    if (behind < 4) {
      const TColor32 tail[4] = {kBlue, 0xFF5A8CCE, 0xFF86AADC, 0xFFB2C8EA};
      color = tail[behind];
    }
    PolygonFS(b, Circle(cx + r * std::cos(a), cy + r * std::sin(a), behind == 0 ? 6.f : 5.f), color);
  }
}

struct TImage {
  std::string Name;
  int Width, Height;
  std::function<void(TBitmap32&)> Draw;
};

std::vector<TImage> Images() {
  std::vector<TImage> images;
  const char* const states[] = {"", "Selected", "Focused"};
  for (int state = 0; state < 3; ++state) {
    images.push_back({std::string("Smooth") + states[state], 13, 13, [state](TBitmap32& b) { SmoothGrip(b, state); }});
    images.push_back({std::string("Edge") + states[state], 13, 13, [state](TBitmap32& b) { EdgeGrip(b, state); }});
    images.push_back({std::string("Hermite") + states[state], 13, 13, [state](TBitmap32& b) { HermiteGrip(b, state); }});
  }
  images.push_back({"RotationGrip", 13, 13, &RotationGrip});
  images.push_back({"MoveRectEditorLock", 26, 33, [](TBitmap32& b) { Lock(b, 1); }});
  const std::pair<const char*, void (*)(TBitmap32&)> menu[] = {
      {"MOVEMENTPATH_DELETEPOINT", &DeletePoint}, {"MOVEMENTPATH_ADDPOINT", &AddPoint},
      {"DOTCURVE", &DotCurve},                    {"DOTEDGE", &DotEdge},
      {"LOCK", &SmallLock},                       {"SELECTIONRECT", &SelectionRect},
      {"EXPANDHORZ", &ExpandHorz},                {"XY", &XY},
      {"ALLMARKS", &AllMarks},                    {"FLIPHORIZONTAL", &FlipHorizontal},
      {"FLIPVERTICAL", &FlipVertical},            {"ROTATE90P", &Rotate90P},
      {"ROTATE90M", &Rotate90M},                  {"ROTATE180", &Rotate180},
      {"ROTATEFREE", &RotateFree}};
  for (const auto& [name, draw] : menu) images.push_back({name, 16, 16, draw});
  for (int frame = 0; frame < kWaitFrames; ++frame)
    images.push_back({"WaitAnimation" + std::to_string(frame), 104, 74, [frame](TBitmap32& b) { WaitFrame(b, frame); }});
  return images;
}


}  // namespace

int main(int argc, char** argv) {
  return tools::RunImageTool(argc, argv, "make_designer_images", "DesignerImage", [] {
    tools::TNamedImages images;
    for (const TImage& image : Images()) images.emplace_back(image.Name, tools::DrawPng(image.Width, image.Height, image.Draw));
    return images;
  });
}
