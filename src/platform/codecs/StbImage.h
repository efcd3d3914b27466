// The one translation unit that compiles Debian's stb_image reader, limited to the formats read here
// and to our largest picture side (StbImage.cpp; compiled without our warnings, it is not our code).
#pragma once

#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_ONLY_TGA
#define STBI_ONLY_PSD
#define STBI_MAX_DIMENSIONS 32767
#include <stb/stb_image.h>
