// The sound system's mixer and file opening.
//
// BM_Mix16Channels: 16 channels of 48 kHz stereo mixed for 60 s of audio under the WAV writer (the
// deterministic output, advanced by updates), written to a file. Target: faster than 200x real time
// on one core; the counter "realtime" says how many times. Beside it SDL's own mixing routine
// (SDL_MixAudioFormat) adds the same 16 buffers for the same 60 s, the work a device callback does.
//
// BM_Open100Mp3: opening 100 MP3 files (made with lame at start; the benchmark is skipped without it)
// as sounds and reading their lengths; beside it libsndfile opening them directly. The sound system
// counts an MP3's packets to learn its length (a header may promise more than the file holds), which
// libsndfile does not: the ratio is the price of a right length. The counter "ms/file" is the time
// per file.
//
// BM_Open100Wma: the same for 100 WMA files (made with ffmpeg). libsndfile does not read WMA at all;
// the peer is libavformat alone, opening each file and reading its stream information.
//
// BM_Decode60sStereo/MP3 and /WMA: a 60 s stereo file decoded to samples through the sound decoder;
// beside it "ffmpeg -f null" decoding the same file as a process (its start included).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <sndfile.h>

extern "C" {
#include <libavformat/avformat.h>
}
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <vector>

#include "ModulesMain.h"
#include "platform/sound/SoundBackend.h"
#include "platform/sound/SoundDecoder.h"
#include "slideshow/FMODSound.h"
#include "slideshow/SoundSystem.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

constexpr int kChannels = 16;
constexpr int kRate = 48000;
constexpr int kSeconds = 60;

fs::path BenchFolder() {
  const fs::path folder = fs::temp_directory_path() / "ost-sound-bench";
  fs::create_directories(folder);
  return folder;
}

// A 16-bit stereo WAV of a sine, written by hand.
std::string SineWav(int index) {
  const fs::path path = BenchFolder() / ("sine" + std::to_string(index) + ".wav");
  if (fs::exists(path)) return path.string();
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  std::vector<float> frames(static_cast<std::size_t>(kRate) * 2);
  for (int second = 0; second < kSeconds; ++second) {
    for (int i = 0; i < kRate; ++i) {
      const float v = 0.05f * std::sin(2 * std::numbers::pi_v<float> * (200.0f + 50.0f * index) * i / kRate);
      frames[2 * i] = frames[2 * i + 1] = v;
    }
    sf_writef_float(file, frames.data(), kRate);
  }
  sf_close(file);
  return path.string();
}

void BM_Mix16Channels(benchmark::State& state) {
  std::vector<std::string> files;
  for (int i = 0; i < kChannels; ++i) files.push_back(SineWav(i));
  const std::string out = (BenchFolder() / "mix.wav").string();
  for (auto _ : state) {
    state.PauseTiming();
    Ref<TSoundSystem> system = Make<TSoundSystem>(std::string(), false);
    system->SoundProperties()->WaveWriterFile = out;
    system->Initialize(false, kSoundOutputWavWriterNrt, kRate, 0, 0, 0, 1, 0, 0);
    const Ref<ISoundSystem> soundSystem(static_cast<ISoundSystem*>(system.get()));
    std::vector<TOwned<TSlideShowSound>> sounds;
    for (const std::string& file : files) {
      sounds.push_back(MakeOwned<TSlideShowSound>());
      sounds.back()->Open(soundSystem, file, true, false, true, false);
      sounds.back()->Play();
    }
    state.ResumeTiming();
    const int updates = static_cast<int>(kSeconds * 1000 / system->GetMixBufferTime());
    for (int i = 0; i < updates; ++i) system->Update();
    state.PauseTiming();
    sounds.clear();
    system = nullptr;
    state.ResumeTiming();
  }
  state.counters["realtime"] =
      benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mix16Channels)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Mix16Channels_SDLMixAudioFormat(benchmark::State& state) {
  const std::size_t values = 1024 * 2;
  std::vector<std::vector<std::int16_t>> sources(kChannels, std::vector<std::int16_t>(values));
  for (int c = 0; c < kChannels; ++c)
    for (std::size_t i = 0; i < values; ++i)
      sources[c][i] = static_cast<std::int16_t>(1600 * std::sin(0.01 * (c + 1) * static_cast<double>(i)));
  std::vector<std::int16_t> mix(values);
  const int buffers = kSeconds * kRate / 1024;
  for (auto _ : state) {
    for (int b = 0; b < buffers; ++b) {
      std::fill(mix.begin(), mix.end(), 0);
      for (int c = 0; c < kChannels; ++c)
        SDL_MixAudioFormat(reinterpret_cast<Uint8*>(mix.data()), reinterpret_cast<const Uint8*>(sources[c].data()),
                           AUDIO_S16SYS, static_cast<Uint32>(values * 2), SDL_MIX_MAXVOLUME / 2);
      benchmark::DoNotOptimize(mix.data());
    }
  }
  state.counters["realtime"] =
      benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mix16Channels_SDLMixAudioFormat)->Unit(benchmark::kMillisecond)->UseRealTime();

// Seconds per file of a benchmark that opens 100 files per iteration.
benchmark::Counter PerFile() {
  return benchmark::Counter(100, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Opens every file as a sound of the sound system and reads its length, once per iteration.
void OpenAsSounds(benchmark::State& state, const std::vector<std::string>& files) {
  Ref<TSoundSystem> system = Make<TSoundSystem>(std::string(), false);
  system->Initialize(false, kSoundOutputNoSound, 0, 0, 0, 0, 1, 0, 0);
  const Ref<ISoundSystem> soundSystem(static_cast<ISoundSystem*>(system.get()));
  for (auto _ : state) {
    std::int64_t total = 0;
    for (const std::string& file : files) {
      TOwned<TFMODSound> sound = MakeOwned<TFMODSound>();
      sound->Open(soundSystem, file, true, true, true, false);
      total += sound->GetLength();
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["s/file"] = PerFile();
}

std::vector<std::string> Mp3Files() {
  std::vector<std::string> files;
  const fs::path folder = BenchFolder() / "mp3";
  fs::create_directories(folder);
  const fs::path source = folder / "source.wav";
  if (!fs::exists(folder / "99.mp3")) {
    if (std::system("command -v lame >/dev/null 2>&1") != 0) return files;
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(source.c_str(), SFM_WRITE, &info);
    std::vector<float> frames(44100 * 2 * 3, 0.1f);
    sf_writef_float(file, frames.data(), 44100 * 3);
    sf_close(file);
    const std::string encode = "lame --quiet '" + source.string() + "' '" + (folder / "0.mp3").string() + "'";
    if (std::system(encode.c_str()) != 0) return files;
    for (int i = 1; i < 100; ++i) fs::copy_file(folder / "0.mp3", folder / (std::to_string(i) + ".mp3"));
  }
  for (int i = 0; i < 100; ++i) files.push_back((folder / (std::to_string(i) + ".mp3")).string());
  return files;
}

void BM_Open100Mp3(benchmark::State& state) {
  const std::vector<std::string> files = Mp3Files();
  if (files.empty()) {
    state.SkipWithError("lame is needed to make the MP3 files");
    return;
  }
  OpenAsSounds(state, files);
}
BENCHMARK(BM_Open100Mp3)->Unit(benchmark::kMillisecond);

void BM_Open100Mp3_libsndfile(benchmark::State& state) {
  const std::vector<std::string> files = Mp3Files();
  if (files.empty()) {
    state.SkipWithError("lame is needed to make the MP3 files");
    return;
  }
  for (auto _ : state) {
    std::int64_t total = 0;
    for (const std::string& file : files) {
      SF_INFO info{};
      SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
      if (sf) total += info.frames * 1000 / info.samplerate;
      sf_close(sf);
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["s/file"] = PerFile();
}
BENCHMARK(BM_Open100Mp3_libsndfile)->Unit(benchmark::kMillisecond);

// Files made with ffmpeg once: Count copies of Seconds of a stereo sine encoded with Codec.
std::vector<std::string> FfmpegFiles(const std::string& name, const std::string& codec, int seconds, int count) {
  std::vector<std::string> files;
  const fs::path folder = BenchFolder() / name;
  fs::create_directories(folder);
  const std::string ext = fs::path(name).extension().string();
  const fs::path last = folder / (std::to_string(count - 1) + ext);
  if (!fs::exists(last)) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) return files;
    const std::string encode = "ffmpeg -v error -y -f lavfi -i sine=f=440:d=" + std::to_string(seconds) +
                               ":r=44100 -ac 2 -c:a " + codec + " '" + (folder / ("0" + ext)).string() + "'";
    if (std::system(encode.c_str()) != 0) return files;
    for (int i = 1; i < count; ++i)
      fs::copy_file(folder / ("0" + ext), folder / (std::to_string(i) + ext), fs::copy_options::overwrite_existing);
  }
  for (int i = 0; i < count; ++i) files.push_back((folder / (std::to_string(i) + ext)).string());
  return files;
}

void BM_Open100Wma(benchmark::State& state) {
  const std::vector<std::string> files = FfmpegFiles("open.wma", "wmav2", 3, 100);
  if (files.empty()) {
    state.SkipWithError("ffmpeg is needed to make the WMA files");
    return;
  }
  OpenAsSounds(state, files);
}
BENCHMARK(BM_Open100Wma)->Unit(benchmark::kMillisecond);

void BM_Open100Wma_libavformat(benchmark::State& state) {
  const std::vector<std::string> files = FfmpegFiles("open.wma", "wmav2", 3, 100);
  if (files.empty()) {
    state.SkipWithError("ffmpeg is needed to make the WMA files");
    return;
  }
  av_log_set_level(AV_LOG_QUIET);
  for (auto _ : state) {
    std::int64_t total = 0;
    for (const std::string& file : files) {
      AVFormatContext* context = nullptr;
      if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) == 0) {
        if (avformat_find_stream_info(context, nullptr) >= 0) total += context->duration / 1000;
        avformat_close_input(&context);
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["s/file"] = PerFile();
}
BENCHMARK(BM_Open100Wma_libavformat)->Unit(benchmark::kMillisecond);

std::string Decode60sFile(int kind) {
  const std::vector<std::string> files =
      kind == 0 ? FfmpegFiles("long.mp3", "libmp3lame", 60, 1) : FfmpegFiles("long.wma", "wmav2", 60, 1);
  return files.empty() ? std::string() : files[0];
}

void BM_Decode60sStereo(benchmark::State& state, int kind) {
  const std::string file = Decode60sFile(kind);
  if (file.empty()) {
    state.SkipWithError("ffmpeg is needed to make the file");
    return;
  }
  std::vector<float> buffer(8192 * 2);
  for (auto _ : state) {
    const std::unique_ptr<TSoundDecoder> decoder = OpenSoundDecoder(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    std::int64_t frames = 0;
    for (std::int64_t n; decoder && (n = decoder->Read(buffer.data(), 8192)) > 0;) frames += n;
    if (frames < 59 * 44100) state.SkipWithError("the file did not decode whole");
    benchmark::DoNotOptimize(frames);
  }
}
BENCHMARK_CAPTURE(BM_Decode60sStereo, MP3, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode60sStereo, WMA, 1)->Unit(benchmark::kMillisecond);

void BM_Decode60sStereo_ffmpeg(benchmark::State& state, int kind) {
  const std::string file = Decode60sFile(kind);
  if (file.empty()) {
    state.SkipWithError("ffmpeg is needed to make the file");
    return;
  }
  const std::string command = "ffmpeg -v error -nostdin -i '" + file + "' -f null - >/dev/null 2>&1";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
}
BENCHMARK_CAPTURE(BM_Decode60sStereo_ffmpeg, MP3, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode60sStereo_ffmpeg, WMA, 1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ost

int main(int argc, char** argv) { return ost::bench::RunWithModules(argc, argv, ost::TProgramModules::Documents); }
