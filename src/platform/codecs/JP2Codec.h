// The JPEG 2000 codec calls the JPEG 2000 picture class is written against: open a decoder or encoder
// with memory routines and callbacks, get and set numbered properties, run it, close it. Every call
// answers 0 or a negative error code (kJP2Error...). Behind the calls works OpenJPEG; the property
// numbers and callbacks are those the picture class uses.
//
// Decoding: JP2_Decompress_Start reads the whole stream through the read callback and parses the
// header (a JP2 file or a raw codestream); properties 1 to 5 and 20 then describe the picture;
// JP2_Decompress_Image decodes and hands every row of every component, as 8-bit samples, to the output
// callback (property 50, its parameter 51). Before it, property 30 may ask for a reduced resolution:
// R of the wavelet levels are left out, so the picture comes out at about 1/2^R of its size in each
// direction (ceil of its grid over 2^R), decoded from the smaller levels alone at a fraction of the
// work and memory. Property 31 says how many levels the codestream offers (R stays below it), 32 and
// 33 the size the decode will hand out.
//
// Encoding: JP2_Compress_Start with the component count (1 grey, 3 colour), then the size (1, 2), the
// file form (9: 1 a JP2 file, 0 a raw codestream) and the compression ratio (12: 0 lossless), the input
// callback (40, parameter 41) that fills each row of each component, and the write callback (42,
// parameter 43) that receives the encoded bytes with their offset in the file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ost {

using JP2_Error = std::int32_t;
using JP2_Property_Value = std::intptr_t;  // wide enough for the callback and parameter properties
struct TJP2Decoder;
struct TJP2Encoder;
using JP2_Decomp_Handle = TJP2Decoder*;
using JP2_Comp_Handle = TJP2Encoder*;

// A block of Size bytes, or nullptr; its release answers 0, or -1 when it fails.
using JP2_Malloc_Func = void* (*)(std::size_t size, void* param);
using JP2_Free_Func = std::int32_t (*)(void* block, void* param);
// Copies up to Count bytes from position Start of the stream into Buffer; answers how many it copied.
using JP2_Read_Func = std::uint64_t (*)(std::uint8_t* buffer, std::uint64_t start, std::uint64_t count, void* param);
// Count 8-bit samples of Component at Row, from Column on; answers 0 or an error code.
using JP2_Output_Func = std::int32_t (*)(const std::uint8_t* data, std::int16_t component, std::uint32_t row,
                                         std::uint32_t column, std::uint32_t count, void* param);
using JP2_Input_Func = std::int32_t (*)(std::uint8_t* destination, std::int16_t component, std::uint32_t row,
                                        std::uint32_t column, std::uint32_t count, void* param);
// Count encoded bytes for Offset of the file; answers 0 or an error code.
using JP2_Write_Func = std::int32_t (*)(const std::uint8_t* buffer, std::uint64_t offset, std::uint64_t count,
                                        void* param);

inline constexpr JP2_Error kJP2ErrorFailureMalloc = -1;
inline constexpr JP2_Error kJP2ErrorFailureRead = -2;
inline constexpr JP2_Error kJP2ErrorFailureWrite = -3;
inline constexpr JP2_Error kJP2ErrorInvalidHandle = -4;
inline constexpr JP2_Error kJP2ErrorInvalidPointer = -5;
inline constexpr JP2_Error kJP2ErrorInvalidNumberOfComponents = -6;
inline constexpr JP2_Error kJP2ErrorInvalidComponentIndex = -7;
inline constexpr JP2_Error kJP2ErrorInvalidPropertyValue = -8;
inline constexpr JP2_Error kJP2ErrorInvalidPropertyKey = -9;
inline constexpr JP2_Error kJP2ErrorInvalidWidth = -10;
inline constexpr JP2_Error kJP2ErrorInvalidHeight = -11;
inline constexpr JP2_Error kJP2ErrorInvalidBitsPerSample = -12;
inline constexpr JP2_Error kJP2ErrorInvalidColorspace = -14;
inline constexpr JP2_Error kJP2ErrorInvalidResolutionLevel = -17;
inline constexpr JP2_Error kJP2ErrorInvalidStream = -19;
inline constexpr JP2_Error kJP2ErrorReadOnlyProperty = -22;
inline constexpr JP2_Error kJP2ErrorInputCallbackUndefined = -28;
inline constexpr JP2_Error kJP2ErrorWriteCallbackUndefined = -29;
inline constexpr JP2_Error kJP2ErrorReadCallbackUndefined = -30;
inline constexpr JP2_Error kJP2ErrorNotYetSupported = -35;
inline constexpr JP2_Error kJP2ErrorFatal = -100;

// Property keys this codec gives meaning to; the others the picture class passes are kept and
// answered unchanged.
enum : short {
  kJP2PropWidth = 1,
  kJP2PropHeight = 2,
  kJP2PropComponents = 3,
  kJP2PropBitsPerSample = 4,
  kJP2PropSignedSamples = 5,
  kJP2PropFileFormat = 9,        // 1 JP2 file, 0 raw codestream
  kJP2PropCompressionRatio = 12, // 0 lossless
  kJP2PropColourSpace = 20,      // 10 grey, 20 colour (sRGB)
  kJP2PropReduction = 30,        // decoding: wavelet levels left out, 0 (the full size) at the start
  kJP2PropResolutionLevels = 31, // decoding, read only: the levels the codestream offers (at least 1)
  kJP2PropDecodedWidth = 32,     // decoding, read only: the size handed out with the reduction
  kJP2PropDecodedHeight = 33,
  kJP2PropInputCallback = 40,
  kJP2PropInputParam = 41,
  kJP2PropWriteCallback = 42,
  kJP2PropWriteParam = 43,
  kJP2PropOutputCallback = 50,
  kJP2PropOutputParam = 51,
};
inline constexpr std::int32_t kJP2ColourSpaceGrey = 10;
inline constexpr std::int32_t kJP2ColourSpaceColour = 20;

JP2_Error JP2_Decompress_Start(JP2_Decomp_Handle* handle, JP2_Malloc_Func allocate, void* allocateParam,
                               JP2_Free_Func release, void* releaseParam, JP2_Read_Func read, void* readParam);
JP2_Error JP2_Decompress_GetProp(JP2_Decomp_Handle handle, short key, JP2_Property_Value* value, long tile,
                                 short component);
JP2_Error JP2_Decompress_SetProp(JP2_Decomp_Handle handle, short key, JP2_Property_Value value);
JP2_Error JP2_Decompress_Image(JP2_Decomp_Handle handle);
JP2_Error JP2_Decompress_End(JP2_Decomp_Handle handle);

JP2_Error JP2_Compress_Start(JP2_Comp_Handle* handle, JP2_Malloc_Func allocate, void* allocateParam,
                             JP2_Free_Func release, void* releaseParam, short components);
JP2_Error JP2_Compress_SetProp(JP2_Comp_Handle handle, short key, JP2_Property_Value value, long tile, short component);
// Regions of interest are accepted and kept; OpenJPEG has no rectangular regions, so they do not
// change the encoded picture.
JP2_Error JP2_Compress_SetROI(JP2_Comp_Handle handle, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
JP2_Error JP2_Compress_SetROI_Enhance(JP2_Comp_Handle handle, std::int32_t factor);
JP2_Error JP2_Compress_Image(JP2_Comp_Handle handle);
JP2_Error JP2_Compress_End(JP2_Comp_Handle handle);

}  // namespace ost
