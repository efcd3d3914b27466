#include "platform/codecs/JpegCodec.h"
#include "platform/codecs/DecodeBudget.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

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
// The buffer a streamed source is read through: large enough that a photo takes few reads.
constexpr std::size_t kReadBufferSize = 64 << 10;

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

// libjpeg's source manager over a streamed picture source: the file comes through a fixed buffer.
// A read that raises cannot unwind through libjpeg's frames: its exception is kept and the decode
// jumps back to its setjmp, which raises it again.
struct TReadSource {
  jpeg_source_mgr Base{};
  const TPictureSource* Source = nullptr;
  std::vector<JOCTET> Buffer;
  std::exception_ptr Failure;
};

struct TDecompressor {
  jpeg_decompress_struct Info{};
  TErrorManager Errors{};
  jpeg_progress_mgr Progress{};
  TReadSource Reader;  // like CmykRow made before the setjmp, so a jump back skips no constructor
  std::vector<JSAMPLE> CmykRow;
  volatile bool Created = false;  // set after the setjmp, read after a jump back
  ~TDecompressor() {
    if (Created) jpeg_destroy_decompress(&Info);
  }
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// At the end of the data libjpeg's own sources warn and hand out an end-of-image marker; the
// warning is an error here (EmitMessage), so a truncated file fails as it does from memory.
boolean FillInputBuffer(j_decompress_ptr info) {
  auto* reader = static_cast<TReadSource*>(info->client_data);
  std::size_t got = 0;
  bool failed = false;
  try {
    got = reader->Source->Read(reader->Buffer.data(), reader->Buffer.size());
  } catch (...) {
    // Raised again by DecodeJpeg once the jump has left libjpeg's frames.
    reader->Failure = std::current_exception();
    failed = true;
  }
  if (failed) std::longjmp(reinterpret_cast<TErrorManager*>(info->err)->Jump, 1);
  if (got == 0) {
    WARNMS(info, JWRN_JPEG_EOF);
    reader->Buffer[0] = 0xFF;
    reader->Buffer[1] = JPEG_EOI;
    got = 2;
  }
  reader->Base.next_input_byte = reader->Buffer.data();
  reader->Base.bytes_in_buffer = got;
  return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr& base = *info->src;
  while (static_cast<unsigned long>(count) > base.bytes_in_buffer) {
    count -= static_cast<long>(base.bytes_in_buffer);
    FillInputBuffer(info);
  }
  base.next_input_byte += count;
  base.bytes_in_buffer -= static_cast<std::size_t>(count);
}

void InstallReadSource(TDecompressor& d, const TPictureSource& source) {
  d.Reader.Source = &source;
  d.Reader.Base.init_source = InitSource;
  d.Reader.Base.fill_input_buffer = FillInputBuffer;
  d.Reader.Base.skip_input_data = SkipInputData;
  d.Reader.Base.resync_to_restart = jpeg_resync_to_restart;
  d.Reader.Base.term_source = TermSource;
  d.Reader.Base.next_input_byte = nullptr;
  d.Reader.Base.bytes_in_buffer = 0;
  d.Info.src = &d.Reader.Base;
  d.Info.client_data = &d.Reader;
}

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
  DecodeJpeg(TPictureSource::FromBytes(data), target);
}

void DecodeJpeg(const TPictureSource& source, TPictureTarget& target) {
  CheckDecodeCancelled(kFormat);
  TDecompressor d;
  const bool streamed = source.IsStreamed();
  const std::span<const std::uint8_t> data = streamed ? std::span<const std::uint8_t>() : source.Bytes();
  const std::uint64_t size = source.Size();
  if (streamed) d.Reader.Buffer.resize(kReadBufferSize);
  d.Info.err = &d.Errors.Base;
  InstallErrorManager(d.Errors);
  if (setjmp(d.Errors.Jump)) {
    if (d.Reader.Failure) std::rethrow_exception(d.Reader.Failure);
    RaiseInvalidPicture(kFormat, d.Errors.Message);
  }
  jpeg_create_decompress(&d.Info);
  d.Created = true;
  d.Info.mem->max_memory_to_use = kMaxLibraryMemory;
  d.Progress.progress_monitor = ProgressMonitor;
  d.Info.progress = &d.Progress;
  if (size == 0) RaiseInvalidPicture(kFormat, "leere Datei");
  if (streamed)
    InstallReadSource(d, source);
  else
    jpeg_mem_src(&d.Info, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&d.Info, TRUE);
  CheckPictureSize(kFormat, d.Info.image_width, d.Info.image_height, static_cast<std::size_t>(size),
                   kMaxPixelsPerByte);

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
  DecodeJpeg(source, target);
}

std::vector<std::uint8_t> TJPEGGraphic::SaveToBytes(const TPictureView& picture) {
  return EncodeJpeg(picture, CompressionQuality);
}

}  // namespace ost
