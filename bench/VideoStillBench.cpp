// The still of a video as `imgtool convert` and a picture list take it: the video loaded as a picture
// at the size it is shown at (its first frame decoded and scaled by FFmpeg's libraries in the sound
// module, then copied into the picture). Two clips, made by ffmpeg at start-up (FFV1 in Matroska,
// one red frame):
//  - "stretched": 16 x 8000 coded pixels, each 1000 times as wide as high, 2.6 KB. It shows as
//    16000 x 8000, 128 M pixels, twice the 64 M pixels of a video frame's bound: its still is that
//    shape reduced to the bound;
//  - "hd": 1920 x 1080 with square pixels, a still of an ordinary clip.
// Beside each, FFmpeg's libraries doing the same work in the same run: the file opened, the first
// frame decoded and scaled with the same method (area averaging) into BGRA pixels of the size our
// still has. After the table a second one gives the time ratio and, in fresh processes of this
// program ("--peak ours|ffmpeg FILE WIDTH HEIGHT"), how far one still grows the resident set, against
// the still's own bytes: the still's cost follows its bounded size, not the shown size.
//
//   build/bench/bench/VideoStillBench [--benchmark_repetitions=3]
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "PeakMemory.h"
#include "RatioReporter.h"
#include "desktop/ProgramModules.h"
#include "platform/codecs/PictureFormats.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

struct TClip {
  const char* Name;
  const char* Size;    // coded WxH
  const char* Aspect;  // sample aspect, for setsar
};
constexpr TClip kClips[] = {{"stretched", "16x8000", "1000"}, {"hd", "1920x1080", "1"}};

fs::path& Folder() {
  static fs::path folder;
  return folder;
}

std::string ClipFile(const TClip& clip) { return (Folder() / (std::string(clip.Name) + ".mkv")).string(); }

// The still's size of each clip, as our side gives it.
std::map<std::string, std::pair<int, int>>& StillSizes() {
  static std::map<std::string, std::pair<int, int>> sizes;
  return sizes;
}

bool WriteClips() {
  Folder() = fs::temp_directory_path() / ("ost-video-still-" + std::to_string(getpid()));
  fs::create_directories(Folder());
  for (const TClip& clip : kClips) {
    const std::string command = std::string("ffmpeg -v error -nostdin -y -f lavfi -i color=c=red:s=") + clip.Size +
                                ":d=1:r=1 -vf setsar=r=" + clip.Aspect + ":max=" + clip.Aspect +
                                " -pix_fmt yuv420p -c:v ffv1 '" + ClipFile(clip) + "'";
    if (std::system(command.c_str()) != 0) return false;
  }
  return true;
}

// Our side: the video loaded as a picture at its shown size.
void LoadOurs(const std::string& file, TPixelBuffer& pixels) { CreateGraphicByExtension(file)->LoadFromFile(file, pixels); }

// The peer: FFmpeg's libraries decode the first frame and scale it to Width x Height BGRA pixels.
bool LoadFFmpeg(const std::string& file, int width, int height, std::vector<std::uint8_t>& pixels) {
  AVFormatContext* context = nullptr;
  if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0) return false;
  bool done = false;
  const AVCodec* codec = nullptr;
  AVCodecContext* decoder = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const int index = avformat_find_stream_info(context, nullptr) >= 0
                        ? av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)
                        : -1;
  if (index >= 0 && codec && packet && frame && (decoder = avcodec_alloc_context3(codec)) &&
      avcodec_parameters_to_context(decoder, context->streams[index]->codecpar) >= 0 &&
      avcodec_open2(decoder, codec, nullptr) >= 0) {
    bool got = false;
    while (!got && av_read_frame(context, packet) >= 0) {
      if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0)
        got = avcodec_receive_frame(decoder, frame) >= 0;
      av_packet_unref(packet);
    }
    if (!got && avcodec_send_packet(decoder, nullptr) >= 0) got = avcodec_receive_frame(decoder, frame) >= 0;
    if (got) {
      SwsContext* scaler = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width,
                                          height, AV_PIX_FMT_BGRA, SWS_AREA, nullptr, nullptr, nullptr);
      if (scaler) {
        // Room after the last row for the scaler's whole-vector writes.
        pixels.assign(static_cast<std::size_t>(width) * height * 4 + 64, 0);
        std::uint8_t* rows[4] = {pixels.data(), nullptr, nullptr, nullptr};
        int strides[4] = {width * 4, 0, 0, 0};
        done = sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, rows, strides) == height;
        sws_freeContext(scaler);
      }
    }
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&context);
  return done;
}

void BM_StillOurs(benchmark::State& state) {
  const TClip& clip = kClips[state.range(0)];
  const std::string file = ClipFile(clip);
  for (auto _ : state) {
    TPixelBuffer pixels;
    LoadOurs(file, pixels);
    benchmark::DoNotOptimize(pixels.Pixels().data());
    StillSizes()[clip.Name] = {pixels.Width(), pixels.Height()};
  }
  state.SetLabel(clip.Name);
}

void BM_StillFFmpeg(benchmark::State& state) {
  const TClip& clip = kClips[state.range(0)];
  const auto size = StillSizes().find(clip.Name);
  if (size == StillSizes().end()) {
    state.SkipWithError("our still's size is not known (run BM_StillOurs first)");
    return;
  }
  const std::string file = ClipFile(clip);
  for (auto _ : state) {
    std::vector<std::uint8_t> pixels;
    if (!LoadFFmpeg(file, size->second.first, size->second.second, pixels)) state.SkipWithError("FFmpeg failed");
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetLabel(clip.Name);
}

BENCHMARK(BM_StillOurs)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StillFFmpeg)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

// In a fresh process: how far one still of File grows the resident set (MB).
int MeasurePeak(const char* side, const std::string& file, int width, int height) {
  const double before = ResidentMB();
  if (std::strcmp(side, "ours") == 0) {
    TPixelBuffer pixels;
    LoadOurs(file, pixels);
  } else {
    std::vector<std::uint8_t> pixels;
    if (!LoadFFmpeg(file, width, height, pixels)) return 1;
  }
  PrintPeakGrowth(before);
  return 0;
}

void PrintRatios(const char* self, const std::map<std::string, double>& times) {
  std::printf("\nStill of each clip: ours against FFmpeg's libraries doing the same work.\n"
              "vs FFmpeg = our time / FFmpeg's (1: the same); peak = resident growth of one still\n\n");
  std::printf("%10s %12s %10s %10s %10s %10s %11s %12s\n", "clip", "still", "still MB", "ours", "FFmpeg", "vs FFmpeg",
              "peak ours", "peak FFmpeg");
  for (int i = 0; i < static_cast<int>(std::size(kClips)); ++i) {
    const TClip& clip = kClips[i];
    const auto ours = times.find("BM_StillOurs/" + std::to_string(i) + "/real_time");
    const auto peer = times.find("BM_StillFFmpeg/" + std::to_string(i) + "/real_time");
    const auto size = StillSizes().find(clip.Name);
    if (ours == times.end() || peer == times.end() || size == StillSizes().end()) continue;
    const auto [width, height] = size->second;
    const std::string args = "'" + ClipFile(clip) + "' " + std::to_string(width) + " " + std::to_string(height);
    const std::string still = std::to_string(width) + "x" + std::to_string(height);
    std::printf("%10s %12s %10.1f %8.1fms %8.1fms %10.2f %8.1f MB %9.1f MB\n", clip.Name, still.c_str(),
                4.0 * width * height / 1e6, ours->second, peer->second, ours->second / peer->second,
                ReadPeakOf(std::string(self) + " --peak ours " + args),
                ReadPeakOf(std::string(self) + " --peak ffmpeg " + args));
  }
}

}  // namespace
}  // namespace ost

int main(int argc, char** argv) {
  const ost::TProgramModulesScope modules(ost::TProgramModules::Documents);
  if (argc == 6 && std::strcmp(argv[1], "--peak") == 0)
    return ost::MeasurePeak(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  int status = 0;
  if (ost::WriteClips()) {  // made before any timing
    ost::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    ost::PrintRatios(argv[0], reporter.times);
  } else {
    std::fprintf(stderr, "VideoStillBench: ffmpeg could not make the clips\n");
    status = 1;
  }
  benchmark::Shutdown();
  std::filesystem::remove_all(ost::Folder());
  return status;
}
