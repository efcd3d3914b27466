// imgtool: a small command-line tool over the bitmap layer, for timing the program's imaging
// against other tools as whole processes.
//
//   imgtool convert IN OUT
//       Loads a picture of any supported format (of a video: its first picture) and writes OUT as
//       BMP (32 bits per pixel), PNG or JPEG, chosen by OUT's extension.
//   imgtool scale IN OUT WIDTHxHEIGHT [RESAMPLER]
//       Loads, scales proportionally into the box with ScaleBitmap32Into and resampler number 0..6
//       (default 5, Lanczos) on all threads, and writes OUT as above.
//
// IN must be a regular file. OUT is written through a temporary file beside it (through a symbolic
// link to the file it names), keeps an existing file's permissions, and is never a folder, FIFO,
// device node or IN itself. Exit status 0 on success, 1 with a one-line message on standard error
// otherwise; once IN is known, every message begins with it: "imgtool: IN: what is wrong". Messages
// come in the language chosen for the desktop program; --help prints the verbs on stdout.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "ToolText.h"
#include "desktop/InitLanguageAndPlugins.h"
#include "desktop/ProgramModules.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Tools.h"
#include "persistence/VideoImage.h"
#include "platform/Streams.h"
#include "platform/codecs/PictureFormats.h"

namespace {

using namespace ost;

constexpr const char* kUsage =
    "usage: imgtool convert IN OUT | imgtool scale IN OUT WIDTHxHEIGHT [RESAMPLER 0-6]";

constexpr const char* kHelp =
    "usage: imgtool VERB ARGUMENTS...\n"
    "Converts and scales pictures over the program's bitmap layer.\n"
    "\n"
    "  convert IN OUT             loads a picture of any supported format (of a video its first\n"
    "                             picture) and writes OUT as BMP, PNG or JPEG by its extension\n"
    "  scale IN OUT WIDTHxHEIGHT [RESAMPLER]\n"
    "                             the picture scaled into the box, keeping its proportions, with\n"
    "                             resampler 0 to 6 (5, Lanczos, without it), written as above\n"
    "  --help                     this text\n"
    "\n"
    "Exit status 0 on success, 1 with one line on standard error naming IN and what is wrong.\n"
    "The reasons the program gives (why a file cannot be read) come in the language chosen for the\n"
    "desktop program.\n";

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
    throw EUsage("invalid box \"" + std::string(text) + "\": expected WIDTHxHEIGHT with sides from 1 to " +
                 std::to_string(TBitmap32::kMaxSide));
}

// Refuses an output format we do not write before any work is done.
void CheckOutputFormat(const std::string& fileName) {
  const std::string ext = PictureExtensionOf(fileName);
  if (ext != "bmp" && ext != "png" && ext != "jpg" && ext != "jpeg")
    throw EUsage("cannot write \"" + fileName + "\": the output must be .bmp, .png, .jpg or .jpeg");
}

// Refuses an output the writer would refuse, and the input itself, before any work is done.
void CheckOutputFile(const std::string& input, const std::string& output) {
  std::string problem = SameFile(input, output) ? "it is the input file" : WriteTargetProblem(output);
  if (problem.empty()) return;
  if (problem[0] >= 'A' && problem[0] <= 'Z') problem[0] = static_cast<char>(problem[0] - 'A' + 'a');
  throw EUsage("cannot write \"" + output + "\": " + problem);
}

void Save(const Ref<IBitmap32>& bitmap, const std::string& fileName) {
  TGraphicPtr graphic = CreateGraphicByExtension(fileName);
  graphic->SaveToFile(fileName, {bitmap->GetBits(), bitmap->GetWidth(), bitmap->GetHeight()});
}

Ref<IBitmap32> Load(const std::string& fileName) {
  Ref<IBitmap32> bitmap = NewBitmap32();
  bitmap->LoadFromFile(fileName);
  if (bitmap->Empty()) throw Exception("the file holds no picture");
  return bitmap;
}

void Convert(const std::string& input, const std::string& output) {
  CheckOutputFormat(output);
  CheckOutputFile(input, output);
  Save(Load(input), output);
}

void Scale(const std::string& input, const std::string& output, std::string_view box, const char* resamplerText) {
  CheckOutputFormat(output);
  int width = 0, height = 0, resampler = kResamplerLanczos;
  ParseBox(box, width, height);
  if (resamplerText && (!ParseInt(resamplerText, resampler) || resampler < 0 || resampler > 6))
    throw EUsage("invalid resampler \"" + std::string(resamplerText) + "\": expected a number from 0 to 6");
  CheckOutputFile(input, output);
  Ref<IBitmap32> source = Load(input);
  source->SetResamplerIndex(static_cast<std::uint8_t>(resampler));
  Ref<IBitmap32> target = NewBitmap32();
  ScaleBitmap32Into(source, target, clBlack32, true, false, width, height);
  Save(target, output);
}

int Run(int argc, char** argv) {
  const std::string command = argc >= 2 ? argv[1] : "";
  const bool convert = command == "convert" && argc == 4;
  const bool scale = command == "scale" && (argc == 5 || argc == 6);
  if (!convert && !scale) throw EUsage(kUsage);
  const std::string input = argv[2];
  try {
    if (std::error_code error; !std::filesystem::exists(input, error)) throw Exception("no such file");
    if (convert) Convert(input, argv[3]);
    else Scale(input, argv[3], argv[4], argc == 6 ? argv[5] : nullptr);
    return 0;
  } catch (const std::exception& e) {
    throw Exception(input + ": " + e.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Messages in the language the user chose for the program.
  UseProgramLanguage();
  if (argc == 2 && std::string_view(argv[1]) == "--help") return tools::PrintHelp("imgtool", kHelp);
  // A video's first picture loads like any picture.
  InitVideoImageModule();
  try {
    const TProgramModulesScope modules(TProgramModules::Documents);
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::string message = TrMessage(e.what());
    for (char& c : message)
      if (c == '\n' || c == '\r') c = ' ';
    return tools::FailLine("imgtool", message);
  } catch (...) {
    // Not a standard exception: it carries no text to show.
    return tools::FailLine("imgtool", "unexpected failure");
  }
}
