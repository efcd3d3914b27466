#include "platform/codecs/JpegCodec.h"
#include "platform/codecs/DecodeBudget.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// libjpeg's headers need FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace ost {

namespace {

constexpr std::string_view kFormat = "JPEG";

// The densest a Huffman-coded JPEG gets is one bit per 8 x 8 block of a grey picture (512 pixels a
// byte); twice that leaves room for arithmetic coding of plain areas.
constexpr std::uint64_t kMaxPixelsPerByte = 1024;
// Progressive files may split the data into any number of scans, each decoded in full; more scans
// than any encoder writes is a way to make a small file cost minutes.
constexpr int kMaxScans = 1000;
constexpr long kMaxLibraryMemory = 1l << 30;

// libjpeg reports errors through error_exit, which must not return: it jumps back to the setjmp of
// the call that started the work. Only plain data lives in the frames it jumps over.
struct TErrorManager {
  jpeg_error_mgr Base;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr info) {
  auto* errors = reinterpret_cast<TErrorManager*>(info->err);
  info->err->format_message(info, errors->Message);
  std::longjmp(errors->Jump, 1);
}

// Warnings are ignored, but for the end of data: libjpeg would pad a truncated file with grey and
// call it a picture.
void EmitMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) ErrorExit(info);
}

void OutputMessage(j_common_ptr) {}

void ProgressMonitor(j_common_ptr info) {
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (info->is_decompressor && decompress->input_scan_number > kMaxScans) {
    auto* errors = reinterpret_cast<TErrorManager*>(info->err);
    std::snprintf(errors->Message, sizeof errors->Message, "mehr als %d Scans", kMaxScans);
    std::longjmp(errors->Jump, 1);
  }
}

void InstallErrorManager(TErrorManager& errors) {
  jpeg_std_error(&errors.Base);
  errors.Base.error_exit = ErrorExit;
  errors.Base.emit_message = EmitMessage;
  errors.Base.output_message = OutputMessage;
  errors.Message[0] = 0;
}

struct TDecompressor {
  jpeg_decompress_struct Info{};
  TErrorManager Errors{};
  jpeg_progress_mgr Progress{};
  std::vector<JSAMPLE> CmykRow;  // made before the setjmp, so a jump back skips no constructor
  volatile bool Created = false;  // set after the setjmp, read after a jump back
  ~TDecompressor() {
    if (Created) jpeg_destroy_decompress(&Info);
  }
};

struct TCompressor {
  jpeg_compress_struct Info{};
  TErrorManager Errors{};
  unsigned char* Buffer = nullptr;
  unsigned long Size = 0;
  volatile bool Created = false;  // set after the setjmp, read after a jump back
  ~TCompressor() {
    if (Created) jpeg_destroy_compress(&Info);
    std::free(Buffer);
  }
};

// The smallest scale num/denom that keeps the picture at least as large as the target wants: 1/n
// (n = 2, 4, 8), or any m/8 when the target accepts eighths.
void ChooseScale(const jpeg_decompress_struct& info, const TPictureTarget& target, unsigned& num, unsigned& denom) {
  num = 1;
  denom = 1;
  const int wantW = target.DesiredWidth(), wantH = target.DesiredHeight();
  if (wantW <= 0 || wantH <= 0) return;
  const auto covers = [&](unsigned m, unsigned n) {
    const unsigned long long w = (static_cast<unsigned long long>(info.image_width) * m + n - 1) / n;
    const unsigned long long h = (static_cast<unsigned long long>(info.image_height) * m + n - 1) / n;
    const bool wide = w >= static_cast<unsigned>(wantW), high = h >= static_cast<unsigned>(wantH);
    return target.FitsInsideDesired() ? wide || high : wide && high;
  };
  if (target.AcceptsEighths()) {
    for (unsigned m = 1; m < 8; ++m)
      if (covers(m, 8)) {
        num = m;
        denom = 8;
        return;
      }
    return;
  }
  for (unsigned n = 2; n <= 8 && covers(1, n); n *= 2) denom = n;
}

// Adobe writes CMYK inverted (0 = full ink); other writers do not.
TColor32 CmykToColor(const JSAMPLE* p, bool inverted) {
  int c = p[0], m = p[1], y = p[2], k = p[3];
  if (!inverted) {
    c = 255 - c;
    m = 255 - m;
    y = 255 - y;
    k = 255 - k;
  }
  return Color32(static_cast<std::uint8_t>((c * k + 127) / 255), static_cast<std::uint8_t>((m * k + 127) / 255),
                 static_cast<std::uint8_t>((y * k + 127) / 255));
}

}  // namespace

void DecodeJpeg(std::span<const std::uint8_t> data, TPictureTarget& target) {
  CheckDecodeCancelled(kFormat);
  TDecompressor d;
  d.Info.err = &d.Errors.Base;
  InstallErrorManager(d.Errors);
  if (setjmp(d.Errors.Jump)) RaiseInvalidPicture(kFormat, d.Errors.Message);
  jpeg_create_decompress(&d.Info);
  d.Created = true;
  d.Info.mem->max_memory_to_use = kMaxLibraryMemory;
  d.Progress.progress_monitor = ProgressMonitor;
  d.Info.progress = &d.Progress;
  if (data.empty()) RaiseInvalidPicture(kFormat, "leere Datei");
  jpeg_mem_src(&d.Info, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&d.Info, TRUE);
  CheckPictureSize(kFormat, d.Info.image_width, d.Info.image_height, data.size(), kMaxPixelsPerByte);

  const bool cmyk = d.Info.jpeg_color_space == JCS_CMYK || d.Info.jpeg_color_space == JCS_YCCK;
  d.Info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;  // BGRA in memory is TColor32
  ChooseScale(d.Info, target, d.Info.scale_num, d.Info.scale_denom);
  jpeg_calc_output_dimensions(&d.Info);
  CheckDecodeBudget(kFormat, d.Info.output_width, d.Info.output_height, target);
  jpeg_start_decompress(&d.Info);

  const int width = static_cast<int>(d.Info.output_width), height = static_cast<int>(d.Info.output_height);
  TColor32* pixels = target.Allocate(width, height);
  if (cmyk) d.CmykRow.resize(static_cast<std::size_t>(width) * 4);
  const bool inverted = d.Info.saw_Adobe_marker;
  while (d.Info.output_scanline < d.Info.output_height) {
    // A large picture takes a while: a render that was stopped need not wait for it.
    CheckDecodeCancelled(kFormat);
    TColor32* out = pixels + static_cast<std::size_t>(d.Info.output_scanline) * width;
    JSAMPROW row = cmyk ? d.CmykRow.data() : reinterpret_cast<JSAMPROW>(out);
    if (jpeg_read_scanlines(&d.Info, &row, 1) != 1) RaiseInvalidPicture(kFormat, "Zeile fehlt");
    if (cmyk)
      for (int x = 0; x < width; ++x) out[x] = CmykToColor(&d.CmykRow[4 * static_cast<std::size_t>(x)], inverted);
  }
  jpeg_finish_decompress(&d.Info);
}

std::vector<std::uint8_t> EncodeJpeg(const TPictureView& picture, int quality) {
  if (picture.Width <= 0 || picture.Height <= 0 || !picture.Pixels)
    throw EInvalidGraphic("Ein leeres Bild kann nicht gespeichert werden");
  if (picture.Width > 65500 || picture.Height > 65500) throw EInvalidGraphic("Das Bild ist zu groß für eine JPEG-Datei");
  TCompressor c;
  c.Info.err = &c.Errors.Base;
  InstallErrorManager(c.Errors);
  if (setjmp(c.Errors.Jump))
    throw EInvalidGraphic(Format("Das JPEG-Bild kann nicht geschrieben werden (%s)", {c.Errors.Message}));
  jpeg_create_compress(&c.Info);
  c.Created = true;
  jpeg_mem_dest(&c.Info, &c.Buffer, &c.Size);
  c.Info.image_width = static_cast<JDIMENSION>(picture.Width);
  c.Info.image_height = static_cast<JDIMENSION>(picture.Height);
  c.Info.input_components = 4;
  c.Info.in_color_space = JCS_EXT_BGRA;
  jpeg_set_defaults(&c.Info);
  jpeg_set_quality(&c.Info, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&c.Info, TRUE);
  while (c.Info.next_scanline < c.Info.image_height) {
    // libjpeg takes rows as non-const but only reads them.
    const TColor32* in = picture.Pixels + static_cast<std::size_t>(c.Info.next_scanline) * picture.Width;
    JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<TColor32*>(in));
    jpeg_write_scanlines(&c.Info, &row, 1);
  }
  jpeg_finish_compress(&c.Info);
  return std::vector<std::uint8_t>(c.Buffer, c.Buffer + c.Size);
}

void TJPEGGraphic::LoadFromSource(const TPictureSource& source, TPictureTarget& target) {
  DecodeJpeg(source.Bytes(), target);
}

std::vector<std::uint8_t> TJPEGGraphic::SaveToBytes(const TPictureView& picture) {
  return EncodeJpeg(picture, CompressionQuality);
}

}  // namespace ost
