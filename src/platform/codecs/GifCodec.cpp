/*
 * Decodes the first frame of a GIF from bytes in memory through giflib, which reads them through a
 * callback over a cursor. Records are walked up to the first image descriptor, and a graphic
 * control extension before it supplies the transparent index. The frame is then checked against
 * the size limits and the decode budget. It is painted onto a transparent canvas the size of the
 * logical screen, read row by row in interlaced or plain order, with a cancel check before each
 * row.
 */
#include "platform/codecs/GifCodec.h"
#include "platform/codecs/DecodeBudget.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace ost {

namespace {

constexpr std::string_view kFormat = "GIF";

// LZW codes of at least 3 bits stand for at most 4096 pixels each once the table is full; the
// growing table before that packs fewer. 4096 pixels a byte covers every real file.
constexpr std::uint64_t kMaxPixelsPerByte = 4096;

struct TGifInput {
  std::span<const std::uint8_t> Data;
  std::size_t Position = 0;
};

// giflib's read callback. It copies at most what is left, so a truncated file gives giflib a short
// read and is never read past its end.
int ReadBytes(GifFileType* gif, GifByteType* out, int count) {
  auto* in = static_cast<TGifInput*>(gif->UserData);
  if (count <= 0) return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(count), in->Data.size() - in->Position);
  std::memcpy(out, in->Data.data() + in->Position, n);
  in->Position += n;
  return static_cast<int>(n);
}

// Closes the giflib handle in its destructor, so every raise after a successful open still
// releases it.
struct TGifFile {
  GifFileType* Gif = nullptr;
  ~TGifFile() {
    if (Gif) {
      int error = 0;
      DGifCloseFile(Gif, &error);
    }
  }
};

[[noreturn]] void Fail(int error) {
  const char* text = GifErrorString(error);
  // Falls back to a fixed text when giflib has none for the error code.
  RaiseInvalidPicture(kFormat, text ? text : "Lesefehler");
}

}  // namespace

void DecodeGif(std::span<const std::uint8_t> data, TPictureTarget& target) {
  TGifInput in{data};
  int error = 0;
  CheckDecodeCancelled(kFormat);
  TGifFile file;
  file.Gif = DGifOpen(&in, ReadBytes, &error);
  if (!file.Gif) Fail(error);
  GifFileType* gif = file.Gif;

  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) Fail(gif->Error);
    if (record == TERMINATE_RECORD_TYPE) RaiseInvalidPicture(kFormat, "kein Bild in der Datei");
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) Fail(gif->Error);
      // The block's first byte is its length. A later control block before the image replaces an
      // earlier one's transparent index.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        GraphicsControlBlock control;
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
      }
      // The remaining sub-blocks must be read before giflib returns the next record.
      while (block) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) Fail(gif->Error);
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;

    if (DGifGetImageDesc(gif) == GIF_ERROR) Fail(gif->Error);
    const GifImageDesc& frame = gif->Image;
    // A frame's local colour table wins over the screen's global one.
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || !map->Colors) RaiseInvalidPicture(kFormat, "keine Farbtabelle");
    if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0)
      RaiseInvalidPicture(kFormat, "ungültige Bildgröße");
    // The picture is the logical screen; a frame reaching past it widens it, as viewers do.
    const std::int64_t width = std::max<std::int64_t>(gif->SWidth, std::int64_t{frame.Left} + frame.Width);
    const std::int64_t height = std::max<std::int64_t>(gif->SHeight, std::int64_t{frame.Top} + frame.Height);
    // Bounds the pixel count by the file's size, then by the budget; both checks come before
    // Allocate.
    CheckPictureSize(kFormat, width, height, data.size(), kMaxPixelsPerByte);
    CheckDecodeBudget(kFormat, width, height, target);

    std::array<TColor32, 256> palette;
    // Indexes beyond the table's colour count stay opaque black.
    palette.fill(clBlack32);
    for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
      palette[static_cast<std::size_t>(i)] = Color32(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    if (transparent >= 0 && transparent < 256) palette[static_cast<std::size_t>(transparent)] &= 0x00FFFFFFu;

    TColor32* pixels = target.Allocate(static_cast<int>(width), static_cast<int>(height));
    // Screen pixels the frame does not cover stay transparent.
    std::fill(pixels, pixels + static_cast<std::size_t>(width * height), clTransparent32);
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    // Interlaced frames store rows in four passes: every 8th from 0, every 8th from 4, every 4th
    // from 2, every 2nd from 1.
    static constexpr int kPassStart[] = {0, 4, 2, 1}, kPassStep[] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      const int start = frame.Interlace ? kPassStart[pass] : 0, step = frame.Interlace ? kPassStep[pass] : 1;
      // Example: an interlaced frame of 10 rows is read as rows 0, 8, then 4, then 2, 6, then 1,
      // 3, 5, 7, 9, each placed at its own row.
      for (int row = start; row < frame.Height; row += step) {
        CheckDecodeCancelled(kFormat);
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) Fail(gif->Error);
        TColor32* out = pixels + static_cast<std::size_t>(frame.Top + row) * width + frame.Left;
        for (int x = 0; x < frame.Width; ++x) out[x] = palette[line[static_cast<std::size_t>(x)]];
      }
    }
    // Only the first frame is decoded; records after it are never read.
    return;
  }
}

void TGIFGraphic::LoadFromSource(const TPictureSource& source, TPictureTarget& target) {
  DecodeGif(source.Bytes(), target);
}

}  // namespace ost
