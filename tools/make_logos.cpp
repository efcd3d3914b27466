// make_logos: the about dialog's two logo pictures, drawn with the program's own vector text on a
// calm gradient and written as JPEG files by the program's own encoder. The build runs it and embeds
// the files as the resources "DesktopSplashLogo_German" and "DesktopSplashLogo_Intl".
//
//   make_logos GERMAN.jpg INTL.jpg
//
// The German logo carries the German product name, the other one the international name. A text
// that cannot be drawn (no font) leaves the gradient alone. Exit status 0 on success, 1 with a
// message on standard error otherwise.
#include <cstdio>
#include <exception>
#include <string>

#include "desktop/ApplicationInfoImp.h"
#include "desktop/ProgramModules.h"
#include "imaging/VectorText.h"
#include "imaging/bitmap/Bitmap32.h"
#include "platform/codecs/PictureFormats.h"

namespace {

using namespace ost;

constexpr int kWidth = 480, kHeight = 160;

std::uint8_t Mix(int from, int to, int step, int steps) { return static_cast<std::uint8_t>(from + (to - from) * step / steps); }

void DrawText(TBitmap32& bitmap, const std::string& text, int pixels, TColor32 color, float top) {
  try {
    TVectorText vector;
    TFont font;
    font.Name = "DejaVu Sans";
    font.Style = fsBold;
    font.SetHeight(-pixels);
    vector.SetFont(font);
    vector.SetDrawStyle(dsFill);
    vector.FillColor = color;
    vector.SetAlignment(vaCenter);
    vector.SetText(text);
    vector.DrawToRect({0, top, static_cast<float>(kWidth - 1), top}, &bitmap, false);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_logos: \"%s\" not drawn: %s\n", text.c_str(), error.what());
  }
}

void MakeLogo(const std::string& fileName, const std::string& product) {
  TBitmap32 bitmap(kWidth, kHeight);
  // Top to bottom from a pale blue to a deeper one.
  for (int y = 0; y < kHeight; ++y) {
    const TColor32 color = 0xFF000000u | (TColor32(Mix(0xE8, 0x4A, y, kHeight - 1)) << 16) |
                           (TColor32(Mix(0xF0, 0x78, y, kHeight - 1)) << 8) | Mix(0xF8, 0xB0, y, kHeight - 1);
    TColor32* row = bitmap.Bits() + std::size_t(y) * kWidth;
    for (int x = 0; x < kWidth; ++x) row[x] = color;
  }
  DrawText(bitmap, kCompanyName, 22, 0xFF1E3A5F, 24);
  DrawText(bitmap, product, 56, 0xFFFFFFFF, 62);
  CreateGraphicByExtension(fileName)->SaveToFile(fileName, {bitmap.Bits(), kWidth, kHeight});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_logos GERMAN.jpg INTL.jpg\n");
    return 1;
  }
  try {
    const ost::TProgramModulesScope modules(ost::TProgramModules::Documents);
    MakeLogo(argv[1], ost::kProductNameGerman);
    MakeLogo(argv[2], ost::kProductNameIntl);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_logos: %s\n", error.what());
    return 1;
  }
  return 0;
}
