// Four-pixel sampling of transformations for the nearest, super-sampled nearest, linear and kernel
// resamplers: positions of four destination pixels at once, then the samples gathered and combined in
// 16-bit lanes (the kernel samples through the SSE2 row passes of the kernel scaler). The float and
// integer steps are those of the resamplers' single-pixel sampling, so the bytes agree.
#include "imaging/bitmap/MultiThreadedRasterizer.h"

#include "imaging/bitmap/Resamplers.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace ost::rastersse2 {

namespace {

// Source positions of the points (x + dx, y + dy) .. (x + 3 + dx, y + dy): by default the centres of
// pixels x .. x + 3 of row y.
inline void Positions(const TFloatMatrix& m, int x, int y, __m128& u, __m128& v, float dx = 0.5f, float dy = 0.5f) {
  __m128 xs = _mm_add_ps(_mm_cvtepi32_ps(_mm_setr_epi32(x, x + 1, x + 2, x + 3)), _mm_set1_ps(dx));
  __m128 ys = _mm_set1_ps(static_cast<float>(y) + dy);
  u = _mm_add_ps(_mm_add_ps(_mm_mul_ps(xs, _mm_set1_ps(m[0][0])), _mm_mul_ps(ys, _mm_set1_ps(m[1][0]))), _mm_set1_ps(m[2][0]));
  v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(xs, _mm_set1_ps(m[0][1])), _mm_mul_ps(ys, _mm_set1_ps(m[1][1]))), _mm_set1_ps(m[2][1]));
}

// Positions x 256 rounded to nearest (held within +-10^9) and moved back by half a pixel (128), as
// the resamplers' single-pixel sampling does it.
inline __m128i Fixed8(__m128 p) {
  const __m128 lo = _mm_set1_ps(-1.0e9f), hi = _mm_set1_ps(1.0e9f);
  __m128i fixed = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(p, _mm_set1_ps(256.0f)), lo), hi));
  return _mm_sub_epi32(fixed, _mm_set1_epi32(128));
}

// Per channel (a * (256 - f) + b * f) >> 8 for two pixels in 16-bit lanes.
inline __m128i Lerp16(__m128i a, __m128i b, __m128i f) {
  __m128i nf = _mm_sub_epi16(_mm_set1_epi16(256), f);
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, nf), _mm_mullo_epi16(b, f)), 8);
}

// The 32-bit weights of four pixels spread over the four channel lanes of each: low pair, high pair.
inline void SpreadWeights(__m128i f32, __m128i& lo, __m128i& hi) {
  __m128i f16 = _mm_packs_epi32(f32, f32);
  __m128i doubled = _mm_unpacklo_epi16(f16, f16);
  lo = _mm_unpacklo_epi32(doubled, doubled);
  hi = _mm_unpackhi_epi32(doubled, doubled);
}

inline __m128i Lerp4(__m128i a, __m128i b, __m128i fLo, __m128i fHi) {
  const __m128i zero = _mm_setzero_si128();
  __m128i lo = Lerp16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), fLo);
  __m128i hi = Lerp16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), fHi);
  return _mm_packus_epi16(lo, hi);
}

// The nearest samples at four source positions: pixels outside the clip rectangle give 0.
inline __m128i Nearest4(const TBitmap32& src, __m128 u, __m128 v) {
  const TRect& clip = src.ClipRect();
  __m128 inside = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(u, _mm_set1_ps(static_cast<float>(clip.Left))),
                                        _mm_cmplt_ps(u, _mm_set1_ps(static_cast<float>(clip.Right)))),
                             _mm_and_ps(_mm_cmpge_ps(v, _mm_set1_ps(static_cast<float>(clip.Top))),
                                        _mm_cmplt_ps(v, _mm_set1_ps(static_cast<float>(clip.Bottom)))));
  int mask = _mm_movemask_ps(inside);
  // Inside the clip rectangle the positions are not negative, so truncation is the floor.
  alignas(16) std::int32_t ix[4], iy[4];
  alignas(16) TColor32 out[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(ix), _mm_cvttps_epi32(_mm_and_ps(u, inside)));
  _mm_store_si128(reinterpret_cast<__m128i*>(iy), _mm_cvttps_epi32(_mm_and_ps(v, inside)));
  for (int k = 0; k < 4; ++k) out[k] = (mask >> k) & 1 ? src.GetPixel(ix[k], iy[k]) : 0;
  return _mm_load_si128(reinterpret_cast<const __m128i*>(out));
}

}  // namespace

bool SampleNearest4(const TFourPixelContext& c, int x, int y, TColor32* out) {
  __m128 u, v;
  Positions(c.Matrix, x, y, u, v);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Nearest4(*c.Src, u, v));
  return true;
}

bool SampleSuperNearest4(const TFourPixelContext& c, int x, int y, TColor32* out) {
  static constexpr float kGrid[2] = {0.25f, 0.75f};
  const __m128i zero = _mm_setzero_si128();
  __m128i lo = zero, hi = zero;
  for (float dy : kGrid)
    for (float dx : kGrid) {
      __m128 u, v;
      Positions(c.Matrix, x, y, u, v, dx, dy);
      __m128i samples = Nearest4(*c.Src, u, v);
      lo = _mm_adds_epu16(lo, _mm_unpacklo_epi8(samples, zero));
      hi = _mm_adds_epu16(hi, _mm_unpackhi_epi8(samples, zero));
    }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(_mm_srli_epi16(lo, 2), _mm_srli_epi16(hi, 2)));
  return true;
}

bool SampleKernel4(const TFourPixelContext& c, int x, int y, TColor32* out) {
  __m128 u, v;
  Positions(c.Matrix, x, y, u, v);
  alignas(16) std::int32_t px[4], py[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(px), Fixed8(u));
  _mm_store_si128(reinterpret_cast<__m128i*>(py), Fixed8(v));
  for (int k = 0; k < 4; ++k) out[k] = SampleKernelTable(*c.Src, *c.Kernel, px[k], py[k]);
  return true;
}

bool SampleLinear4(const TFourPixelContext& c, int x, int y, TColor32* out) {
  const TBitmap32& src = *c.Src;
  const TRect& clip = src.ClipRect();
  __m128 u, v;
  Positions(c.Matrix, x, y, u, v);
  __m128i px = Fixed8(u), py = Fixed8(v);
  alignas(16) std::int32_t ix[4], iy[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(ix), _mm_srai_epi32(px, 8));
  _mm_store_si128(reinterpret_cast<__m128i*>(iy), _mm_srai_epi32(py, 8));
  for (int k = 0; k < 4; ++k)
    if (ix[k] < clip.Left || iy[k] < clip.Top || ix[k] + 1 >= clip.Right || iy[k] + 1 >= clip.Bottom) return false;
  // All four lie inside with their right and lower neighbours: gather and interpolate.
  alignas(16) TColor32 p00[4], p01[4], p10[4], p11[4];
  for (int k = 0; k < 4; ++k) {
    const TColor32* p = src.PixelPtr(ix[k], iy[k]);
    const TColor32* q = p + src.Width();
    p00[k] = p[0];
    p01[k] = p[1];
    p10[k] = q[0];
    p11[k] = q[1];
  }
  const __m128i byteMask = _mm_set1_epi32(255);
  __m128i fxLo, fxHi, fyLo, fyHi;
  SpreadWeights(_mm_and_si128(px, byteMask), fxLo, fxHi);
  SpreadWeights(_mm_and_si128(py, byteMask), fyLo, fyHi);
  auto load = [](const TColor32* a) { return _mm_load_si128(reinterpret_cast<const __m128i*>(a)); };
  __m128i top = Lerp4(load(p00), load(p01), fxLo, fxHi);
  __m128i bottom = Lerp4(load(p10), load(p11), fxLo, fxHi);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Lerp4(top, bottom, fyLo, fyHi));
  return true;
}

}  // namespace ost::rastersse2

#endif
