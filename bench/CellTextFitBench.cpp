// A day's event text fitted into its cell of the calendar grid as a 1920 x 1080 page draws it: the
// sample's event font (Arial, 16 pixels high at that size) in a cell of 115 x 126 pixels below a day
// number, through the whole fitting (below the header with hyphenation, beside and below it, broken
// anywhere, then ever smaller down to what fits or to height 0) and the drawing of what fits. The
// text is one word of 1,000, 3,000 and 10,000 letters (a pasted address), and the same number of
// letters in words of eight, so the rows show that the work grows with the length, not its square.
//
// Beside it, when Pango is installed (libpango1.0-dev), the same work by Pango over FreeType: the
// text laid out at the cell's width, broken between words or anywhere inside one, at sizes from 16
// pixels down until it fits the cell's height, then drawn into a grey bitmap of the cell's size.
//
//   build/bench/bench/CellTextFitBench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "desktop/ProgramModules.h"
#include "imaging/Bitmap32Imp.h"
#include "pages/PrintPageElementCalendarGridTools.h"

#ifdef OST_BENCH_HAVE_PANGO
#include <ft2build.h>
#include FT_BITMAP_H
#include <pango/pangoft2.h>
#endif

namespace {

using namespace ost;

constexpr std::int32_t kCellWidth = 115, kCellHeight = 126, kFontHeight = -16;
// The day number's box at the cell's top-left.
const TRect kCell{0, 0, kCellWidth, kCellHeight}, kHeader{0, 0, 22, 19};

// Letters of Range(0) in one word (Range(1) 0) or in words of eight letters (1).
std::string EventText(const benchmark::State& state) {
  std::string text;
  const auto letters = static_cast<std::size_t>(state.range(0));
  for (std::size_t i = 0; i < letters; ++i) {
    if (state.range(1) != 0 && i > 0 && i % 8 == 0) text += ' ';
    text += static_cast<char>('a' + i % 26);
  }
  return text;
}

void BM_FitCellText(benchmark::State& state) {
  static const bool started = (InitProgramModules(TProgramModules::Pages), true);
  (void)started;
  const std::string text = EventText(state);
  const Ref<IBitmap32> cell = Make<TBitmap32Imp>();
  cell->SetSize(kCellWidth, kCellHeight);
  Ref<IFont> font;
  cell->GetFont(font);
  font->SetName("Arial");
  TBitmapCellTextCanvas canvas(*cell);
  for (auto _ : state) {
    state.PauseTiming();
    cell->Clear(0xFFFFFFFF);
    font->SetHeight(kFontHeight);
    state.ResumeTiming();
    benchmark::DoNotOptimize(FitCellText(canvas, 0xFF283C50, text, false, kCell, kHeader));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FitCellText)
    ->ArgsProduct({{1000, 3000, 10000}, {0, 1}})
    ->ArgNames({"letters", "words"})
    ->Unit(benchmark::kMillisecond);

#ifdef OST_BENCH_HAVE_PANGO
void BM_PangoFitCellText(benchmark::State& state) {
  const std::string text = EventText(state);
  PangoFontMap* map = pango_ft2_font_map_new();
  pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(map), 96, 96);
  PangoContext* context = pango_font_map_create_context(map);
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_width(layout, (kCellWidth - 4) * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  FT_Bitmap bitmap;
  FT_Bitmap_Init(&bitmap);
  bitmap.rows = kCellHeight;
  bitmap.width = kCellWidth;
  bitmap.pitch = kCellWidth;
  bitmap.num_grays = 256;
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  std::string pixels(static_cast<std::size_t>(kCellWidth * kCellHeight), '\0');
  bitmap.buffer = reinterpret_cast<unsigned char*>(pixels.data());
  PangoFontDescription* description = pango_font_description_from_string("Arial");
  for (auto _ : state) {
    int height = 0;
    for (int size = -kFontHeight; size > 0; --size) {
      pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
      pango_layout_set_font_description(layout, description);
      int width = 0;
      pango_layout_get_pixel_size(layout, &width, &height);
      if (height <= kCellHeight - kHeader.Bottom) break;
    }
    std::fill(pixels.begin(), pixels.end(), '\0');
    pango_ft2_render_layout(&bitmap, layout, 2, kHeader.Bottom);
    benchmark::DoNotOptimize(height);
  }
  pango_font_description_free(description);
  g_object_unref(layout);
  g_object_unref(context);
  g_object_unref(map);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PangoFitCellText)
    ->ArgsProduct({{1000, 3000, 10000}, {0, 1}})
    ->ArgNames({"letters", "words"})
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
