// Helpers of the codec tests: fixture files and the PAM reference pixels beside them.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Color32.h"
#include "platform/codecs/PictureCodec.h"

namespace ost::testing {

inline std::string CodecFixture(const std::string& name) { return std::string(OST_TEST_DATA_DIR) + "/codecs/" + name; }

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Reads a P7 file of TUPLTYPE RGB_ALPHA (as make_fixtures.py writes it) into a pixel buffer.
inline TPixelBuffer ReadPam(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t end = text.find("ENDHDR\n");
  std::istringstream header(text.substr(0, end));
  std::string key;
  int width = 0, height = 0;
  while (header >> key) {
    if (key == "WIDTH") header >> width;
    else if (key == "HEIGHT") header >> height;
  }
  TPixelBuffer out;
  TColor32* p = out.Allocate(width, height);
  const std::uint8_t* in = bytes.data() + end + 7;
  for (int i = 0; i < width * height; ++i, in += 4) p[i] = Color32(in[0], in[1], in[2], in[3]);
  return out;
}

// A target that counts the pixel blocks it was asked for (not the emptying Allocate(0, 0)) and hands
// out its own memory.
class TRecordingTarget : public TPixelBuffer {
 public:
  TRecordingTarget(int desiredWidth = 0, int desiredHeight = 0) : desiredWidth_(desiredWidth), desiredHeight_(desiredHeight) {}
  TColor32* Allocate(int width, int height) override {
    if (width > 0 && height > 0) ++Allocations;
    return TPixelBuffer::Allocate(width, height);
  }
  int DesiredWidth() const override { return desiredWidth_; }
  int DesiredHeight() const override { return desiredHeight_; }
  int Allocations = 0;

 private:
  int desiredWidth_, desiredHeight_;
};

}  // namespace ost::testing
