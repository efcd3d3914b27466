// make_object_glyphs: the glyph of every object kind the program registers, drawn with the program's
// own polygons as a 32 x 32 PNG with transparency, and a C++ source that builds them into the
// program as the resources "<class name>Glyph" (RegisterObjectGlyphs hands them to the image list).
// The build runs it and compiles the source into every program that shows object glyphs.
//
//   make_object_glyphs GLYPH_FOLDER SOURCE.cpp
//
// The kinds are those the document modules register, so a new kind gets a glyph without being listed
// here: kinds with a drawing of their own get it, any other kind the common one. The PNG files land
// in GLYPH_FOLDER to be looked at. Exit status 0 on success, 1 with a message on standard error.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "EmbeddedImages.h"
#include "imaging/bitmap/Bitmap32.h"
#include "imaging/bitmap/Polygons.h"
#include "slideshow/SlideShowObjectImp.h"

namespace {

using namespace ost;

constexpr int kSize = 32;
constexpr float kPi = 3.14159265f;
constexpr TColor32 kWhite = 0xFFFFFFFF;

using TShape = TArrayOfFloatPoint;

// A rectangle with rounded corners of radius R.
TShape RoundRect(float left, float top, float right, float bottom, float r) {
  TShape shape;
  const float cx[] = {right - r, left + r, left + r, right - r};
  const float cy[] = {top + r, top + r, bottom - r, bottom - r};
  for (int corner = 0; corner < 4; ++corner)
    for (int step = 0; step <= 4; ++step) {
      const float a = (corner * 90 + step * 22.5f) * kPi / 180;
      shape.push_back({cx[corner] + r * std::cos(a), cy[corner] - r * std::sin(a)});
    }
  return shape;
}

TShape Rect(float left, float top, float right, float bottom) {
  return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

TShape Circle(float x, float y, float r) {
  TShape shape;
  for (int i = 0; i < 24; ++i) shape.push_back({x + r * std::cos(i * kPi / 12), y + r * std::sin(i * kPi / 12)});
  return shape;
}

// The tile every glyph stands on, in the kind's colour.
void Tile(TBitmap32& bitmap, TColor32 color) {
  PolygonFS(bitmap, RoundRect(1, 1, kSize - 1, kSize - 1, 6), 0xFF000000 | ((color >> 1) & 0x7F7F7F));
  PolygonFS(bitmap, RoundRect(2, 2, kSize - 2, kSize - 2, 5), color);
}

void DrawText(TBitmap32& b) {  // a capital T
  Tile(b, 0xFF2F6FC0);
  PolygonFS(b, Rect(8, 7, 24, 11), kWhite);
  PolygonFS(b, Rect(14, 11, 18, 25), kWhite);
}

void DrawSound(TBitmap32& b) {  // a note
  Tile(b, 0xFFE08A1E);
  PolygonFS(b, Rect(17, 7, 20, 22), kWhite);
  PolygonFS(b, {{20, 7}, {25, 10}, {25, 13}, {20, 11}}, kWhite);
  PolygonFS(b, Circle(14.5f, 22, 4), kWhite);
}

void DrawCollection(TBitmap32& b) {  // objects side by side at the same time
  Tile(b, 0xFF3C9A5F);
  for (float y : {8.f, 14.f, 20.f}) PolygonFS(b, Rect(8, y, 24, y + 4), kWhite);
}

void DrawDummy(TBitmap32& b) {  // an empty place
  Tile(b, 0xFF8C8C8C);
  PolylineFS(b, Rect(8.5f, 8.5f, 23.5f, 23.5f), kWhite, true);
  PolylineFS(b, Rect(9.5f, 9.5f, 22.5f, 22.5f), kWhite, true);
}

void DrawPlayable(TBitmap32& b) {  // something that plays
  Tile(b, 0xFF5A6E8C);
  PolygonFS(b, {{11, 8}, {24, 16}, {11, 24}}, kWhite);
}

void DrawVisible(TBitmap32& b) {  // something that shows: a frame with a sun
  Tile(b, 0xFF2A9AA0);
  PolygonFS(b, Rect(7, 9, 25, 23), kWhite);
  PolygonFS(b, Rect(9, 11, 23, 21), 0xFF2A9AA0);
  PolygonFS(b, Circle(16, 16, 3), kWhite);
}

void DrawDataContainer(TBitmap32& b) {  // a page of data
  Tile(b, 0xFF7A5AA8);
  PolygonFS(b, {{10, 7}, {19, 7}, {23, 11}, {23, 25}, {10, 25}}, kWhite);
  for (float y : {13.f, 17.f, 21.f}) PolygonFS(b, Rect(12, y, 21, y + 1.5f), 0xFF7A5AA8);
}

void DrawMerge(TBitmap32& b) {  // two pictures made one
  Tile(b, 0xFFB0503C);
  PolygonFS(b, Rect(7, 7, 19, 19), kWhite);
  PolygonFS(b, Rect(13, 13, 25, 25), 0xFFF2D0C8);
  PolylineFS(b, Rect(13.5f, 13.5f, 24.5f, 24.5f), kWhite, true);
}

void DrawParticles(TBitmap32& b) {  // scattered sparks
  Tile(b, 0xFF1E4A7A);
  const float dots[][3] = {{10, 10, 2.5f}, {20, 8, 1.5f}, {16, 16, 3}, {24, 18, 2}, {9, 22, 1.8f}, {19, 24, 2.2f}};
  for (const auto& d : dots) PolygonFS(b, Circle(d[0], d[1], d[2]), kWhite);
}

void DrawAnyKind(TBitmap32& b) {  // a kind without a drawing of its own: a diamond
  Tile(b, 0xFF6C7A89);
  PolygonFS(b, {{16, 7}, {25, 16}, {16, 25}, {7, 16}}, kWhite);
}

const std::map<std::string, void (*)(TBitmap32&)>& Drawings() {
  static const std::map<std::string, void (*)(TBitmap32&)> drawings{
      {"TTextSlideShowObject", &DrawText},
      {"TSoundSlideShowObject", &DrawSound},
      {"TParallelSlideShowObject", &DrawCollection},
      {"TDummySlideShowObject", &DrawDummy},
      {"TPlayableSlideShowObject", &DrawPlayable},
      {"TVisibleSlideShowObject", &DrawVisible},
      {"TDataContainerSlideShowObject", &DrawDataContainer},
      {"TMergeSlideShowObject", &DrawMerge},
      {"TParticleSlideShowObject", &DrawParticles},
  };
  return drawings;
}

std::vector<std::uint8_t> DrawGlyph(const std::string& className) {
  const auto found = Drawings().find(className);
  return tools::DrawPng(kSize, kSize, found != Drawings().end() ? found->second : &DrawAnyKind);
}

}  // namespace

int main(int argc, char** argv) {
  return tools::RunImageTool(argc, argv, "make_object_glyphs", "Glyph", [] {
    tools::TNamedImages glyphs;
    const TPlugins& kinds = SlideShowObjectClasses();
    for (int i = 0; i < kinds.GetCount(); ++i)
      if (const TPluginClass cls = kinds.GetItem(i)->PluginClass())
        glyphs.emplace_back(cls->ClassName() + "Glyph", DrawGlyph(cls->ClassName()));
    return glyphs;
  });
}
