// SSE2 forms of the line routines of Blend.cpp, four pixels per step; they give the same bytes as the
// plain routines.
#include "imaging/bitmap/Blend.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace ost::sse2 {

namespace {

// Selects the alpha byte of each of the four pixels, so one compare tests all four alphas.
const __m128i kAlphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));

// Per channel (f * w + b * (255 - w) + 255) >> 8 for two pixels held as 16-bit lanes.
inline __m128i Mix16(__m128i f, __m128i b, __m128i w) {
  // f*w + b*(255 - w) + 255 is at most 65280. The wrapping 16-bit adds therefore hold the exact
  // sum, and the logical shift reproduces plain Mix.
  const __m128i c255 = _mm_set1_epi16(255);
  __m128i sum = _mm_add_epi16(_mm_mullo_epi16(f, w), _mm_mullo_epi16(b, _mm_sub_epi16(c255, w)));
  return _mm_srli_epi16(_mm_add_epi16(sum, c255), 8);
}

// The alpha lane of each pixel copied into its four lanes.
inline __m128i SpreadAlpha(__m128i p16) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p16, 0xFF), 0xFF); }

// Has no per-pixel shortcuts because Mix16 already gives them. With a = 0, (b*255 + 255) >> 8 = b
// for every b, for example 100 gives 25755 >> 8 = 100. With a = 255 the result is f.
inline __m128i Blend4(__m128i f, __m128i b) {
  const __m128i zero = _mm_setzero_si128();
  __m128i flo = _mm_unpacklo_epi8(f, zero), fhi = _mm_unpackhi_epi8(f, zero);
  __m128i lo = Mix16(flo, _mm_unpacklo_epi8(b, zero), SpreadAlpha(flo));
  __m128i hi = Mix16(fhi, _mm_unpackhi_epi8(b, zero), SpreadAlpha(fhi));
  return _mm_packus_epi16(lo, hi);
}

// The scaled alpha (a*m) >> 8 fits 16 bits (255*255 = 65025) and matches plain BlendRegEx,
// including 254 for a = m = 255.
inline __m128i Blend4Ex(__m128i f, __m128i b, __m128i m16) {
  const __m128i zero = _mm_setzero_si128();
  __m128i flo = _mm_unpacklo_epi8(f, zero), fhi = _mm_unpackhi_epi8(f, zero);
  __m128i alo = _mm_srli_epi16(_mm_mullo_epi16(SpreadAlpha(flo), m16), 8);
  __m128i ahi = _mm_srli_epi16(_mm_mullo_epi16(SpreadAlpha(fhi), m16), 8);
  __m128i lo = Mix16(flo, _mm_unpacklo_epi8(b, zero), alo);
  __m128i hi = Mix16(fhi, _mm_unpackhi_epi8(b, zero), ahi);
  return _mm_packus_epi16(lo, hi);
}

// The weight also applies to the alpha lane, as in plain CombineReg.
inline __m128i Combine4(__m128i f, __m128i b, __m128i w16) {
  const __m128i zero = _mm_setzero_si128();
  __m128i lo = Mix16(_mm_unpacklo_epi8(f, zero), _mm_unpacklo_epi8(b, zero), w16);
  __m128i hi = Mix16(_mm_unpackhi_epi8(f, zero), _mm_unpackhi_epi8(b, zero), w16);
  return _mm_packus_epi16(lo, hi);
}

// Unaligned loads and stores, so lines may start at any pixel address.
inline __m128i Load(const TColor32* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(TColor32* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// One pixel merged with the foreground alpha fa; the arithmetic of plain::MergeReg in vector lanes.
inline TColor32 Merge1(TColor32 f, TColor32 b, TColor32 fa) {
  // Same shortcuts as plain MergeWith: opaque forces alpha 255, and an invisible foreground keeps
  // b or yields 0.
  if (fa == 255) return f | 0xFF000000u;
  TColor32 ba = b >> 24;
  if (fa == 0) return ba ? b : 0;
  TColor32 ra = fa + ba - ((fa * ba) >> 8);
  if (ra > 255) ra = 255;
  TColor32 wb = ra - fa;
  const __m128i zero = _mm_setzero_si128();
  __m128i f16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(f)), zero);
  __m128i b16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(b)), zero);
  // Each 32-bit lane holds the pair (fa, wb), matching the interleaved (f, b) channel pairs below.
  __m128i weights = _mm_set1_epi32(static_cast<int>((wb << 16) | fa));
  // Interleaving f and b lets one madd give f*fa + b*wb per channel in 32-bit lanes. The alpha
  // lane is computed too and is discarded at the return.
  __m128i sums = _mm_madd_epi16(_mm_unpacklo_epi16(f16, b16), weights);
  __m128 scaled = _mm_mul_ps(_mm_cvtepi32_ps(sums), _mm_set1_ps(kReciprocalAlpha[ra]));
  // Rounds by the thread's MXCSR mode, which is round-to-nearest after SetMXCSRRounding(0).
  __m128i c = _mm_cvtps_epi32(scaled);
  // Signed then unsigned saturating packs bring each channel to 0..255, as the min(c, 255) does in
  // the plain code.
  c = _mm_packus_epi16(_mm_packs_epi32(c, zero), zero);
  return (static_cast<TColor32>(_mm_cvtsi128_si32(c)) & 0x00FFFFFFu) | (ra << 24);
}

}  // namespace

void CombineLine(const TColor32* src, TColor32* dst, int count, TColor32 w) {
  w &= 0xFF;
  const __m128i w16 = _mm_set1_epi16(static_cast<short>(w));
  int i = 0;
  // For count 7, one vector step covers pixels 0..3 and the plain tail below covers 4..6.
  for (; i + 4 <= count; i += 4) Store(dst + i, Combine4(Load(src + i), Load(dst + i), w16));
  for (; i < count; ++i) dst[i] = plain::CombineReg(src[i], dst[i], w);
}

void BlendLine(const TColor32* src, TColor32* dst, int count) {
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i f = Load(src + i);
    __m128i alpha = _mm_and_si128(f, kAlphaMask);
    // Four invisible foregrounds leave dst as it is, as BlendReg returning b would.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) continue;  // all clear
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, kAlphaMask)) == 0xFFFF) {   // all opaque
      Store(dst + i, f);
      continue;
    }
    Store(dst + i, Blend4(f, Load(dst + i)));
  }
  for (; i < count; ++i) dst[i] = plain::BlendReg(src[i], dst[i]);
}

void BlendLineEx(const TColor32* src, TColor32* dst, int count, TColor32 m) {
  m &= 0xFF;
  // A master of 0 makes every scaled alpha 0, so the whole line keeps dst.
  if (m == 0) return;
  const __m128i zero = _mm_setzero_si128();
  const __m128i m16 = _mm_set1_epi16(static_cast<short>(m));
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i f = Load(src + i);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(f, kAlphaMask), zero)) == 0xFFFF) continue;
    Store(dst + i, Blend4Ex(f, Load(dst + i), m16));
  }
  for (; i < count; ++i) dst[i] = plain::BlendRegEx(src[i], dst[i], m);
}

// One pixel per step; only the channel arithmetic inside Merge1 is vectorized.
void MergeLine(const TColor32* src, TColor32* dst, int count) {
  for (int i = 0; i < count; ++i) dst[i] = Merge1(src[i], dst[i], src[i] >> 24);
}

void MergeLineEx(const TColor32* src, TColor32* dst, int count, TColor32 m) {
  m &= 0xFF;
  for (int i = 0; i < count; ++i) dst[i] = Merge1(src[i], dst[i], ((src[i] >> 24) * m) >> 8);
}

TColor32 BlockAverage(int w, int h, const TColor32* src, int stride) {
  if (w < 1 || h < 1) return 0;
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = zero;
  for (int y = 0; y < h; ++y) {
    const TColor32* row = src + static_cast<std::ptrdiff_t>(y) * stride;
    int x = 0;
    for (; x + 4 <= w; x += 4) {
      __m128i p = Load(row + x);
      // Adds pixels 0 with 2 and 1 with 3 as 16-bit lanes (at most 510). The next line widens the
      // sums so that lane k of acc sums byte k of every pixel.
      __m128i s16 = _mm_add_epi16(_mm_unpacklo_epi8(p, zero), _mm_unpackhi_epi8(p, zero));
      acc = _mm_add_epi32(acc, _mm_add_epi32(_mm_unpacklo_epi16(s16, zero), _mm_unpackhi_epi16(s16, zero)));
    }
    for (; x < w; ++x) {
      __m128i p = _mm_cvtsi32_si128(static_cast<int>(row[x]));
      acc = _mm_add_epi32(acc, _mm_unpacklo_epi16(_mm_unpacklo_epi8(p, zero), zero));
    }
  }
  // _mm_store_si128 needs a 16-byte aligned address.
  alignas(16) std::uint32_t sum[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(sum), acc);
  auto n = static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(h);
  // The same truncated per-channel division as plain::BlockAverage, so both give the same bytes.
  return (sum[3] / n) << 24 | (sum[2] / n) << 16 | (sum[1] / n) << 8 | (sum[0] / n);
}

}  // namespace ost::sse2

#endif
