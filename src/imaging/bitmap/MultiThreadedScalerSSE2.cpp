// SSE2 row passes of the kernel scalers (pairs of taps through pmaddwd, four channels per register) and
// of the linear scaler.
#include "imaging/bitmap/MultiThreadedScaler.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace ost::kernelrows {

void VerticalSSE2(const TColor32* const* rows, const std::int16_t* w, int taps, int x0, int count, std::int16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(128);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
    for (int t = 0; t < taps; t += 2) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + x0 + i));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t + 1] + x0 + i));
      __m128i wpair = _mm_set1_epi32(static_cast<int>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(w[t + 1])) << 16) |
                                                      static_cast<std::uint16_t>(w[t])));
      __m128i lo = _mm_unpacklo_epi8(a, b);
      __m128i hi = _mm_unpackhi_epi8(a, b);
      acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), wpair));
      acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), wpair));
      acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), wpair));
      acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), wpair));
    }
    acc0 = _mm_srai_epi32(_mm_add_epi32(acc0, round), 8);
    acc1 = _mm_srai_epi32(_mm_add_epi32(acc1, round), 8);
    acc2 = _mm_srai_epi32(_mm_add_epi32(acc2, round), 8);
    acc3 = _mm_srai_epi32(_mm_add_epi32(acc3, round), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), _mm_packs_epi32(acc0, acc1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4 + 8), _mm_packs_epi32(acc2, acc3));
  }
  for (; i + 2 <= count; i += 2) {
    __m128i acc0 = zero, acc1 = zero;
    for (int t = 0; t < taps; t += 2) {
      __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[t] + x0 + i));
      __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[t + 1] + x0 + i));
      __m128i wpair = _mm_set1_epi32(static_cast<int>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(w[t + 1])) << 16) |
                                                      static_cast<std::uint16_t>(w[t])));
      __m128i lo = _mm_unpacklo_epi8(a, b);
      acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), wpair));
      acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), wpair));
    }
    acc0 = _mm_srai_epi32(_mm_add_epi32(acc0, round), 8);
    acc1 = _mm_srai_epi32(_mm_add_epi32(acc1, round), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), _mm_packs_epi32(acc0, acc1));
  }
  if (i < count) VerticalPlain(rows, w, taps, x0 + i, count - i, out + i * 4);
}

void HorizontalSSE2(const std::int16_t* buffer, const std::int32_t* pairs, const TKernelTaps* taps,
                    int minX, int count, TColor32* out) {
  const __m128i round = _mm_set1_epi32(1 << 19);
  for (int i = 0; i < count; ++i) {
    const auto& t = taps[i];
    const std::int16_t* p = buffer + static_cast<std::ptrdiff_t>(t.First - minX) * 4;
    const std::int32_t* wp = pairs + t.Offset / 2;
    __m128i acc = _mm_setzero_si128();
    for (int k = 0; k < t.Count; k += 2) {
      __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k * 4));
      __m128i interleaved = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(interleaved, _mm_set1_epi32(wp[k / 2])));
    }
    acc = _mm_srai_epi32(_mm_add_epi32(acc, round), 20);
    __m128i packed = _mm_packs_epi32(acc, acc);
    packed = _mm_packus_epi16(packed, packed);
    out[i] = static_cast<TColor32>(_mm_cvtsi128_si32(packed));
  }
}

}  // namespace ost::kernelrows

#endif

// SSE2 row passes of the positive kernel scaler: 16-bit products of channels and weights added with
// unsigned saturation, two or four source columns per register.
#if defined(__SSE2__)
namespace ost::positiverows {

void VerticalSSE2(const TColor32* src, const std::int32_t* rows, const std::uint16_t* w, int taps, int x0, int count,
                  std::uint16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i acc0 = zero, acc1 = zero;
    for (int t = 0; t < taps; ++t) {
      __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + rows[t] + x0 + i));
      __m128i wt = _mm_set1_epi16(static_cast<short>(w[t]));
      acc0 = _mm_adds_epu16(acc0, _mm_mullo_epi16(_mm_unpacklo_epi8(pixels, zero), wt));
      acc1 = _mm_adds_epu16(acc1, _mm_mullo_epi16(_mm_unpackhi_epi8(pixels, zero), wt));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), _mm_srli_epi16(acc0, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4 + 8), _mm_srli_epi16(acc1, 8));
  }
  for (; i + 2 <= count; i += 2) {
    __m128i acc = zero;
    for (int t = 0; t < taps; ++t) {
      __m128i pixels = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + rows[t] + x0 + i));
      acc = _mm_adds_epu16(acc, _mm_mullo_epi16(_mm_unpacklo_epi8(pixels, zero), _mm_set1_epi16(static_cast<short>(w[t]))));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), _mm_srli_epi16(acc, 8));
  }
  if (i < count) VerticalPlain(src, rows, w, taps, x0 + i, count - i, out + i * 4);
}

void HorizontalSSE2(const std::byte* buffer, const std::int32_t* pos, const std::uint32_t* w,
                    const TPositiveTapRun* runs, int count, TColor32* out) {
  for (int i = 0; i < count; ++i) {
    const auto& run = runs[i];
    __m128i acc = _mm_setzero_si128();
    for (int k = run.Offset; k < run.Offset + run.Count; k += 2) {
      __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(buffer + pos[k]));
      __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(buffer + pos[k + 1]));
      // The two weights, each in both 16-bit halves, spread over the four channels of their column.
      __m128i weights = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + k));
      weights = _mm_unpacklo_epi32(weights, weights);
      acc = _mm_adds_epu16(acc, _mm_mullo_epi16(_mm_unpacklo_epi64(a, b), weights));
    }
    acc = _mm_srli_epi16(_mm_adds_epu16(acc, _mm_srli_si128(acc, 8)), 8);
    out[i] = static_cast<TColor32>(_mm_cvtsi128_si32(_mm_packus_epi16(acc, acc)));
  }
}

}  // namespace ost::positiverows

namespace ost::linearrows {

// Products a x (256 - f) and b x f are at most 255 x 256 and so is their sum: 16-bit lanes hold them
// without saturating, and the shift gives the plain routine's bytes.
void VerticalSSE2(const TColor32* r0, const TColor32* r1, std::uint32_t f, int count, TColor32* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i wa = _mm_set1_epi16(static_cast<short>(256 - f));
  const __m128i wb = _mm_set1_epi16(static_cast<short>(f));
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + i));
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), wa), _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), wa), _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wb));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
  }
  if (i < count) VerticalPlain(r0 + i, r1 + i, f, count - i, out + i);
}

namespace {
// The weights of pixel K of four: 256 - f in the low four 16-bit lanes, f in the high four, from
// `w` holding 256 - f of the four pixels in its low lanes and f in its high ones.
template <int K>
inline __m128i PixelWeights(__m128i w) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, K * 0x55), K * 0x55);
}
}  // namespace

// Four destination pixels at a time: each one's two source pixels are one 8-byte load, widened to
// 16-bit lanes and multiplied by (256 - f) in the left pixel's lanes and f in the right one's; the
// two halves added give the sums.
void HorizontalSSE2(const TColor32* v, const std::int32_t* map, int count, TColor32* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i fraction = _mm_set1_epi32(255);
  const __m128i one = _mm_set1_epi32(256);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(map + i));
    __m128i f = _mm_and_si128(m, fraction);
    __m128i w = _mm_packs_epi32(_mm_sub_epi32(one, f), f);
    __m128i p0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + (map[i] >> 8)));
    __m128i p1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + (map[i + 1] >> 8)));
    __m128i p2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + (map[i + 2] >> 8)));
    __m128i p3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + (map[i + 3] >> 8)));
    __m128i p01 = _mm_unpacklo_epi64(p0, p1);
    __m128i p23 = _mm_unpacklo_epi64(p2, p3);
    __m128i s0 = _mm_mullo_epi16(_mm_unpacklo_epi8(p01, zero), PixelWeights<0>(w));
    __m128i s1 = _mm_mullo_epi16(_mm_unpackhi_epi8(p01, zero), PixelWeights<1>(w));
    __m128i s2 = _mm_mullo_epi16(_mm_unpacklo_epi8(p23, zero), PixelWeights<2>(w));
    __m128i s3 = _mm_mullo_epi16(_mm_unpackhi_epi8(p23, zero), PixelWeights<3>(w));
    __m128i s01 = _mm_add_epi16(_mm_unpacklo_epi64(s0, s1), _mm_unpackhi_epi64(s0, s1));
    __m128i s23 = _mm_add_epi16(_mm_unpacklo_epi64(s2, s3), _mm_unpackhi_epi64(s2, s3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(_mm_srli_epi16(s01, 8), _mm_srli_epi16(s23, 8)));
  }
  if (i < count) HorizontalPlain(v, map + i, count - i, out + i);
}

}  // namespace ost::linearrows
#endif
