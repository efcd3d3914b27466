// A still picture of a video: the first frame of its video stream that decodes, scaled into a 32-bit
// picture (TColor32, 0xAARRGGBB, opaque) at the size it is shown at.
//
//   std::string problem = DecodeVideoStill(fd, 400, 300, true, [&](int w, int h) { return Allocate(w, h); });
//
// Threads: any thread; each call has its own decoder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ost {

// The largest frame decoded at all (pixels), whatever the box: a video's frames are held whole.
inline constexpr std::int64_t kMaxVideoFramePixels = std::int64_t{8192} * 8192;

// Decodes the video in Fd (a regular file, read with pread; neither closed nor moved). BoxWidth x
// BoxHeight is the size the still is shown at (0 x 0: as stored): the frame is scaled down, keeping
// its shape, until it fits inside the box (FitInside) or covers it on one side; it is never scaled
// up. Allocate is called once with the final size and answers the rows of pixels (Width x Height,
// no padding); it may raise. Answers "" on success, else what is wrong (German, for a message).
std::string DecodeVideoStill(int fd, int boxWidth, int boxHeight, bool fitInside,
                             const std::function<std::uint32_t*(int width, int height)>& allocate);

}  // namespace ost
