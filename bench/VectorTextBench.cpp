// Vector text as the calendar pages use it, on a 1920 x 1080 bitmap: 500 characters laid out and
// drawn cold (a new text object: outlines read and flattened, every character filled as a polygon)
// and warm (the same object drawn again from its character cache), and a month grid's worth of
// text (about 150 glyphs at three sizes) drawn by one text object per element.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ModulesMain.h"
#include "imaging/VectorText.h"

namespace {

using namespace ost;

std::string Paragraph(int characters) {
  const std::string words = "Kalender Woche Feiertag Geburtstag Termin Urlaub Monat Sonntag ";
  std::string s(static_cast<std::size_t>(characters), ' ');
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = words[i % words.size()];
  return s;
}

std::unique_ptr<TVectorText> NewText(const std::string& s, int pixels, std::uint8_t style) {
  auto text = std::make_unique<TVectorText>();
  text->GetFont().Name = "Liberation Sans";
  text->GetFont().SetHeight(-pixels);
  text->SetDrawStyle(style);
  text->SetText(s);
  return text;
}

void Draw(TVectorText& text, TBitmap32& bitmap, float x, float y, float width) {
  text.InvalidateLayout();
  benchmark::DoNotOptimize(text.DrawToRect({x, y, x + width, y + 1000}, &bitmap, false));
}

TBitmap32& Screen() {
  static TBitmap32 bitmap(1920, 1080);
  bitmap.SetDrawMode(dmBlend);
  return bitmap;
}

void BM_VectorText500Cold(benchmark::State& state) {
  const std::string s = Paragraph(500);
  const auto style = static_cast<std::uint8_t>(state.range(0));
  for (auto _ : state) {
    const auto text = NewText(s, 32, style);
    Draw(*text, Screen(), 40, 40, 1800);
  }
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_VectorText500Cold)->Arg(dsFill)->Arg(dsShadowAndFill)->Unit(benchmark::kMillisecond);

void BM_VectorText500Warm(benchmark::State& state) {
  const auto text = NewText(Paragraph(500), 32, static_cast<std::uint8_t>(state.range(0)));
  text->BuildCharBitmaps();
  for (auto _ : state) Draw(*text, Screen(), 40, 40, 1800);
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_VectorText500Warm)->Arg(dsFill)->Arg(dsShadowAndFill)->Unit(benchmark::kMillisecond);

// The texts of a month page: title, weekday heads, day numbers and event captions.
struct TGridElement {
  std::string Text;
  int Pixels;
  float X, Y;
};

std::vector<TGridElement> MonthGrid() {
  std::vector<TGridElement> elements{{"Mai 2027", 72, 700, 20}};
  const char* days[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
  for (int d = 0; d < 7; ++d) elements.push_back({days[d], 28, 100.0f + d * 250, 140});
  for (int day = 1; day <= 31; ++day) {
    const int cell = day + 4;  // 1 May 2027 is a Saturday
    elements.push_back({std::to_string(day), 40, 100.0f + (cell % 7) * 250, 200.0f + (cell / 7) * 150});
  }
  const char* events[] = {"Tag der Arbeit", "Muttertag", "Christi Himmelfahrt", "Pfingstsonntag", "Pfingstmontag"};
  for (int e = 0; e < 5; ++e) elements.push_back({events[e], 28, 100.0f + e * 350, 1000});
  return elements;
}

void BM_MonthGridCold(benchmark::State& state) {
  const std::vector<TGridElement> grid = MonthGrid();
  int glyphs = 0;
  for (const auto& e : grid) glyphs += static_cast<int>(e.Text.size());
  for (auto _ : state)
    for (const auto& e : grid) {
      const auto text = NewText(e.Text, e.Pixels, dsFill);
      Draw(*text, Screen(), e.X, e.Y, 240);
    }
  state.counters["glyphs"] = glyphs;
  state.SetItemsProcessed(state.iterations() * glyphs);
}
BENCHMARK(BM_MonthGridCold)->Unit(benchmark::kMillisecond);

void BM_MonthGridWarm(benchmark::State& state) {
  const std::vector<TGridElement> grid = MonthGrid();
  std::vector<std::unique_ptr<TVectorText>> texts;
  for (const auto& e : grid) {
    texts.push_back(NewText(e.Text, e.Pixels, dsFill));
    texts.back()->BuildCharBitmaps();
  }
  int glyphs = 0;
  for (const auto& e : grid) glyphs += static_cast<int>(e.Text.size());
  for (auto _ : state)
    for (std::size_t i = 0; i < grid.size(); ++i) Draw(*texts[i], Screen(), grid[i].X, grid[i].Y, 240);
  state.counters["glyphs"] = glyphs;
  state.SetItemsProcessed(state.iterations() * glyphs);
}
BENCHMARK(BM_MonthGridWarm)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return ost::bench::RunWithModules(argc, argv, ost::TProgramModules::Documents); }
