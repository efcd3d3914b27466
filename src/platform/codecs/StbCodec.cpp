#include "platform/codecs/StbCodec.h"
#include "platform/codecs/DecodeBudget.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace ost {

namespace stb {  // StbImage.cpp
unsigned char* LoadFromMemory(const unsigned char* data, int size, int* width, int* height);
int InfoFromMemory(const unsigned char* data, int size, int* width, int* height);
const char* FailureReason();
void Free(void* pixels);
}  // namespace stb

namespace {

// Run-length coding in Targa and Photoshop files packs at most 128 pixels into 2 bytes.
constexpr std::uint64_t kMaxPixelsPerByte = 128;

struct TStbFree {
  void operator()(unsigned char* p) const { stb::Free(p); }
};

void DecodeWithStb(std::string_view format, std::span<const std::uint8_t> data, TPictureTarget& target) {
  if (data.size() > static_cast<std::size_t>(INT_MAX)) RaiseInvalidPicture(format, "Datei zu groß");
  const int size = static_cast<int>(data.size());
  int width = 0, height = 0;
  if (!stb::InfoFromMemory(data.data(), size, &width, &height)) RaiseInvalidPicture(format, stb::FailureReason());
  CheckPictureSize(format, width, height, data.size(), kMaxPixelsPerByte);
  CheckDecodeBudget(format, width, height, target);
  // The library decodes in one call: the cancel is looked at before and after it, and per row of
  // the copy.
  CheckDecodeCancelled(format);
  std::unique_ptr<unsigned char, TStbFree> rgba(stb::LoadFromMemory(data.data(), size, &width, &height));
  if (!rgba) RaiseInvalidPicture(format, stb::FailureReason());
  TColor32* pixels = target.Allocate(width, height);
  const unsigned char* in = rgba.get();
  for (int y = 0; y < height; ++y) {
    CheckDecodeCancelled(format);
    TColor32* out = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x, in += 4) out[x] = Color32(in[0], in[1], in[2], in[3]);
  }
}

bool StartsWith(std::span<const std::uint8_t> data, std::string_view magic) {
  return data.size() >= magic.size() && std::equal(magic.begin(), magic.end(), data.begin());
}

// stb_image reads zeros past the end of its input, so a truncated file would decode as a picture
// with a black end. These checks walk the stored layout first and refuse data that ends too early.

void CheckTargaComplete(std::span<const std::uint8_t> d) {
  if (d.size() < 18) RaiseInvalidPicture("Targa", "Kopf unvollständig");
  const std::uint64_t idLength = d[0], mapType = d[1], imageType = d[2];
  const std::uint64_t mapLength = d[5] | d[6] << 8, mapEntryBits = d[7];
  const std::uint64_t width = d[12] | d[13] << 8, height = d[14] | d[15] << 8, pixelBits = d[16];
  const std::uint64_t pixelBytes = (pixelBits + 7) / 8;
  std::uint64_t at = 18 + idLength + (mapType ? mapLength * ((mapEntryBits + 7) / 8) : 0);
  const std::uint64_t pixels = width * height;
  if (imageType < 8) {
    if (at + pixels * pixelBytes > d.size()) RaiseInvalidPicture("Targa", "Bilddaten unvollständig");
    return;
  }
  for (std::uint64_t done = 0; done < pixels;) {  // run-length packets: a count byte, then 1 or n pixels
    if (at >= d.size()) RaiseInvalidPicture("Targa", "Bilddaten unvollständig");
    const std::uint64_t count = (d[at] & 0x7F) + 1u;
    at += 1 + ((d[at] & 0x80) ? pixelBytes : count * pixelBytes);
    done += count;
  }
  if (at > d.size()) RaiseInvalidPicture("Targa", "Bilddaten unvollständig");
}

std::uint64_t BigEndian(std::span<const std::uint8_t> d, std::uint64_t at, int bytes) {
  if (at + bytes > d.size()) RaiseInvalidPicture("Photoshop", "Datei unvollständig");
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | d[at + i];
  return v;
}

// Where a Photoshop file's composite image lies and how it is stored.
struct TPsdLayout {
  std::uint64_t Channels = 0, Height = 0, Width = 0, Depth = 0, Compression = 0;
  std::uint64_t DataAt = 0;  // the byte-count table of run-length coded data, the samples of raw data
};

TPsdLayout CheckPsdComplete(std::span<const std::uint8_t> d) {
  const std::uint64_t channels = BigEndian(d, 12, 2), height = BigEndian(d, 14, 4), width = BigEndian(d, 18, 4);
  const std::uint64_t depth = BigEndian(d, 22, 2);
  CheckPictureSize("Photoshop", static_cast<std::int64_t>(width), static_cast<std::int64_t>(height), d.size(), kMaxPixelsPerByte);
  std::uint64_t at = 26;
  for (int section = 0; section < 3; ++section) at += 4 + BigEndian(d, at, 4);  // colour mode, resources, layers
  const std::uint64_t compression = BigEndian(d, at, 2);
  at += 2;
  // Only the colour channels stb reads count; extra channels may be cut off.
  const std::uint64_t used = std::min<std::uint64_t>(channels, 4);
  if (compression == 0) {
    if (at + used * width * height * (depth / 8) > d.size()) RaiseInvalidPicture("Photoshop", "Bilddaten unvollständig");
  } else if (compression == 1) {
    std::uint64_t packed = 0;
    for (std::uint64_t row = 0; row < used * height; ++row) packed += BigEndian(d, at + 2 * row, 2);
    if (at + 2 * channels * height + packed > d.size()) RaiseInvalidPicture("Photoshop", "Bilddaten unvollständig");
  }
  return {channels, height, width, depth, compression, at};
}

// stb_image unpacks run-length coded image data as 8-bit samples only: the rows of a 16-bit file (two
// bytes a sample, each row packed on its own) land in the wrong channels and pixels, and where a run
// crosses the end of what stb takes for a channel the file is refused as damaged. This unpacks such
// data here, each row from where the byte-count table places it, into the same picture with raw 8-bit
// data: each sample's high byte, which is what stb keeps of raw 16-bit data. The colour-mode, resource
// and layer sections stay behind (stb passes over them). Only the channels stb reads are unpacked.
std::vector<std::uint8_t> UnpackPsd16(std::span<const std::uint8_t> d, const TPsdLayout& l) {
  const std::uint64_t used = std::min<std::uint64_t>(l.Channels, 4), rowBytes = 2 * l.Width;
  std::vector<std::uint8_t> out(26 + 3 * 4 + 2 + used * l.Height * l.Width, 0);
  std::copy(d.begin(), d.begin() + 26, out.begin());
  out[22] = 0, out[23] = 8;  // the depth; the three sections' lengths and the compression stay 0
  std::uint8_t* sample = out.data() + 26 + 3 * 4 + 2;
  std::vector<std::uint8_t> row(rowBytes);
  std::uint64_t packed = l.DataAt + 2 * l.Channels * l.Height;
  for (std::uint64_t r = 0; r < used * l.Height; ++r) {
    CheckDecodeCancelled("Photoshop");
    const std::uint64_t end = packed + BigEndian(d, l.DataAt + 2 * r, 2);
    // PackBits: a count byte n, then n + 1 bytes as they are (n < 128) or one byte 257 - n times
    // (n > 128); 128 is no packet. A row unpacks to exactly its width.
    for (std::uint64_t filled = 0, at = packed; filled < rowBytes;) {
      if (at >= end) RaiseInvalidPicture("Photoshop", "komprimierte Bilddaten unvollständig");
      const std::uint64_t n = d[at++];
      if (n == 128) continue;
      const std::uint64_t length = n < 128 ? n + 1 : 257 - n;
      if (filled + length > rowBytes) RaiseInvalidPicture("Photoshop", "komprimierte Bilddaten beschädigt");
      const std::uint64_t stored = n < 128 ? length : 1;
      if (at + stored > end) RaiseInvalidPicture("Photoshop", "komprimierte Bilddaten unvollständig");
      if (n < 128) {
        std::copy(d.begin() + at, d.begin() + at + length, row.begin() + filled);
        at += length;
      } else {
        std::fill(row.begin() + filled, row.begin() + filled + length, d[at++]);
      }
      filled += length;
    }
    packed = end;
    for (std::uint64_t x = 0; x < l.Width; ++x) *sample++ = row[2 * x];
  }
  return out;
}

}  // namespace

void DecodeTarga(std::span<const std::uint8_t> data, TPictureTarget& target) {
  // Targa has no signature; a Photoshop or pixmap file named .tga is not one.
  if (StartsWith(data, "8BPS") || StartsWith(data, "P5") || StartsWith(data, "P6"))
    RaiseInvalidPicture("Targa", "keine Targa-Datei");
  CheckTargaComplete(data);
  DecodeWithStb("Targa", data, target);
}

void DecodePsd(std::span<const std::uint8_t> data, TPictureTarget& target) {
  if (!StartsWith(data, "8BPS")) RaiseInvalidPicture("Photoshop", "keine Photoshop-Kennung");
  const TPsdLayout layout = CheckPsdComplete(data);
  if (layout.Depth == 16 && layout.Compression == 1) {
    // The header as stb reads it first: a file it refuses is refused before any unpacking.
    int width = 0, height = 0;
    const int size = static_cast<int>(std::min<std::size_t>(data.size(), INT_MAX));
    if (!stb::InfoFromMemory(data.data(), size, &width, &height))
      RaiseInvalidPicture("Photoshop", stb::FailureReason());
    CheckDecodeBudget("Photoshop", width, height, target);
    DecodeWithStb("Photoshop", UnpackPsd16(data, layout), target);
    return;
  }
  DecodeWithStb("Photoshop", data, target);
}

void TTargaGraphic::LoadFromSource(const TPictureSource& source, TPictureTarget& target) {
  DecodeTarga(source.Bytes(), target);
}
void TPSDGraphic::LoadFromSource(const TPictureSource& source, TPictureTarget& target) {
  DecodePsd(source.Bytes(), target);
}

}  // namespace ost
