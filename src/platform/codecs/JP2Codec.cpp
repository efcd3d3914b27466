/*
 * Implements a JP2_ handle interface for reading and writing JPEG 2000 on top of OpenJPEG. A
 * decode runs Start, which reads all input into caller-allocated memory, checks the signature and
 * reads the header. Then GetProp and SetProp query sizes and set the reduction and output
 * callback. Image decodes and hands each component's rows as 8-bit samples to the output callback,
 * and End frees the handle. An encode runs Start, then SetProp for size, callbacks and ratio.
 * Image pulls rows from the input callback into an OpenJPEG image and writes the file through the
 * write callback, and End frees the handle.
 */
#include "platform/codecs/JP2Codec.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "platform/codecs/DecodeBudget.h"
#include "platform/codecs/PictureCodec.h"

namespace ost {

// A block from the caller's memory routines, released with them.
struct TJP2Block {
  JP2_Malloc_Func Allocate = nullptr;
  void* AllocateParam = nullptr;
  JP2_Free_Func Release = nullptr;
  void* ReleaseParam = nullptr;
  std::uint8_t* Data = nullptr;
  // Size bytes are in use out of Capacity allocated.
  std::size_t Size = 0;
  std::size_t Capacity = 0;

  ~TJP2Block() { Free(); }
  void Free() {
    if (Data) Release(Data, ReleaseParam);
    Data = nullptr;
    Size = Capacity = 0;
  }
  // Grows only and never shrinks. A failed allocation keeps the old block and returns false;
  // otherwise the used bytes are copied over before the old block is released.
  bool Reserve(std::size_t capacity) {
    if (capacity <= Capacity) return true;
    auto* grown = static_cast<std::uint8_t*>(Allocate(capacity, AllocateParam));
    if (!grown) return false;
    if (Size) std::memcpy(grown, Data, Size);
    if (Data) Release(Data, ReleaseParam);
    Data = grown;
    Capacity = capacity;
    return true;
  }
};

struct TJP2Decoder {
  TJP2Block Bytes;
  // Read offset into Bytes for the stream callbacks; it stays between 0 and Size.
  std::size_t Position = 0;
  opj_codec_t* Codec = nullptr;
  opj_stream_t* Stream = nullptr;
  opj_image_t* Image = nullptr;
  // True when the bytes began with the file signature; it picks the JP2 codec over the raw
  // codestream one.
  bool FileFormat = false;
  JP2_Output_Func Output = nullptr;
  void* OutputParam = nullptr;
  // The reduced resolution asked for, and how many levels the codestream has.
  std::uint32_t Reduction = 0;
  // At least 1, from ResolutionLevels; a reduction must stay below it.
  std::uint32_t Levels = 1;
  // The picture's grid as the header gives it, before any decoding.
  std::uint32_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  // Settings a decoder answers without giving them meaning: coding parameters the picture class
  // reads and keeps so that a later save writes them again.
  std::map<short, JP2_Property_Value> Properties{{6, 0},  {7, 0},  {8, 0},  {10, 0}, {11, 0}, {12, 0}, {13, 0},
                                                 {14, 0}, {15, 0}, {21, 0}, {60, 0}, {61, 0}, {62, 1}, {70, 2},
                                                 {71, 0}, {72, 5}, {73, 0}, {74, 0}, {75, 0}};

  // Frees whichever OpenJPEG objects were created, so a failed Start can delete a half-built
  // decoder.
  ~TJP2Decoder() {
    if (Image) opj_image_destroy(Image);
    if (Stream) opj_stream_destroy(Stream);
    if (Codec) opj_destroy_codec(Codec);
  }
};

struct TJP2Encoder {
  TJP2Block Row;
  short Components = 0;
  std::uint32_t Width = 0, Height = 0;
  // Starts as the file form; kJP2PropFileFormat 0 writes a bare codestream instead.
  bool FileFormat = true;
  // 0 means lossless; values up to 1000 are accepted.
  std::int32_t CompressionRatio = 0;
  JP2_Input_Func Input = nullptr;
  void* InputParam = nullptr;
  JP2_Write_Func Write = nullptr;
  void* WriteParam = nullptr;
  // Offset the next written piece goes to; skips and seeks move it.
  std::uint64_t Position = 0;
  // The write callback's failure, kept so that Compress_Image returns it rather than a generic
  // error.
  JP2_Error WriteError = 0;
  struct TRegion {
    std::int32_t A, B, C, D;
  };
  std::vector<TRegion> Regions;
  std::int32_t EnhanceFactor = 0;
  std::map<short, JP2_Property_Value> Properties;
};

namespace {

void IgnoreMessage(const char*, void*) {}

// Silences OpenJPEG's messages; failures surface only through return values.
void QuietCodec(opj_codec_t* codec) {
  opj_set_error_handler(codec, IgnoreMessage, nullptr);
  opj_set_warning_handler(codec, IgnoreMessage, nullptr);
  opj_set_info_handler(codec, IgnoreMessage, nullptr);
}

// The decoder's stream over the bytes read at the start.
OPJ_SIZE_T ReadFromBytes(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* d = static_cast<TJP2Decoder*>(user);
  // Position never exceeds Size, because seeks check it and skips clamp it, so this cannot wrap.
  const std::size_t left = d->Bytes.Size - d->Position;
  // The decoder reads its tiles' data as it goes: a refused read ends a cancelled decode.
  if (left == 0 || DecodeCancelled()) return static_cast<OPJ_SIZE_T>(-1);
  const std::size_t n = std::min<std::size_t>(count, left);
  std::memcpy(buffer, d->Bytes.Data + d->Position, n);
  d->Position += n;
  return n;
}

OPJ_OFF_T SkipInBytes(OPJ_OFF_T count, void* user) {
  auto* d = static_cast<TJP2Decoder*>(user);
  const auto size = static_cast<OPJ_OFF_T>(d->Bytes.Size), at = static_cast<OPJ_OFF_T>(d->Position);
  // Clamps the target within the bytes and returns how far it moved. Example: at 100 of 150 bytes,
  // a skip of 80 lands at 150 and returns 50.
  const OPJ_OFF_T target = std::clamp<OPJ_OFF_T>(count > size - at ? size : at + count, 0, size);
  d->Position = static_cast<std::size_t>(target);
  return target - at;
}

OPJ_BOOL SeekInBytes(OPJ_OFF_T position, void* user) {
  auto* d = static_cast<TJP2Decoder*>(user);
  // A seek to exactly Size is allowed; the next read then reports the end.
  if (position < 0 || static_cast<std::uint64_t>(position) > d->Bytes.Size) return OPJ_FALSE;
  d->Position = static_cast<std::size_t>(position);
  return OPJ_TRUE;
}

// The encoder's stream hands every piece to the write callback at its offset in the file.
OPJ_SIZE_T WriteToCallback(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* e = static_cast<TJP2Encoder*>(user);
  const std::int32_t result = e->Write(static_cast<const std::uint8_t*>(buffer), e->Position, count, e->WriteParam);
  if (result != 0) {
    // A negative result is passed on as the error; a positive one becomes kJP2ErrorFailureWrite.
    e->WriteError = result < 0 ? result : kJP2ErrorFailureWrite;
    return static_cast<OPJ_SIZE_T>(-1);
  }
  e->Position += count;
  return count;
}

OPJ_OFF_T SkipInOutput(OPJ_OFF_T count, void* user) {
  auto* e = static_cast<TJP2Encoder*>(user);
  // Only a backward skip before the file's start is refused; any other skip just moves the offset
  // the next write gets.
  if (count < 0 && static_cast<std::uint64_t>(-count) > e->Position) return -1;
  e->Position += count;
  return count;
}

OPJ_BOOL SeekInOutput(OPJ_OFF_T position, void* user) {
  if (position < 0) return OPJ_FALSE;
  static_cast<TJP2Encoder*>(user)->Position = static_cast<std::uint64_t>(position);
  return OPJ_TRUE;
}

// V over 2^R, rounded up: a coordinate of the full grid on the grid with R levels left out.
std::uint64_t ReducedCoordinate(std::uint64_t v, std::uint32_t r) { return (v + (std::uint64_t{1} << r) - 1) >> r; }

// The fewest resolutions any component's coding style gives (1 when the codec does not say).
std::uint32_t ResolutionLevels(opj_codec_t* codec) {
  // Reads the codestream info once the header is known. Components with 6 and 4 resolutions give
  // 4; no component info gives 1.
  opj_codestream_info_v2_t* info = opj_get_cstr_info(codec);
  if (!info) return 1;
  std::uint32_t levels = 0;
  if (info->m_default_tile_info.tccp_info)
    for (OPJ_UINT32 c = 0; c < info->nbcomps; ++c) {
      const OPJ_UINT32 n = info->m_default_tile_info.tccp_info[c].numresolutions;
      levels = levels == 0 ? n : std::min<std::uint32_t>(levels, n);
    }
  opj_destroy_cstr_info(&info);
  return std::max<std::uint32_t>(levels, 1);
}

bool IsGreyColourSpace(const opj_image_t& image) {
  // Grey when marked so, or when any non-sRGB space has fewer than 3 components; with 3 or more
  // such components the picture counts as colour.
  return image.color_space == OPJ_CLRSPC_GRAY || (image.color_space != OPJ_CLRSPC_SRGB && image.numcomps < 3);
}

// An 8-bit sample from one of Precision bits (signed samples are shifted to unsigned first).
std::uint8_t ToByte(OPJ_INT32 value, const opj_image_comp_t& comp) {
  const int precision = static_cast<int>(comp.prec);
  std::int64_t v = value;
  // A signed 8-bit -128 becomes 0 and 127 becomes 255.
  if (comp.sgnd) v += std::int64_t{1} << (precision - 1);
  const std::int64_t maximum = (std::int64_t{1} << precision) - 1;
  v = std::clamp<std::int64_t>(v, 0, maximum);
  // Wider samples keep their top 8 bits: a 12-bit 4095 gives 255.
  if (precision >= 8) return static_cast<std::uint8_t>(v >> (precision - 8));
  // Narrower samples are scaled with rounding: a 4-bit 7 gives (1785 + 7) / 15 = 119.
  return static_cast<std::uint8_t>((v * 255 + maximum / 2) / maximum);
}

}  // namespace

JP2_Error JP2_Decompress_Start(JP2_Decomp_Handle* handle, JP2_Malloc_Func allocate, void* allocateParam,
                               JP2_Free_Func release, void* releaseParam, JP2_Read_Func read, void* readParam) {
  // After these pointer checks, *handle is null for every failure and is set to the decoder only
  // on success.
  if (!handle || !allocate || !release) return kJP2ErrorInvalidPointer;
  *handle = nullptr;
  if (!read) return kJP2ErrorReadCallbackUndefined;
  auto* d = new (std::nothrow) TJP2Decoder;
  if (!d) return kJP2ErrorFailureMalloc;
  d->Bytes.Allocate = allocate;
  d->Bytes.AllocateParam = allocateParam;
  d->Bytes.Release = release;
  d->Bytes.ReleaseParam = releaseParam;
  // Every failure from here deletes the half-built decoder, whose destructor releases the bytes
  // and any OpenJPEG objects.
  const auto fail = [&](JP2_Error error) {
    delete d;
    return error;
  };

  // The whole stream first: OpenJPEG seeks back and forth in it.
  constexpr std::size_t kChunk = 1 << 16;
  for (;;) {
    // The limit is checked before each read, so the bytes kept can pass kMaxPictureFileSize by at
    // most one chunk.
    if (d->Bytes.Size > kMaxPictureFileSize) return fail(kJP2ErrorFailureRead);
    // Capacity doubles or grows by one chunk, whichever is more: 65536, then 131072, then 262144.
    // The copying in Reserve stays proportional to the file's size.
    if (!d->Bytes.Reserve(std::max(d->Bytes.Capacity * 2, d->Bytes.Size + kChunk))) return fail(kJP2ErrorFailureMalloc);
    // The callback gets the current offset and is asked for one chunk; a short read ends the
    // input.
    const std::uint64_t got = read(d->Bytes.Data + d->Bytes.Size, d->Bytes.Size, kChunk, readParam);
    d->Bytes.Size += static_cast<std::size_t>(std::min<std::uint64_t>(got, kChunk));
    if (got < kChunk) break;
  }

  static constexpr std::uint8_t kFileSignature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  static constexpr std::uint8_t kCodestreamStart[] = {0xFF, 0x4F, 0xFF, 0x51};
  // The file form is recognised by kFileSignature and a raw codestream by kCodestreamStart;
  // anything else is refused before OpenJPEG sees it.
  if (d->Bytes.Size >= sizeof kFileSignature && std::memcmp(d->Bytes.Data, kFileSignature, sizeof kFileSignature) == 0)
    d->FileFormat = true;
  else if (d->Bytes.Size < sizeof kCodestreamStart ||
           std::memcmp(d->Bytes.Data, kCodestreamStart, sizeof kCodestreamStart) != 0)
    return fail(kJP2ErrorInvalidStream);

  d->Codec = opj_create_decompress(d->FileFormat ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  // An input stream whose length is set to the number of bytes read.
  d->Stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  if (!d->Codec || !d->Stream) return fail(kJP2ErrorFailureMalloc);
  QuietCodec(d->Codec);
  opj_stream_set_user_data(d->Stream, d, nullptr);
  opj_stream_set_user_data_length(d->Stream, d->Bytes.Size);
  opj_stream_set_read_function(d->Stream, ReadFromBytes);
  opj_stream_set_skip_function(d->Stream, SkipInBytes);
  opj_stream_set_seek_function(d->Stream, SeekInBytes);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  // Only the header is read here. Tile data waits for Decompress_Image, so sizes and levels can be
  // queried and a reduction set first.
  if (!opj_setup_decoder(d->Codec, &parameters) || !opj_read_header(d->Stream, d->Codec, &d->Image) || !d->Image ||
      d->Image->numcomps == 0 || d->Image->x1 <= d->Image->x0 || d->Image->y1 <= d->Image->y0)
    return fail(kJP2ErrorInvalidStream);
  for (OPJ_UINT32 c = 0; c < d->Image->numcomps; ++c) {
    const opj_image_comp_t& comp = d->Image->comps[c];
    // The precision range keeps the shifts in ToByte in range, and nonzero subsampling keeps the
    // divisions in Decompress_Image defined.
    if (comp.prec < 1 || comp.prec > 31 || comp.dx == 0 || comp.dy == 0) return fail(kJP2ErrorInvalidStream);
  }
  d->X0 = d->Image->x0;
  d->Y0 = d->Image->y0;
  d->X1 = d->Image->x1;
  d->Y1 = d->Image->y1;
  d->Levels = ResolutionLevels(d->Codec);
  *handle = d;
  return 0;
}

JP2_Error JP2_Decompress_GetProp(JP2_Decomp_Handle d, short key, JP2_Property_Value* value, long, short component) {
  if (!d) return kJP2ErrorInvalidHandle;
  if (!value) return kJP2ErrorInvalidPointer;
  const opj_image_t& image = *d->Image;
  // Only bit depth and signedness read the component argument, which must then name an existing
  // component.
  const bool perComponent = key == kJP2PropBitsPerSample || key == kJP2PropSignedSamples;
  if (perComponent && (component < 0 || static_cast<OPJ_UINT32>(component) >= image.numcomps))
    return kJP2ErrorInvalidComponentIndex;
  switch (key) {
    case kJP2PropWidth: *value = image.x1 - image.x0; return 0;
    case kJP2PropHeight: *value = image.y1 - image.y0; return 0;
    case kJP2PropComponents: *value = image.numcomps; return 0;
    case kJP2PropBitsPerSample: *value = image.comps[component].prec; return 0;
    case kJP2PropSignedSamples: *value = image.comps[component].sgnd; return 0;
    case kJP2PropFileFormat: *value = d->FileFormat ? 1 : 0; return 0;
    case kJP2PropColourSpace: *value = IsGreyColourSpace(image) ? kJP2ColourSpaceGrey : kJP2ColourSpaceColour; return 0;
    case kJP2PropReduction: *value = d->Reduction; return 0;
    case kJP2PropResolutionLevels: *value = d->Levels; return 0;
    // Example: a grid from 0 to 101 with reduction 1 is (101 + 1) >> 1 - 0 = 51 wide.
    case kJP2PropDecodedWidth:
      *value = static_cast<JP2_Property_Value>(ReducedCoordinate(d->X1, d->Reduction) - ReducedCoordinate(d->X0, d->Reduction));
      return 0;
    case kJP2PropDecodedHeight:
      *value = static_cast<JP2_Property_Value>(ReducedCoordinate(d->Y1, d->Reduction) - ReducedCoordinate(d->Y0, d->Reduction));
      return 0;
    default: break;
  }
  // Any other key is looked up in Properties. Keys listed there by default or set earlier are
  // answered; all others are refused.
  const auto found = d->Properties.find(key);
  if (found == d->Properties.end()) return kJP2ErrorInvalidPropertyKey;
  *value = found->second;
  return 0;
}

JP2_Error JP2_Decompress_SetProp(JP2_Decomp_Handle d, short key, JP2_Property_Value value) {
  if (!d) return kJP2ErrorInvalidHandle;
  switch (key) {
    case kJP2PropWidth: case kJP2PropHeight: case kJP2PropComponents: case kJP2PropBitsPerSample:
    case kJP2PropSignedSamples: case kJP2PropColourSpace: case kJP2PropResolutionLevels:
    case kJP2PropDecodedWidth: case kJP2PropDecodedHeight:
      return kJP2ErrorReadOnlyProperty;
    case kJP2PropReduction:
      // The reduction must leave at least one level: with 6 levels, 0 to 5 are accepted. It has to
      // be set before Decompress_Image to take effect on the decode.
      if (value < 0 || static_cast<std::uint64_t>(value) >= d->Levels) return kJP2ErrorInvalidResolutionLevel;
      if (!opj_set_decoded_resolution_factor(d->Codec, static_cast<OPJ_UINT32>(value)))
        return kJP2ErrorInvalidResolutionLevel;
      d->Reduction = static_cast<std::uint32_t>(value);
      return 0;
    // The callback and its parameter travel through the property value and are cast back to
    // pointers.
    case kJP2PropOutputCallback: d->Output = reinterpret_cast<JP2_Output_Func>(value); return 0;
    case kJP2PropOutputParam: d->OutputParam = reinterpret_cast<void*>(value); return 0;
    // Any key not listed above is stored, so GetProp returns it afterwards.
    default: d->Properties[key] = value; return 0;
  }
}

JP2_Error JP2_Decompress_Image(JP2_Decomp_Handle d) {
  if (!d) return kJP2ErrorInvalidHandle;
  if (!d->Output) return kJP2ErrorInvalidPointer;
  opj_image_t& image = *d->Image;
  // These colour spaces are refused rather than converted, before any tile is decoded.
  if (image.color_space == OPJ_CLRSPC_SYCC || image.color_space == OPJ_CLRSPC_EYCC ||
      image.color_space == OPJ_CLRSPC_CMYK)
    return kJP2ErrorNotYetSupported;
  // Decodes the whole picture at the chosen reduction in one call. A cancelled decode fails here
  // because the read callback refuses further bytes.
  if (!opj_decode(d->Codec, d->Stream, &image) || !opj_end_decompress(d->Codec, d->Stream))
    return kJP2ErrorInvalidStream;
  const bool grey = IsGreyColourSpace(image);
  // Grey output uses the first component only and colour the first three; any further component is
  // not output.
  const OPJ_UINT32 used = grey ? 1 : 3;
  if (image.numcomps < used) return kJP2ErrorInvalidNumberOfComponents;
  for (OPJ_UINT32 c = 0; c < used; ++c)
    if (!image.comps[c].data || image.comps[c].w == 0 || image.comps[c].h == 0) return kJP2ErrorInvalidStream;

  // The grid handed out, and each component's origin on it: with levels left out, coordinates are
  // those of the full grid over 2^Reduction, rounded up. Taken from the header's grid, whatever the
  // decoder wrote back into the image.
  const std::uint32_t r = d->Reduction;
  const std::uint64_t gridX0 = ReducedCoordinate(d->X0, r), gridY0 = ReducedCoordinate(d->Y0, r);
  const auto width = static_cast<std::uint32_t>(ReducedCoordinate(d->X1, r) - gridX0);
  const auto height = static_cast<std::uint32_t>(ReducedCoordinate(d->Y1, r) - gridY0);
  std::vector<std::uint8_t> row;
  // The row buffer is the only allocation here. Its failure becomes kJP2ErrorFailureMalloc instead
  // of escaping as an exception.
  try {
    row.resize(width);
  } catch (const std::bad_alloc&) {
    return kJP2ErrorFailureMalloc;
  }
  for (std::uint32_t y = 0; y < height; ++y) {
    // Rows go out component by component: for each y, components 0, 1, 2 in turn, each through the
    // same buffer.
    for (OPJ_UINT32 c = 0; c < used; ++c) {
      // Subsampled components are widened by repeating their samples.
      const opj_image_comp_t& comp = image.comps[c];
      // The component's origin is the grid origin divided by its subsampling, rounded up, and then
      // reduced.
      const std::uint64_t compX0 = ReducedCoordinate((d->X0 + comp.dx - 1) / comp.dx, r);
      const std::uint64_t compY0 = ReducedCoordinate((d->Y0 + comp.dy - 1) / comp.dy, r);
      const std::uint64_t fromY = (gridY0 + y) / comp.dy;
      // Indexes are clamped to the component's stored samples, so rounding at the edges repeats
      // the last sample. With dx 2 and origin 0, x 5 reads sample 2.
      const std::uint64_t compY = std::min<std::uint64_t>(comp.h - 1, fromY > compY0 ? fromY - compY0 : 0);
      const OPJ_INT32* samples = comp.data + compY * comp.w;
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint64_t fromX = (gridX0 + x) / comp.dx;
        const std::uint64_t compX = std::min<std::uint64_t>(comp.w - 1, fromX > compX0 ? fromX - compX0 : 0);
        row[x] = ToByte(samples[compX], comp);
      }
      const std::int32_t result = d->Output(row.data(), static_cast<std::int16_t>(c), y, 0, width, d->OutputParam);
      // A nonzero result stops the decode: negative codes pass through, and positive ones become
      // kJP2ErrorFatal.
      if (result != 0) return result < 0 ? result : kJP2ErrorFatal;
    }
  }
  return 0;
}

JP2_Error JP2_Decompress_End(JP2_Decomp_Handle d) {
  if (!d) return kJP2ErrorInvalidHandle;
  // Deleting the decoder releases the OpenJPEG objects and the input bytes.
  delete d;
  return 0;
}

JP2_Error JP2_Compress_Start(JP2_Comp_Handle* handle, JP2_Malloc_Func allocate, void* allocateParam,
                             JP2_Free_Func release, void* releaseParam, short components) {
  if (!handle || !allocate || !release) return kJP2ErrorInvalidPointer;
  *handle = nullptr;
  // Only grey (1 component) or colour (3 components) pictures are written.
  if (components != 1 && components != 3) return kJP2ErrorInvalidNumberOfComponents;
  auto* e = new (std::nothrow) TJP2Encoder;
  if (!e) return kJP2ErrorFailureMalloc;
  e->Row.Allocate = allocate;
  e->Row.AllocateParam = allocateParam;
  e->Row.Release = release;
  e->Row.ReleaseParam = releaseParam;
  e->Components = components;
  *handle = e;
  return 0;
}

JP2_Error JP2_Compress_SetProp(JP2_Comp_Handle e, short key, JP2_Property_Value value, long, short component) {
  if (!e) return kJP2ErrorInvalidHandle;
  switch (key) {
    case kJP2PropWidth:
      // Sides must be 1 to kMaxPictureSide; 0 stays the unset mark that Compress_Image rejects.
      if (value <= 0 || value > kMaxPictureSide) return kJP2ErrorInvalidWidth;
      e->Width = static_cast<std::uint32_t>(value);
      return 0;
    case kJP2PropHeight:
      if (value <= 0 || value > kMaxPictureSide) return kJP2ErrorInvalidHeight;
      e->Height = static_cast<std::uint32_t>(value);
      return 0;
    case kJP2PropBitsPerSample:
      if (component < 0 || component >= e->Components) return kJP2ErrorInvalidComponentIndex;
      // Only unsigned 8-bit samples are written. Other depths and signed samples are refused, and
      // nothing is stored.
      return value == 8 ? 0 : kJP2ErrorInvalidBitsPerSample;
    case kJP2PropSignedSamples:
      if (component < 0 || component >= e->Components) return kJP2ErrorInvalidComponentIndex;
      return value == 0 ? 0 : kJP2ErrorNotYetSupported;
    case kJP2PropFileFormat: e->FileFormat = value != 0; return 0;
    case kJP2PropCompressionRatio:
      if (value < 0 || value > 1000) return kJP2ErrorInvalidPropertyValue;
      e->CompressionRatio = static_cast<std::int32_t>(value);
      return 0;
    case kJP2PropColourSpace:
      // Accepted only when it matches the component count given to Compress_Start; nothing is
      // stored.
      if ((value == kJP2ColourSpaceGrey && e->Components == 1) || (value == kJP2ColourSpaceColour && e->Components == 3))
        return 0;
      return kJP2ErrorInvalidColorspace;
    case kJP2PropInputCallback: e->Input = reinterpret_cast<JP2_Input_Func>(value); return 0;
    case kJP2PropInputParam: e->InputParam = reinterpret_cast<void*>(value); return 0;
    case kJP2PropWriteCallback: e->Write = reinterpret_cast<JP2_Write_Func>(value); return 0;
    case kJP2PropWriteParam: e->WriteParam = reinterpret_cast<void*>(value); return 0;
    default: e->Properties[key] = value; return 0;
  }
}

JP2_Error JP2_Compress_SetROI(JP2_Comp_Handle e, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  if (!e) return kJP2ErrorInvalidHandle;
  // Each call adds one region with its four values as given.
  e->Regions.push_back({a, b, c, d});
  return 0;
}

JP2_Error JP2_Compress_SetROI_Enhance(JP2_Comp_Handle e, std::int32_t factor) {
  if (!e) return kJP2ErrorInvalidHandle;
  e->EnhanceFactor = factor;
  return 0;
}

JP2_Error JP2_Compress_Image(JP2_Comp_Handle e) {
  if (!e) return kJP2ErrorInvalidHandle;
  if (e->Width == 0) return kJP2ErrorInvalidWidth;
  if (e->Height == 0) return kJP2ErrorInvalidHeight;
  if (!e->Input) return kJP2ErrorInputCallbackUndefined;
  if (!e->Write) return kJP2ErrorWriteCallbackUndefined;

  // Room for at most three components, the most Compress_Start allows.
  opj_image_cmptparm_t parameters[3];
  std::memset(parameters, 0, sizeof parameters);
  for (short c = 0; c < e->Components; ++c) {
    parameters[c].dx = parameters[c].dy = 1;
    parameters[c].w = e->Width;
    parameters[c].h = e->Height;
    parameters[c].prec = 8;
  }
  struct TResources {
    opj_image_t* Image = nullptr;
    opj_codec_t* Codec = nullptr;
    opj_stream_t* Stream = nullptr;
    ~TResources() {
      if (Stream) opj_stream_destroy(Stream);
      if (Codec) opj_destroy_codec(Codec);
      if (Image) opj_image_destroy(Image);
    }
  } r;
  r.Image = opj_image_create(static_cast<OPJ_UINT32>(e->Components), parameters,
                             e->Components == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
  // The row block holds one byte for each pixel of one component's row.
  if (!r.Image || !e->Row.Reserve(e->Width)) return kJP2ErrorFailureMalloc;
  r.Image->x1 = e->Width;
  r.Image->y1 = e->Height;
  // Rows are pulled top to bottom, with each row's components in turn. All of them are stored in
  // the image before encoding starts.
  for (std::uint32_t y = 0; y < e->Height; ++y)
    for (short c = 0; c < e->Components; ++c) {
      const std::int32_t result = e->Input(e->Row.Data, c, y, 0, e->Width, e->InputParam);
      // A nonzero result from the input callback stops the encode; negative codes are returned as
      // they are.
      if (result != 0) return result < 0 ? result : kJP2ErrorFatal;
      OPJ_INT32* samples = r.Image->comps[c].data + static_cast<std::size_t>(y) * e->Width;
      for (std::uint32_t x = 0; x < e->Width; ++x) samples[x] = e->Row.Data[x];
    }

  opj_cparameters_t settings;
  opj_set_default_encoder_parameters(&settings);
  settings.tcp_numlayers = 1;
  settings.cp_disto_alloc = 1;
  settings.tcp_rates[0] = static_cast<float>(e->CompressionRatio);  // 0: lossless
  // A ratio above 0 makes the encode lossy with the irreversible transform; 0 keeps the reversible
  // one.
  settings.irreversible = e->CompressionRatio > 0 ? 1 : 0;
  // Three components get the multi-component colour transform.
  settings.tcp_mct = e->Components == 3 ? 1 : 0;
  // No more wavelet levels than the smaller side allows.
  int resolutions = 1;
  while (resolutions < 6 && (std::min(e->Width, e->Height) >> resolutions) > 0) ++resolutions;
  // Example: a smaller side of 40 gives 6 (the cap), a side of 3 gives 2, and a side of 1 gives 1.
  settings.numresolution = resolutions;

  r.Codec = opj_create_compress(e->FileFormat ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  // An output stream that writes only through the callbacks set below.
  r.Stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
  if (!r.Codec || !r.Stream) return kJP2ErrorFailureMalloc;
  QuietCodec(r.Codec);
  opj_stream_set_user_data(r.Stream, e, nullptr);
  opj_stream_set_write_function(r.Stream, WriteToCallback);
  opj_stream_set_skip_function(r.Stream, SkipInOutput);
  opj_stream_set_seek_function(r.Stream, SeekInOutput);
  // Reset so that each encode writes from offset 0 and reports only its own write error.
  e->Position = 0;
  e->WriteError = 0;
  if (!opj_setup_encoder(r.Codec, &settings, r.Image)) return kJP2ErrorInvalidPropertyValue;
  // A failure after a refused write returns that write's error; any other failure gives
  // kJP2ErrorFatal.
  if (!opj_start_compress(r.Codec, r.Image, r.Stream) || !opj_encode(r.Codec, r.Stream) ||
      !opj_end_compress(r.Codec, r.Stream))
    return e->WriteError ? e->WriteError : kJP2ErrorFatal;
  return 0;
}

JP2_Error JP2_Compress_End(JP2_Comp_Handle e) {
  if (!e) return kJP2ErrorInvalidHandle;
  // Deleting the encoder frees its row block through the caller's release routine.
  delete e;
  return 0;
}

}  // namespace ost
