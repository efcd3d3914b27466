// The imaging layer's start-up module: 32-bit bitmaps (IBitmap32) on demand, the bitmap transformer
// (IBitmap32Transformer) and the bitmap cache (IBitmap32Cache), and the picture decoder that the
// file-access layer's picture loaders decode with (SetGraphicDecoder, persistence/FileAccessTools.h),
// taken away again when the module ends.
//
// Started only through StartModule (framework/StartupModules.h).
//
// Threads: main thread, at the start and the end of a process or a test.
#pragma once

#include "persistence/metadata/MetaDataModule.h"

namespace ost {

void StartImagingModule();
void FinishImagingModule();

inline constexpr const TStartupModule* kImagingNeeds[] = {&kPersistenceModule, &kMetaDataModule};
inline constexpr TStartupModule kImagingModule{"Imaging", kImagingNeeds, &StartImagingModule, &FinishImagingModule};

}  // namespace ost
