// How many pixels a decoder may allocate for a picture that is shown at a known size. The absolute
// limits of PictureCodec.h stop pictures no program could hold; this budget stops work that cannot
// show on the output: a picture that compresses 16000 x 16000 pixels of one colour into a few
// hundred kilobytes is no reason to decode a gigabyte for a box of 400 x 300 pixels. Decoders that
// can decode smaller (JPEG's scaled decoding, JPEG 2000's reduced resolutions) first pick the
// smallest size that still covers the target and check that size; the others check the stored size.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/codecs/PictureCodec.h"

namespace ost {

// A picture may have this many times the pixels of the box it is shown in...
inline constexpr std::uint64_t kDecodeBudgetFactor = 16;
// ...and always this many, whatever the box: a 6000 x 4000 camera picture shown small still loads.
inline constexpr std::uint64_t kMinDecodeBudget = 6000ull * 4000ull;

// A target that takes a picture stored beyond the budget of its desired size decoded at an integer
// fraction of its stored size instead of having it refused, each pixel the average of a block of
// stored pixels, where the decoder can do that (PNG). A player that shows a picture at the output's
// size wants it shown; a page that checks its pictures against their boxes does not ask for it.
class TReducingPictureTarget : public TPictureTarget {
 public:
  virtual bool AcceptsReducedDecode() const { return true; }
};

// Whether Target is a TReducingPictureTarget that accepts a reduced decode.
bool AcceptsReducedDecode(const TPictureTarget& target);

// The pixels a picture shown at Width x Height may have when decoded; kMaxPicturePixels when either
// side is not positive (the caller wants the picture as stored).
std::uint64_t DecodeBudget(std::int64_t width, std::int64_t height);

// Raises EInvalidGraphic naming Format when a picture decoded at Width x Height exceeds the budget of
// Target's desired size. Called before any pixel memory is allocated.
void CheckDecodeBudget(std::string_view format, std::int64_t width, std::int64_t height, const TPictureTarget& target);

// The text of a decode given up because the calling thread's work was cancelled.
inline constexpr const char* SDecodeCancelled = "Dekodieren abgebrochen";

// A large picture takes a while: a render that was stopped need not wait for it. Decoders call this
// before they start and at least once per row (or per block of the library they hand the bytes to);
// it raises EInvalidGraphic naming Format when the thread's cancel scope was set (CancelScope.h).
void CheckDecodeCancelled(std::string_view format);
// Whether the calling thread's work was cancelled, for a library callback that reports failure
// instead of raising.
bool DecodeCancelled();

}  // namespace ost
