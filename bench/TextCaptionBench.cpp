// A caption as the player draws it: 40 characters of Liberation Sans (26 points at the 1024 x 768
// reference, so 49 points here) flying in through the default zoom effect (overlap 8 over 2000 ms,
// zoom 5, fading, fill and outline) into a 1920 x 1080 frame, warm: the object laid out and its
// effect prepared once, the characters' glyph bitmaps cached, then one frame per iteration at times
// spread over the effect; with the bitmap layer's worker pool and in the calling thread alone. Beside it, when cairo is installed, the same 40 characters with the same
// per-character scale and alpha filled and outlined by cairo into a 1920 x 1080 image.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "desktop/ProgramModules.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/bitmap/MultiThreadImp.h"
#include "slideshow/TextSlideShowObject.h"

#ifdef OST_BENCH_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

using namespace ost;

const std::string kCaption = "Abendstimmung am Strand von Rerik, 2026!";  // 40 characters
constexpr std::int32_t kWidth = 1920, kHeight = 1080;
// Frame times inside the appearing effect, so every frame animates characters.
std::int32_t FrameTime(std::int64_t frame) { return static_cast<std::int32_t>(frame * 37 % 1900); }

struct TCaptionScene {
  TCaptionScene() {
    InitProgramModules(TProgramModules::Documents);
    target = Make<TBitmap32Imp>();
    target->SetSize(kWidth, kHeight);
    back = GetTBitmap32(target);
    text = MakeOwned<TTextSlideShowObject>();
    text->SetWideText(kCaption);
    text->SetFontName("Liberation Sans");
    text->SetPlacement(kPlacementBottom);
    text->SetDuration(6000);
    text->SetShowStartTime(0);
    TComplexVectorTextEffect pair;
    pair.SetInEffect(TOwned<TVectorTextEffect>(MakeOwned<TSimpleZoomVectorTextEffect>()));
    text->SetTextEffect(&pair);
    text->PrepareText(kWidth, kHeight);
    text->VectorText().BuildCharBitmaps();
    text->InitializeStep(target, nullptr, 2);
  }
  Ref<IBitmap32> target;
  TBitmap32* back = nullptr;
  TOwned<TTextSlideShowObject> text;
};

TCaptionScene& Scene() {
  static TCaptionScene scene;
  return scene;
}

// Argument 1: the bitmap layer may split large operations over its worker pool; 0: one thread.
void BM_CaptionFrame(benchmark::State& state) {
  TCaptionScene& scene = Scene();
  const bool threads = MultiThreadingEnabled.load();
  MultiThreadingEnabled = state.range(0) != 0;
  // The first frame fixes the effect's start.
  scene.text->PlayFrame(*scene.back, nullptr, 0, false);
  std::int64_t frame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    scene.back->Clear(0xFF203040);
    state.ResumeTiming();
    benchmark::DoNotOptimize(scene.text->PlayFrame(*scene.back, nullptr, FrameTime(++frame), false));
  }
  MultiThreadingEnabled = threads;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kCaption.size()));
}
BENCHMARK(BM_CaptionFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

#ifdef OST_BENCH_HAVE_CAIRO
// The character windows of the zoom effect, computed as the effect does.
float Progress(std::int32_t time, int index, int count) {
  const float d = 2000.0f / static_cast<float>(count + 8);
  const float a = static_cast<float>(time);
  const float i = static_cast<float>(index);
  if (a < i * d) return -1;
  if (a >= (i + 8) * d) return 0;
  return std::max(0.0f, 1 - std::min(1.0f, (a - std::round(i * d)) / (8 * d)));
}

void BM_CaptionFrameCairo(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 65);
  cairo_set_line_width(cr, 2);
  const int count = static_cast<int>(kCaption.size());
  std::vector<double> x(static_cast<std::size_t>(count));
  double pen = 40;
  for (int i = 0; i < count; ++i) {
    const char s[2] = {kCaption[static_cast<std::size_t>(i)], 0};
    cairo_text_extents_t e;
    cairo_text_extents(cr, s, &e);
    x[static_cast<std::size_t>(i)] = pen;
    pen += e.x_advance;
  }
  std::int64_t frame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    cairo_set_source_rgb(cr, 0.125, 0.19, 0.25);
    cairo_paint(cr);
    state.ResumeTiming();
    const std::int32_t t = FrameTime(++frame);
    for (int i = 0; i < count; ++i) {
      const float p = Progress(t, i, count);
      if (p < 0) continue;
      const double scale = std::max(1.0, p * 5.0), alpha = 1.0 - p;
      const char s[2] = {kCaption[static_cast<std::size_t>(i)], 0};
      cairo_save(cr);
      cairo_translate(cr, x[static_cast<std::size_t>(i)] + 20, 1000);
      cairo_scale(cr, scale, scale);
      cairo_move_to(cr, -20, 0);
      cairo_text_path(cr, s);
      cairo_set_source_rgba(cr, 1, 1, 1, alpha);
      cairo_fill_preserve(cr);
      cairo_set_source_rgba(cr, 0, 0, 0, alpha);
      cairo_stroke(cr);
      cairo_restore(cr);
    }
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  state.SetItemsProcessed(state.iterations() * count);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CaptionFrameCairo)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
