// An MP3's ID3v2 tag read through the sound road: the file opened as a sound of the sound system
// (its length counted by FFmpeg's libraries, its tags read by TagLib) and every tag asked for.
//
// BM_SoundRoadTags/N: a tag of N TXXX frames (20,000, 40,000 and 200,000) before 5 s of MPEG audio.
// The counter us/frame is the time per frame of the file's tag: it stays level as N grows (the
// demuxer is handed the file after the tag; TagLib is given at most 65,536 frames of it). Beside
// it TagLib alone reading the whole tag of the same file (BM_TagLibTags) and, for 20,000 frames
// only, FFmpeg's libavformat opening the file, which reads the tag into its dictionary
// (BM_LibavformatOpen; quadratic in the frames: 40,000 take four times as long as 20,000).
//
// After the runs, in fresh processes of this program ("--peak FILE"), the growth of the resident
// set over reading the tags of a file whose title frame holds 5 MB and 80 MB of text.
//
//   build/bench/bench/SoundTagsBench
#include <benchmark/benchmark.h>

extern "C" {
#include <libavformat/avformat.h>
}
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "PeakMemory.h"
#include "desktop/ProgramModules.h"
#include "platform/sound/SoundBackend.h"
#include "slideshow/FMODSound.h"
#include "slideshow/SoundSystem.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

fs::path Folder() {
  static const fs::path folder = [] {
    const fs::path f = fs::temp_directory_path() / ("ost-sound-tags-" + std::to_string(getpid()));
    fs::create_directories(f);
    return f;
  }();
  return folder;
}

void PutSyncSafe(std::string& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((v >> (7 * i)) & 0x7F));
}

void PutBigEndian(std::string& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// An ID3v2.3 tag of Frames TXXX frames and, with TitleBytes, a title frame of that much text, before
// 5 s of silent MPEG-1 layer III frames (128 kbit/s, 44.1 kHz, stereo).
std::string WriteFile(const std::string& name, int frames, std::uint32_t titleBytes) {
  const std::string path = (Folder() / name).string();
  if (fs::exists(path)) return path;
  std::string body;
  const auto frame = [&](const char* id, const std::string& data) {
    body.append(id, 4);
    PutBigEndian(body, static_cast<std::uint32_t>(data.size()));
    body.append(2, '\0');
    body += data;
  };
  if (titleBytes > 0) frame("TIT2", std::string(1, '\0') + std::string(titleBytes, 'a'));
  for (int i = 0; i < frames; ++i)
    frame("TXXX", std::string(1, '\0') + "key" + std::to_string(i) + '\0' + "value " + std::to_string(i));
  std::string file = "ID3";
  file += std::string{'\x03', '\x00', '\x00'};
  PutSyncSafe(file, static_cast<std::uint32_t>(body.size()));
  file += body;
  std::string audio(417, '\0');
  audio[0] = '\xFF';
  audio[1] = '\xFB';
  audio[2] = '\x90';
  for (int i = 0; i < 192; ++i) file += audio;
  std::ofstream(path, std::ios::binary) << file;
  return path;
}

std::string FramesFile(int frames) { return WriteFile("txxx" + std::to_string(frames) + ".mp3", frames, 0); }

// The tags as the sound road reads them: the file opened as a sound, every tag asked for; answers
// the bytes of their values.
std::size_t ReadThroughSoundRoad(const Ref<ISoundSystem>& system, const std::string& file) {
  TOwned<TFMODSound> sound = MakeOwned<TFMODSound>();
  if (!sound->Open(system, file, true, true, true, false)) return 0;
  TSoundBackendSound* handle = sound->GetSoundHandle();
  std::int32_t count = 0;
  SoundGetNumTags(handle, &count);
  std::size_t bytes = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    TSoundBackendTag tag;
    if (SoundGetTag(handle, i, &tag) == kSoundOk) bytes += tag.Value.size();
  }
  return bytes;
}

Ref<ISoundSystem> NoSoundSystem() {
  Ref<TSoundSystem> system = Make<TSoundSystem>(std::string(), false);
  system->Initialize(false, kSoundOutputNoSound, 0, 0, 0, 0, 1, 0, 0);
  return Ref<ISoundSystem>(static_cast<ISoundSystem*>(system.get()));
}

void PerFrame(benchmark::State& state) {
  state.counters["us/frame"] = benchmark::Counter(static_cast<double>(state.range(0)) * 1e-6,
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

void BM_SoundRoadTags(benchmark::State& state) {
  const std::string file = FramesFile(static_cast<int>(state.range(0)));
  const Ref<ISoundSystem> system = NoSoundSystem();
  for (auto _ : state) benchmark::DoNotOptimize(ReadThroughSoundRoad(system, file));
  PerFrame(state);
}
BENCHMARK(BM_SoundRoadTags)->Arg(20000)->Arg(40000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TagLibTags(benchmark::State& state) {
  const std::string file = FramesFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TagLib::MPEG::File mp3(file.c_str(), false);
    std::size_t bytes = 0;
    if (TagLib::ID3v2::Tag* tag = mp3.ID3v2Tag(false))
      for (const TagLib::ID3v2::Frame* frame : tag->frameList()) bytes += frame->toString().to8Bit(true).size();
    benchmark::DoNotOptimize(bytes);
  }
  PerFrame(state);
}
BENCHMARK(BM_TagLibTags)->Arg(20000)->Arg(40000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibavformatOpen(benchmark::State& state) {
  const std::string file = FramesFile(static_cast<int>(state.range(0)));
  av_log_set_level(AV_LOG_QUIET);
  for (auto _ : state) {
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) == 0) avformat_close_input(&context);
  }
  PerFrame(state);
}
BENCHMARK(BM_LibavformatOpen)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// In a fresh process: the growth of the resident set over reading the tags of File (MB).
int MeasurePeak(const std::string& file) {
  const Ref<ISoundSystem> system = NoSoundSystem();
  const double before = ResidentMB();
  benchmark::DoNotOptimize(ReadThroughSoundRoad(system, file));
  PrintPeakGrowth(before);
  return 0;
}

}  // namespace
}  // namespace ost

int main(int argc, char** argv) {
  const ost::TProgramModulesScope modules(ost::TProgramModules::Documents);
  if (argc == 3 && std::strcmp(argv[1], "--peak") == 0) return ost::MeasurePeak(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  for (const std::uint32_t megabytes : {5u, 80u}) {
    const std::string file = ost::WriteFile("title" + std::to_string(megabytes) + ".mp3", 0, megabytes * 1000000);
    const double peak = ost::ReadPeakOf(std::string(argv[0]) + " --peak '" + file + "'");
    std::printf("a title frame of %u MB: peak growth %.1f MB\n", megabytes, peak);
  }
  benchmark::Shutdown();
  std::filesystem::remove_all(ost::Folder());
  return 0;
}
