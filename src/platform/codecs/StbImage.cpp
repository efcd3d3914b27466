/*
 * Compiles the stb_image reader here and wraps four of its static functions in ost::stb for
 * StbCodec.cpp.
 */
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include "platform/codecs/StbImage.h"

// Keeps the static functions of the reader reachable from StbCodec.cpp.
namespace ost::stb {
unsigned char* LoadFromMemory(const unsigned char* data, int size, int* width, int* height) {
  int channels = 0;
  // The last argument asks for four channels, RGBA, whatever the file stores; the file's own
  // channel count is discarded.
  return stbi_load_from_memory(data, size, width, height, &channels, 4);
}
int InfoFromMemory(const unsigned char* data, int size, int* width, int* height) {
  int channels = 0;
  return stbi_info_from_memory(data, size, width, height, &channels);
}
const char* FailureReason() { return stbi_failure_reason(); }
void Free(void* pixels) { stbi_image_free(pixels); }
}  // namespace ost::stb
