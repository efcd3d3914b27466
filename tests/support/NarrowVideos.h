// Narrow video clips for the stills' tests: one to eight pixels wide, and two whose pixels are
// narrower than high (their stills are narrower than the coded frame). The scaler writes past the
// end of such rows; the tests check that this reaches neither the still nor anything after it.
// Clips are made by ffmpeg (an independent tool), red throughout, 100 pixels high. Beside them,
// stretched clips: small frames whose pixels are far wider than high, so that they show far larger
// than they are stored.
#pragma once

#include <string>

namespace ost::test {

struct TNarrowVideo {
  int Width;           // coded width in pixels
  const char* Aspect;  // sample aspect ratio given to ffmpeg's setsar
  int StillWidth;      // width of the still after the pixel aspect
};

inline constexpr TNarrowVideo kNarrowVideos[] = {{1, "1", 1}, {2, "1", 2}, {3, "1", 3}, {4, "1", 4},
                                                 {5, "1", 5}, {6, "1", 6}, {7, "1", 7}, {8, "1", 8},
                                                 {6, "1/3", 2}, {7, "1/2", 4}};

// A name for the clip of Video without extension ("narrow6-2").
inline std::string NarrowVideoName(const TNarrowVideo& video) {
  return "narrow" + std::to_string(video.Width) + "-" + std::to_string(video.StillWidth);
}

// The ffmpeg command that writes the clip of Video to Path (MPEG-4 in an MP4 container).
inline std::string MakeNarrowVideoCommand(const TNarrowVideo& video, const std::string& path) {
  return "ffmpeg -v error -nostdin -y -f lavfi -i color=c=red:s=16x100:d=1:r=1 -vf scale=" +
         std::to_string(video.Width) + ":100,setsar=" + video.Aspect + " -pix_fmt yuv420p -c:v mpeg4 " + path;
}

// The ffmpeg command that writes a red clip of Width x Height coded pixels, each Aspect times as wide
// as high, to Path (".mkv"): FFV1 in Matroska, which keeps any aspect (ffmpeg's MPEG-4 and H.264
// encoders drop aspects that make a picture very wide); setsar reduces an aspect to numbers up to
// its "max", 100 unless given.
inline std::string MakeStretchedVideoCommand(int width, int height, int aspect, const std::string& path) {
  const std::string a = std::to_string(aspect);
  return "ffmpeg -v error -nostdin -y -f lavfi -i color=c=red:s=" + std::to_string(width) + "x" +
         std::to_string(height) + ":d=1:r=1 -vf setsar=r=" + a + ":max=" + a + " -pix_fmt yuv420p -c:v ffv1 " + path;
}

}  // namespace ost::test
