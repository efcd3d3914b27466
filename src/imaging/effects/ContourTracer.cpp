#include "imaging/effects/ContourTracer.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

#include "imaging/Bitmap32Imp.h"
#include "imaging/bitmap/Blend.h"
#include "imaging/bitmap/MultiThreadImp.h"

namespace ost {
namespace {

constexpr std::uint32_t kFar = 0x7FFFFFFF;
constexpr int kSubSamples = 16;

// Runs Fn over bands of rows [first, last) on the worker pool, or over all rows in the calling thread
// when multi-threading is off.
class TRowBands : public TCustomMultiThread {
 public:
  void RunBands(int rows, int band, const std::function<void(int, int)>& fn) {
    rows_ = rows;
    band_ = std::max(band, 1);
    fn_ = &fn;
    counter_.store(-1);
    Run(!MultiThreadingEnabled.load() || rows <= band_);
  }
  bool CanRunDirect() override { return true; }

 protected:
  void ExecuteDirect() override { (*fn_)(0, rows_); }
  void StartWorker(TWorkThread& worker) override {
    worker.Job = this;
    worker.StartEvent.Set();
  }
  void ExecuteWorker(TWorkThread&) override {
    int first = 0, last = 0;
    while (NextRows(counter_, rows_, band_, first, last)) (*fn_)(first, last);
  }
  void FinishWorker(TWorkThread&) override {}

 private:
  int rows_ = 0, band_ = 1;
  const std::function<void(int, int)>* fn_ = nullptr;
  std::atomic<int> counter_{-1};
};

// Bands for loops whose rows read c rows above and below: large enough that the overlap stays small,
// small enough that every processor gets two.
int HaloBand(int rows, int c) {
  const int perWorker = (rows + 2 * GetProcessorCount() - 1) / (2 * GetProcessorCount());
  return std::max({perWorker, 2 * c, 16});
}

// Out[x] = the largest of In[x - 1], In[x], In[x + 1] (those inside the row). Plain loops over local
// counts, which the compiler turns into vector maxima.
void WidenRow(const std::uint8_t* in, std::uint8_t* out, int n) {
  if (n == 1) {
    out[0] = in[0];
    return;
  }
  out[0] = std::max(in[0], in[1]);
  for (int x = 1; x < n - 1; ++x) out[x] = std::max(in[x - 1], std::max(in[x], in[x + 1]));
  out[n - 1] = std::max(in[n - 2], in[n - 1]);
}

void MaxInto(std::uint8_t* target, const std::uint8_t* row, int n) {
  for (int x = 0; x < n; ++x) target[x] = std::max(target[x], row[x]);
}

// Where H[x] < Distance[x] (for x from From to To - 1): Distance[x] := H[x], Coverage[x] := K[x].
void NearerInto(std::uint32_t* distance, std::uint8_t* coverage, const std::uint32_t* h, const std::uint8_t* k,
                int from, int to) {
  for (int x = from; x < to; ++x) {
    const bool nearer = h[x] < distance[x];
    distance[x] = nearer ? h[x] : distance[x];
    coverage[x] = nearer ? k[x] : coverage[x];
  }
}

std::uint32_t ScaledRoot(std::int64_t k) {
  return static_cast<std::uint32_t>(std::llround(std::sqrt(static_cast<double>(k)) * 256.0));
}

std::int64_t IntegerRoot(std::int64_t n) {
  auto s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
  while (s * s > n) --s;
  while ((s + 1) * (s + 1) <= n) ++s;
  return s;
}

}  // namespace

TContourTracer::TContourTracer(const TContourSettings& settings)
    : settings_(settings), c_(std::max(1, settings.Radius) + 1) {}

void TContourTracer::BuildTables() {
  // The table reaches c^2 for the half-widths, then the largest squared distance a disc row reaches
  // (a rounded half-width may pass the exact circle by a little).
  const std::int64_t cc = static_cast<std::int64_t>(c_) * c_;
  roots_.clear();
  roots_.resize(static_cast<std::size_t>(cc) + 1);
  for (std::int64_t k = 0; k <= cc; ++k) roots_[static_cast<std::size_t>(k)] = ScaledRoot(k);
  halfWidths_.resize(static_cast<std::size_t>(c_) + 1);
  std::int64_t reach = cc;
  for (int dy = 0; dy <= c_; ++dy) {
    const int w = static_cast<int>(roots_[static_cast<std::size_t>(cc - static_cast<std::int64_t>(dy) * dy)] / 256);
    halfWidths_[static_cast<std::size_t>(dy)] = w;
    reach = std::max(reach, static_cast<std::int64_t>(w) * w + static_cast<std::int64_t>(dy) * dy);
  }
  for (std::int64_t k = cc + 1; k <= reach; ++k) roots_.push_back(ScaledRoot(k));
}

Ref<IBitmap32> TContourTracer::Trace(const Ref<IBitmap32>& picture) {
  const int c = c_;
  const int width = picture->GetWidth(), height = picture->GetHeight();
  const int ox = settings_.OffsetX, oy = settings_.OffsetY;
  const bool inner = settings_.Inner, outer = settings_.Outer;
  const bool glow = settings_.Kind == TContourKind::Glow;
  const bool noOffset = ox == 0 && oy == 0;
  const TColor32 colour = settings_.Color;
  const int colourAlpha = static_cast<int>(colour >> 24);

  // The bitmaps first: sizes beyond what a bitmap may hold fail here, before the working arrays.
  const std::int64_t pw64 = std::int64_t{width} + 2 * std::int64_t{c};
  const std::int64_t ph64 = std::int64_t{height} + 2 * std::int64_t{c};
  const auto side = [](std::int64_t v) { return static_cast<int>(std::min<std::int64_t>(v, INT32_MAX)); };
  Ref<IBitmap32> result = NewBitmap32();
  result->SetSize(side(pw64 + std::abs(std::int64_t{ox})), side(ph64 + std::abs(std::int64_t{oy})));
  Ref<IBitmap32> padded = NewBitmap32();
  padded->SetSize(side(pw64), side(ph64));
  Ref<IBitmap32> contour = NewBitmap32();
  contour->SetSize(side(pw64), side(ph64));
  const int pw = padded->GetWidth(), ph = padded->GetHeight();
  BuildTables();
  const std::size_t count = static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph);

  // P: the picture copied as it is into the middle of a transparent black canvas.
  padded->Clear(0);
  for (int y = 0; y < height; ++y)
    std::memcpy(padded->GetScanLine(y + c) + c, picture->GetScanLine(y), static_cast<std::size_t>(width) * 4);
  const TColor32* p = padded->GetBits();
  const auto alphaAt = [p](std::size_t i) { return static_cast<std::uint8_t>(p[i] >> 24); };

  // The disc kernel: per offset, the share of 16 x 16 sub-samples inside the disc of radius c.
  const int kw = 2 * c + 1;
  std::vector<std::uint8_t> kernel(static_cast<std::size_t>(kw) * kw);
  {
    std::vector<int> counts(static_cast<std::size_t>(c + 1) * (c + 1), 0);
    const std::int64_t limit = std::int64_t{256} * c * c;
    for (int y = 0; y <= c; ++y)
      for (int v = 0; v < kSubSamples; ++v) {
        const std::int64_t sy = std::int64_t{kSubSamples} * y + v;
        if (sy * sy > limit) break;
        const std::int64_t reach = IntegerRoot(limit - sy * sy);  // the last sub-sample column inside
        for (int x = 0; x <= c; ++x) {
          const std::int64_t inside = reach - std::int64_t{kSubSamples} * x + 1;
          if (inside <= 0) break;
          counts[static_cast<std::size_t>(y) * (c + 1) + x] += static_cast<int>(std::min<std::int64_t>(inside, kSubSamples));
        }
      }
    for (int y = -c; y <= c; ++y)
      for (int x = -c; x <= c; ++x)
        kernel[static_cast<std::size_t>(y + c) * kw + (x + c)] =
            static_cast<std::uint8_t>(255 * counts[static_cast<std::size_t>(std::abs(y)) * (c + 1) + std::abs(x)] / 256);
  }

  TRowBands bands;
  const int haloBand = HaloBand(ph, c);

  // Edge pixels: visible, inside the outermost ring, with a fully transparent direct neighbour.
  std::vector<std::uint8_t> edges(count, 0);
  bands.RunBands(ph, haloBand, [&](int first, int last) {
    for (int y = std::max(first, 1); y < std::min(last, ph - 1); ++y)
      for (int x = 1; x < pw - 1; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * pw + x;
        if (alphaAt(i) == 0) continue;
        if (alphaAt(i - 1) == 0 || alphaAt(i + 1) == 0 || alphaAt(i - pw) == 0 || alphaAt(i + pw) == 0)
          edges[i] = 1;
      }
  });
  // Their columns, row by row, in the order the distance pass visits them.
  std::vector<int> edgeColumns;
  std::vector<std::size_t> rowStart(static_cast<std::size_t>(ph) + 1, 0);
  for (int y = 0; y < ph; ++y) {
    rowStart[static_cast<std::size_t>(y)] = edgeColumns.size();
    const std::uint8_t* row = edges.data() + static_cast<std::size_t>(y) * pw;
    for (int x = 0; x < pw; ++x)
      if (row[x]) edgeColumns.push_back(x);
  }
  rowStart[static_cast<std::size_t>(ph)] = edgeColumns.size();

  // Distances to the nearest edge pixel (an equal distance keeps the earlier edge pixel), with the
  // kernel's coverage. Each band visits the edge pixels in the same order, so the result does not
  // depend on the split. The soft rim of thin outlines also asks for the alpha of that nearest edge
  // pixel, but only as the larger of it and the contour strength, and the strength already holds it:
  // the pixel lies in the edge pixel's disc.
  // The scaled distance of every disc offset, laid out like the kernel.
  std::vector<std::uint32_t> discDistance(kernel.size());
  for (int y = -c; y <= c; ++y)
    for (int x = -c; x <= c; ++x)
      discDistance[static_cast<std::size_t>(y + c) * kw + (x + c)] = roots_[static_cast<std::size_t>(
          std::min<std::int64_t>(std::int64_t{x} * x + std::int64_t{y} * y, static_cast<std::int64_t>(roots_.size()) - 1))];
  std::vector<std::uint32_t> distance(count, kFar);
  std::vector<std::uint8_t> coverage(count, 0);
  bands.RunBands(ph, haloBand, [&](int first, int last) {
    for (int ey = std::max(0, first - c); ey < std::min(ph, last + c); ++ey) {
      const int dyFrom = std::max(-c, first - ey), dyTo = std::min(c, last - 1 - ey);
      for (std::size_t e = rowStart[static_cast<std::size_t>(ey)]; e < rowStart[static_cast<std::size_t>(ey) + 1]; ++e) {
        const int ex = edgeColumns[e];
        for (int dy = dyFrom; dy <= dyTo; ++dy) {
          const int w = HalfWidth(dy);
          const int xFrom = std::max(ex - w, 0), xTo = std::min(ex + w, pw - 1);
          // Offsets from the first pixel of the run, all non-negative: the disc column of xFrom is
          // xFrom - ex + c >= c - w >= 0 (a pointer may not be moved before its array, even briefly).
          const std::size_t row = static_cast<std::size_t>(ey + dy) * pw + static_cast<std::size_t>(xFrom);
          const std::size_t disc = static_cast<std::size_t>(dy + c) * kw + static_cast<std::size_t>(xFrom - ex + c);
          NearerInto(distance.data() + row, coverage.data() + row, discDistance.data() + disc, kernel.data() + disc,
                     0, xTo + 1 - xFrom);
        }
      }
    }
  });

  // The disc maximum: every pixel of Target gets the largest Source value within the disc of radius
  // c around it. A source row widened by one pixel w times holds the maximum over 2w + 1 columns;
  // it is laid onto every target row whose disc row at that distance has half-width w.
  std::vector<std::vector<int>> distancesOfWidth(static_cast<std::size_t>(c) + 1);
  for (int d = 0; d <= c; ++d) distancesOfWidth[static_cast<std::size_t>(HalfWidth(d))].push_back(d);
  const auto discMaximum = [&](const std::vector<std::uint8_t>& source, std::vector<std::uint8_t>& target) {
    bands.RunBands(ph, haloBand, [&](int first, int last) {
      std::vector<std::uint8_t> a(static_cast<std::size_t>(pw)), b(static_cast<std::size_t>(pw));
      for (int sy = std::max(0, first - c); sy < std::min(ph, last + c); ++sy) {
        const std::uint8_t* src = source.data() + static_cast<std::size_t>(sy) * pw;
        if (std::all_of(src, src + pw, [](std::uint8_t v) { return v == 0; })) continue;
        std::memcpy(a.data(), src, static_cast<std::size_t>(pw));
        const auto layOnto = [&](int y) {
          if (y >= first && y < last) MaxInto(target.data() + static_cast<std::size_t>(y) * pw, a.data(), pw);
        };
        // A source row outside the band reaches it only through its farther, narrower disc rows.
        const int gap = sy < first ? first - sy : (sy >= last ? sy - last + 1 : 0);
        const int widest = HalfWidth(gap);
        for (int w = 0; w <= widest; ++w) {
          if (w > 0) {
            WidenRow(a.data(), b.data(), pw);
            a.swap(b);
          }
          for (int d : distancesOfWidth[static_cast<std::size_t>(w)]) {
            layOnto(sy - d);
            if (d > 0) layOnto(sy + d);
          }
        }
      }
    });
  };
  std::vector<std::uint8_t> strength(count, 0);  // O for the glow, I for the contour
  {
    std::vector<std::uint8_t> source(count);
    bands.RunBands(ph, 64, [&](int first, int last) {
      for (std::size_t i = static_cast<std::size_t>(first) * pw; i < static_cast<std::size_t>(last) * pw; ++i)
        source[i] = glow || edges[i] ? alphaAt(i) : 0;
    });
    discMaximum(source, strength);
  }

  // Colouring and the edge pixels. An outside contour without offset also fills the shape with the
  // colour, on the output canvas under the picture: translucent pixels show the picture over the
  // colour, opaque ones the picture alone.
  const bool fillShape = outer && !inner && noOffset;
  TColor32* r = contour->GetBits();
  const TColor32 rgb = colour & 0x00FFFFFF;
  bands.RunBands(ph, 64, [&](int first, int last) {
    for (std::size_t i = static_cast<std::size_t>(first) * pw; i < static_cast<std::size_t>(last) * pw; ++i) {
      const int pa = alphaAt(i);
      TColor32 value = 0;
      if (edges[i]) {
        if (inner && outer)
          value = colour;
        else if (outer && noOffset)
          value = GPixel.CombineReg(p[i], colour, static_cast<TColor32>(pa));
        else if (inner && noOffset)
          value = static_cast<TColor32>(pa) << 24 | rgb;
      } else {
        const std::uint32_t d = distance[i];
        if (d > 255 && d < 0x7FFFFF00 && ((inner && pa >= 1) || (outer && pa == 0))) {
          int alpha;
          if (glow) {
            const int k = (c - static_cast<int>(d / 256)) * 255 / c;
            alpha = ((((k * strength[i]) / 256) * colourAlpha) / 256 * coverage[i]) / 256 & 0xFF;
          } else {
            alpha = coverage[i] * colourAlpha / 256;
            if (c < 5 && static_cast<int>(d / 256) >= c - 1 && p[i] == 0)
              alpha = alpha * strength[i] / 256;
          }
          value = static_cast<TColor32>(alpha) << 24 | rgb;
        }
      }
      r[i] = value;
    }
  });

  result->SetDrawMode(picture->GetDrawMode());
  result->SetCombineMode(picture->GetCombineMode());
  result->SetResamplerIndex(picture->GetResamplerIndex());
  result->Clear(0);
  if (fillShape) {  // without offset the picture lies at the canvas's top-left corner
    TColor32* out = result->GetBits();
    const int outWidth = result->GetWidth();
    bands.RunBands(ph, 64, [&](int first, int last) {
      for (int y = first; y < last; ++y)
        for (int x = 0; x < pw; ++x) {
          const std::size_t i = static_cast<std::size_t>(y) * pw + x;
          if (!edges[i] && alphaAt(i) >= 1) out[static_cast<std::size_t>(y) * outWidth + x] = colour;
        }
    });
  }
  padded->SetDrawMode(dmBlend);
  padded->SetCombineMode(cmMerge);
  result->Draw(std::max(-ox, 0), std::max(-oy, 0), padded);
  contour->SetDrawMode(dmBlend);
  contour->SetCombineMode(cmMerge);
  result->Draw(std::max(ox, 0), std::max(oy, 0), contour);
  result->SetDrawMode(dmBlend);
  result->SetCombineMode(cmBlend);
  return result;
}

}  // namespace ost
