// imgtool: a small command-line tool over the bitmap layer, for timing the program's imaging
// against other tools as whole processes.
//
//   imgtool convert IN OUT
//       Loads a picture of any supported format and writes OUT as BMP (32 bits per pixel), PNG or
//       JPEG, chosen by OUT's extension.
//   imgtool scale IN OUT WIDTHxHEIGHT [RESAMPLER]
//       Loads, scales proportionally into the box with ScaleBitmap32Into and resampler number 0..6
//       (default 5, Lanczos) on all threads, and writes OUT as above.
//
// Exit status 0 on success, 1 with a one-line message on standard error otherwise.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Tools.h"
#include "platform/codecs/PictureFormats.h"

namespace {

using namespace ost;

constexpr const char* kUsage =
    "usage: imgtool convert IN OUT | imgtool scale IN OUT WIDTHxHEIGHT [RESAMPLER 0-6]";

class EUsage : public Exception {
 public:
  using Exception::Exception;
};

bool ParseInt(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

void ParseBox(std::string_view text, int& width, int& height) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos || !ParseInt(text.substr(0, x), width) || !ParseInt(text.substr(x + 1), height) ||
      width < 1 || height < 1 || width > TBitmap32::kMaxSide || height > TBitmap32::kMaxSide)
    throw EUsage("invalid box \"" + std::string(text) + "\": expected WIDTHxHEIGHT with positive sides");
}

// Refuses an output format we do not write before any work is done.
void CheckOutputFormat(const std::string& fileName) {
  const std::string ext = PictureExtensionOf(fileName);
  if (ext != "bmp" && ext != "png" && ext != "jpg" && ext != "jpeg")
    throw EUsage("cannot write \"" + fileName + "\": the output must be .bmp, .png, .jpg or .jpeg");
}

void Save(const Ref<IBitmap32>& bitmap, const std::string& fileName) {
  TGraphicPtr graphic = CreateGraphicByExtension(fileName);
  graphic->SaveToFile(fileName, {bitmap->GetBits(), bitmap->GetWidth(), bitmap->GetHeight()});
}

Ref<IBitmap32> Load(const std::string& fileName) {
  Ref<IBitmap32> bitmap = NewBitmap32();
  bitmap->LoadFromFile(fileName);
  if (bitmap->Empty()) throw Exception("\"" + fileName + "\" holds no picture");
  return bitmap;
}

int Run(int argc, char** argv) {
  if (argc < 2) throw EUsage(kUsage);
  const std::string command = argv[1];
  if (command == "convert" && argc == 4) {
    CheckOutputFormat(argv[3]);
    Save(Load(argv[2]), argv[3]);
    return 0;
  }
  if (command == "scale" && (argc == 5 || argc == 6)) {
    CheckOutputFormat(argv[3]);
    int width = 0, height = 0, resampler = kResamplerLanczos;
    ParseBox(argv[4], width, height);
    if (argc == 6 && (!ParseInt(argv[5], resampler) || resampler < 0 || resampler > 6))
      throw EUsage("invalid resampler \"" + std::string(argv[5]) + "\": expected a number from 0 to 6");
    Ref<IBitmap32> source = Load(argv[2]);
    source->SetResamplerIndex(static_cast<std::uint8_t>(resampler));
    Ref<IBitmap32> target = NewBitmap32();
    ScaleBitmap32Into(source, target, clBlack32, true, false, width, height);
    Save(target, argv[3]);
    return 0;
  }
  throw EUsage(kUsage);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::string message = e.what();
    for (char& c : message)
      if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "imgtool: %s\n", message.c_str());
    return 1;
  } catch (...) {
    std::fprintf(stderr, "imgtool: unexpected failure\n");
    return 1;
  }
}
