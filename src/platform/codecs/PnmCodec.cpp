#include "platform/codecs/PnmCodec.h"
#include "platform/codecs/DecodeBudget.h"

#include <algorithm>
#include <string>

namespace ost {

namespace {

constexpr std::string_view kFormat = "PNM";

// A raw bitmap (P4) packs 8 pixels into a byte; every other form needs at least a byte a sample.
constexpr std::uint64_t kMaxPixelsPerByte = 8;
constexpr std::uint64_t kMaxMaxValue = 65535;
// Numbers are read up to this value and no further, so that no header can overflow them; it lies far
// above every limit they are checked against.
constexpr std::uint64_t kNumberCeiling = std::uint64_t{1} << 40;

bool IsSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

class TPnmReader {
 public:
  explicit TPnmReader(std::span<const std::uint8_t> data) : d_(data) {}

  std::size_t Position() const { return at_; }
  std::size_t Remaining() const { return d_.size() - at_; }

  // Skips white space and comments; answers whether there was any.
  bool SkipSeparators() {
    const std::size_t start = at_;
    while (at_ < d_.size()) {
      if (IsSpace(d_[at_])) {
        ++at_;
      } else if (d_[at_] == '#') {
        SkipComment();
      } else {
        break;
      }
    }
    return at_ != start;
  }

  // A comment runs to the end of its line; the line end itself is left for the caller.
  void SkipComment() {
    while (at_ < d_.size() && d_[at_] != '\n' && d_[at_] != '\r') ++at_;
  }

  // A header number, which must follow white space or a comment.
  std::uint64_t ReadHeaderNumber() {
    if (!SkipSeparators()) {
      if (at_ >= d_.size()) RaiseInvalidPicture(kFormat, "Kopf unvollständig");
      RaiseInvalidPicture(kFormat, "Leerraum fehlt im Kopf");
    }
    if (at_ >= d_.size()) RaiseInvalidPicture(kFormat, "Kopf unvollständig");
    if (!IsDigit(d_[at_])) RaiseInvalidPicture(kFormat, "Zahl im Kopf erwartet");
    return ReadDigits();
  }

  // The separator between a raw picture's header and its samples: one white-space character, after
  // an optional comment.
  void SkipRasterSeparator() {
    if (at_ < d_.size() && d_[at_] == '#') SkipComment();
    if (at_ >= d_.size()) RaiseInvalidPicture(kFormat, "Bilddaten unvollständig");
    if (!IsSpace(d_[at_])) RaiseInvalidPicture(kFormat, "Leerraum fehlt nach dem Kopf");
    ++at_;
  }

  // The next sample of a plain graymap or pixmap: a decimal number after white space or comments.
  std::uint64_t ReadPlainNumber() {
    SkipSeparators();
    if (at_ >= d_.size()) RaiseInvalidPicture(kFormat, "Bilddaten unvollständig");
    if (!IsDigit(d_[at_])) RaiseInvalidPicture(kFormat, "ungültiges Zeichen in den Bilddaten");
    const std::uint64_t value = ReadDigits();
    if (at_ < d_.size() && !IsSpace(d_[at_]) && d_[at_] != '#')
      RaiseInvalidPicture(kFormat, "ungültiges Zeichen in den Bilddaten");
    return value;
  }

  // The next pixel of a plain bitmap: "0" or "1", white space between pixels optional.
  bool ReadPlainBit() {
    SkipSeparators();
    if (at_ >= d_.size()) RaiseInvalidPicture(kFormat, "Bilddaten unvollständig");
    const std::uint8_t c = d_[at_++];
    if (c != '0' && c != '1') RaiseInvalidPicture(kFormat, "ungültiges Zeichen in den Bilddaten");
    return c == '1';
  }

  const std::uint8_t* Take(std::size_t count) {
    if (count > Remaining()) RaiseInvalidPicture(kFormat, "Bilddaten unvollständig");
    const std::uint8_t* p = d_.data() + at_;
    at_ += count;
    return p;
  }

 private:
  std::uint64_t ReadDigits() {
    std::uint64_t value = 0;
    for (; at_ < d_.size() && IsDigit(d_[at_]); ++at_) value = std::min(value * 10 + (d_[at_] - '0'), kNumberCeiling);
    return value;
  }

  std::span<const std::uint8_t> d_;
  std::size_t at_ = 0;
};

// Sample of 0..MaxValue to 0..255, rounded; larger samples are full intensity.
std::uint8_t Scale(std::uint64_t sample, std::uint64_t maxValue) {
  if (sample >= maxValue) return 255;
  return static_cast<std::uint8_t>((sample * 255 + maxValue / 2) / maxValue);
}

}  // namespace

void DecodePnm(std::span<const std::uint8_t> data, TPictureTarget& target) {
  CheckDecodeCancelled(kFormat);
  if (data.size() < 2 || data[0] != 'P' || data[1] < '1' || data[1] > '6')
    RaiseInvalidPicture(kFormat, "keine PNM-Kennung (P1 bis P6)");
  const int kind = data[1] - '0';
  const bool plain = kind <= 3, bitmap = kind == 1 || kind == 4;
  const std::uint64_t channels = (kind == 3 || kind == 6) ? 3 : 1;

  TPnmReader in(data.subspan(2));
  const std::uint64_t width = in.ReadHeaderNumber(), height = in.ReadHeaderNumber();
  const std::uint64_t maxValue = bitmap ? 1 : in.ReadHeaderNumber();
  if (maxValue < 1 || maxValue > kMaxMaxValue)
    RaiseInvalidPicture(kFormat, maxValue < kNumberCeiling ? "Höchstwert " + std::to_string(maxValue) + " nicht in 1 bis 65535"
                                                           : std::string("Höchstwert nicht in 1 bis 65535"));
  CheckPictureSize(kFormat, static_cast<std::int64_t>(width), static_cast<std::int64_t>(height), data.size(),
                   kMaxPixelsPerByte);
  CheckDecodeBudget(kFormat, static_cast<std::int64_t>(width), static_cast<std::int64_t>(height), target);
  if (!plain) in.SkipRasterSeparator();

  // The least the samples can take, checked before the pixels are allocated: the exact size of raw
  // data, a character a sample (with a separator between numbers) for plain data.
  const std::uint64_t samples = width * height * channels;
  const std::uint64_t sampleBytes = maxValue > 255 ? 2 : 1;
  const std::uint64_t rowBytes = kind == 4 ? (width + 7) / 8 : width * channels * sampleBytes;
  const std::uint64_t least = !plain ? rowBytes * height : bitmap ? samples : 2 * samples - 1;
  if (least > in.Remaining()) RaiseInvalidPicture(kFormat, "Bilddaten unvollständig");

  TColor32* pixels = target.Allocate(static_cast<int>(width), static_cast<int>(height));
  const std::size_t count = static_cast<std::size_t>(width * height);
  if (plain) {
    for (std::size_t i = 0; i < count; ++i) {
      if (i % width == 0) CheckDecodeCancelled(kFormat);
      if (bitmap) {
        pixels[i] = in.ReadPlainBit() ? clBlack32 : clWhite32;
        continue;
      }
      std::uint8_t rgb[3];
      for (std::uint64_t c = 0; c < channels; ++c) {
        const std::uint64_t sample = in.ReadPlainNumber();
        if (sample > maxValue) RaiseInvalidPicture(kFormat, "Wert größer als der Höchstwert");
        rgb[c] = Scale(sample, maxValue);
      }
      pixels[i] = channels == 3 ? Color32(rgb[0], rgb[1], rgb[2]) : Color32(rgb[0], rgb[0], rgb[0]);
    }
    return;
  }
  for (std::uint64_t y = 0; y < height; ++y) {
    CheckDecodeCancelled(kFormat);
    const std::uint8_t* row = in.Take(static_cast<std::size_t>(rowBytes));
    TColor32* out = pixels + y * width;
    for (std::uint64_t x = 0; x < width; ++x) {
      if (bitmap) {
        out[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? clBlack32 : clWhite32;
        continue;
      }
      std::uint8_t rgb[3];
      for (std::uint64_t c = 0; c < channels; ++c, row += sampleBytes)
        rgb[c] = Scale(sampleBytes == 2 ? std::uint64_t{row[0]} << 8 | row[1] : row[0], maxValue);
      out[x] = channels == 3 ? Color32(rgb[0], rgb[1], rgb[2]) : Color32(rgb[0], rgb[0], rgb[0]);
    }
  }
}

void TPPMGraphic::LoadFromSource(const TPictureSource& source, TPictureTarget& target) {
  DecodePnm(source.Bytes(), target);
}

}  // namespace ost
