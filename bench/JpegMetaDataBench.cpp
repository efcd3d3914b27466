// Reading the metadata of a camera JPEG: the header walk, the EXIF block parsed into its entries and
// the prepared texts, and the IPTC and comment segments, from a file in the page cache. The walk
// stops at the first scan, so the time must not depend on the picture's pixel count: the same
// header is measured in front of a 24-megapixel picture and in front of a 0.3-megapixel one. Beside
// it libexif's exif_data_new_from_file does the same job on the same files (when libexif-dev is
// installed).
//
// The files are made at start-up in the temporary folder: a picture encoded with our libjpeg writer,
// with an APP1 spliced in after the start marker that looks like a camera's (IFD0, an EXIF directory
// of 24 entries, GPS, a 32 KB maker note, a 160 x 120 thumbnail), about 40 KB.
//
//   build/bench/bench/JpegMetaDataBench [--benchmark_repetitions=3]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "persistence/metadata/ExifReader.h"
#include "persistence/metadata/ExifTools.h"
#include "persistence/metadata/IptcReader.h"
#include "persistence/metadata/JpegSegments.h"
#include "platform/Color32.h"
#include "platform/codecs/JpegCodec.h"

#ifdef OST_BENCH_HAVE_LIBEXIF
#include <libexif/exif-data.h>
#endif

#include "RatioReporter.h"

namespace ost {
namespace {

struct TEntry {
  std::uint16_t Tag, Type;
  std::uint32_t Count;
  std::string Data;
};

std::string U16(std::uint16_t v) { return {char(v), char(v >> 8)}; }
std::string U32(std::uint32_t v) { return U16(std::uint16_t(v)) + U16(std::uint16_t(v >> 16)); }
TEntry Ascii(std::uint16_t tag, const std::string& s) { return {tag, 2, std::uint32_t(s.size() + 1), s + '\0'}; }
TEntry Short(std::uint16_t tag, std::uint16_t v) { return {tag, 3, 1, U16(v)}; }
TEntry Long(std::uint16_t tag, std::uint32_t v) { return {tag, 4, 1, U32(v)}; }
TEntry Rational(std::uint16_t tag, std::uint32_t n, std::uint32_t d) { return {tag, 5, 1, U32(n) + U32(d)}; }

// A little-endian directory at Offset, its long values after it.
std::string Directory(const std::vector<TEntry>& entries, std::size_t offset, std::uint32_t next) {
  std::string head = U16(std::uint16_t(entries.size())), data;
  const std::size_t dataAt = offset + 2 + 12 * entries.size() + 4;
  for (const TEntry& e : entries) {
    head += U16(e.Tag) + U16(e.Type) + U32(e.Count);
    if (e.Data.size() <= 4) {
      head += e.Data + std::string(4 - e.Data.size(), '\0');
    } else {
      head += U32(std::uint32_t(dataAt + data.size()));
      data += e.Data + (e.Data.size() % 2 ? std::string(1, '\0') : std::string());
    }
  }
  return head + U32(next) + data;
}

std::vector<TColor32> Picture(int width, int height) {
  std::vector<TColor32> pixels(std::size_t(width) * height);
  std::mt19937 random(3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int n = int(random() % 16);
      pixels[std::size_t(y) * width + x] = Color32(std::uint8_t(x * 200 / width + n), std::uint8_t(y * 200 / height + n),
                                                   std::uint8_t((x / 9 ^ y / 7) + n));
    }
  return pixels;
}

// A maker note: 32 KB of binary data, as the camera makers' own blocks are.
std::string MakerNote() {
  std::mt19937 random(5);
  std::string note(32768, '\0');
  for (char& c : note) c = static_cast<char>(random());
  return note;
}

std::string CameraApp1() {
  const std::vector<std::uint8_t> thumbJpeg = EncodeJpeg({Picture(160, 120).data(), 160, 120}, 80);
  const std::string thumbnail(thumbJpeg.begin(), thumbJpeg.end());
  std::vector<TEntry> ifd0 = {Ascii(0x010F, "Testwerk"), Ascii(0x0110, "TW-24 Mark II"), Short(0x0112, 1),
                              Rational(0x011A, 72, 1), Rational(0x011B, 72, 1), Short(0x0128, 2),
                              Ascii(0x0131, "Firmware 1.2.0"), Ascii(0x0132, "2024:05:17 14:32:08"),
                              Short(0x0213, 2), Long(0x8769, 0), Long(0x8825, 0)};
  std::vector<TEntry> exif = {
      Rational(0x829A, 1, 250), Rational(0x829D, 56, 10), Short(0x8822, 3), Short(0x8827, 400),
      {0x9000, 7, 4, "0230"}, Ascii(0x9003, "2024:05:17 14:32:08"), Ascii(0x9004, "2024:05:17 14:32:08"),
      {0x9101, 7, 4, std::string("\1\2\3\0", 4)}, Rational(0x9201, 8, 1), Rational(0x9202, 5, 1),
      Rational(0x9204, 0, 3), Rational(0x9205, 3, 1), Short(0x9207, 5), Short(0x9209, 0x10), Rational(0x920A, 50, 1),
      {0x927C, 7, 32768, MakerNote()}, {0x9286, 7, 16, std::string("ASCII\0\0\0Urlaub!!", 16)},
      {0xA000, 7, 4, "0100"}, Short(0xA001, 1), Long(0xA002, 6000), Long(0xA003, 4000), Short(0xA402, 0),
      Short(0xA403, 0), Short(0xA406, 0)};
  const std::vector<TEntry> gps = {{0x0000, 1, 4, std::string("\2\3\0\0", 4)}, Ascii(0x0001, "N"),
                                   {0x0002, 5, 3, U32(54) + U32(1) + U32(8) + U32(1) + U32(3012) + U32(100)},
                                   Ascii(0x0003, "E"),
                                   {0x0004, 5, 3, U32(11) + U32(1) + U32(44) + U32(1) + U32(5051) + U32(100)},
                                   Ascii(0x001D, "2024:05:17")};
  std::vector<TEntry> ifd1 = {Short(0x0103, 6), Long(0x0201, 0), Long(0x0202, std::uint32_t(thumbnail.size()))};
  // Offsets follow from the sizes, which the pointer values do not change.
  const std::size_t exifAt = 8 + Directory(ifd0, 0, 0).size();
  const std::size_t gpsAt = exifAt + Directory(exif, 0, 0).size();
  const std::size_t ifd1At = gpsAt + Directory(gps, 0, 0).size();
  const std::size_t thumbAt = ifd1At + Directory(ifd1, 0, 0).size();
  ifd0[9].Data = U32(std::uint32_t(exifAt));
  ifd0[10].Data = U32(std::uint32_t(gpsAt));
  ifd1[1].Data = U32(std::uint32_t(thumbAt));
  const std::string tiff = std::string("II*\0", 4) + U32(8) + Directory(ifd0, 8, std::uint32_t(ifd1At)) +
                           Directory(exif, exifAt, 0) + Directory(gps, gpsAt, 0) + Directory(ifd1, ifd1At, 0) +
                           thumbnail;
  const std::size_t length = 2 + 6 + tiff.size();
  return std::string{'\xFF', '\xE1', char(length >> 8), char(length)} + std::string("Exif\0\0", 6) + tiff;
}

// The file of a Width x Height picture with the camera APP1 after its start marker.
std::string MakeFile(int width, int height) {
  static const std::string app1 = CameraApp1();
  const std::vector<std::uint8_t> jpeg = EncodeJpeg({Picture(width, height).data(), width, height}, 90);
  const char* tmp = std::getenv("TMPDIR");
  const std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/JpegMetaDataBench-" + std::to_string(width) +
                           "x" + std::to_string(height) + ".jpg";
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(jpeg.data()), 2);
  out << app1;
  out.write(reinterpret_cast<const char*>(jpeg.data()) + 2, std::streamsize(jpeg.size() - 2));
  return name;
}

const std::map<int, std::string>& Files() {
  static const std::map<int, std::string> files = {{24, MakeFile(6000, 4000)}, {0, MakeFile(640, 480)}};
  return files;
}

// Arg 24: the 24-megapixel file; 0: the 0.3-megapixel one.
void BM_MetaDataOurs(benchmark::State& state) {
  const std::string& file = Files().at(int(state.range(0)));
  for (auto _ : state) {
    TJpegMetaSegments segments;
    if (!ReadJpegMetaSegmentsFromFile(file, segments)) state.SkipWithError("no JPEG");
    TExifData exif;
    if (!exif.Parse(segments.Exif) || exif.Thumbnail().empty()) state.SkipWithError("no EXIF");
    std::vector<TMetaTextItem> prepared = BuildPreparedExifItems(exif);
    std::vector<TMetaTextItem> raw = BuildRawExifItems(exif);
    std::vector<TIptcRecord> records;
    ParseIptc(segments.Iptc, records);
    benchmark::DoNotOptimize(prepared.data());
    benchmark::DoNotOptimize(raw.data());
  }
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  state.counters["file_MB"] = static_cast<double>(in.tellg()) / 1e6;
}
BENCHMARK(BM_MetaDataOurs)->Arg(24)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

#ifdef OST_BENCH_HAVE_LIBEXIF
void BM_MetaDataLibexif(benchmark::State& state) {
  const std::string& file = Files().at(int(state.range(0)));
  for (auto _ : state) {
    ExifData* data = exif_data_new_from_file(file.c_str());
    if (!data || data->size == 0) state.SkipWithError("no EXIF");
    benchmark::DoNotOptimize(data);
    if (data) exif_data_unref(data);
  }
}
BENCHMARK(BM_MetaDataLibexif)->Arg(24)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();
#endif

void PrintRatios(const std::map<std::string, double>& times) {
  std::printf("\nMetadata of a camera JPEG, warm. vs peer = peer time / our time (above 1: we are faster)\n\n");
  std::printf("%10s %10s %10s %8s\n", "picture", "ours", "peer", "vs peer");
  for (const auto& [arg, label] : {std::pair{24, "24 MP"}, std::pair{0, "0.3 MP"}}) {
    std::string ourName = "BM_MetaDataOurs/", peerName = "BM_MetaDataLibexif/";
    ourName += std::to_string(arg);
    ourName += "/real_time";
    peerName += std::to_string(arg);
    peerName += "/real_time";
    const auto ours = times.find(ourName), peer = times.find(peerName);
    if (ours == times.end()) continue;
    if (peer == times.end())
      std::printf("%10s %8.1fus %10s %8s\n", label, ours->second, "-", "-");
    else
      std::printf("%10s %8.1fus %8.1fus %7.2fx\n", label, ours->second, peer->second, peer->second / ours->second);
  }
}

}  // namespace
}  // namespace ost

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ost::Files();  // made before any timing
  ost::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  ost::PrintRatios(reporter.times);
  benchmark::Shutdown();
  for (const auto& [arg, file] : ost::Files()) std::remove(file.c_str());
  return 0;
}
