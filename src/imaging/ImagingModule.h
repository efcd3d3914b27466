// The imaging layer's start-up module: 32-bit bitmaps (IBitmap32) on demand, the bitmap transformer
// (IBitmap32Transformer) and the bitmap cache (IBitmap32Cache), and the picture decoder that the
// file-access layer's picture loaders decode with (SetGraphicDecoder, persistence/FileAccessTools.h),
// taken away again when the module ends.
//
// Started only through StartModule (framework/StartupModules.h).
//
// Threads: main thread, at the start and the end of a process or a test.
#pragma once

#include "framework/InterfaceFactoryInt.h"
#include "imaging/Bitmap32CacheInt.h"
#include "imaging/Bitmap32Int.h"
#include "persistence/FileAccessTools.h"
#include "persistence/metadata/MetaDataModule.h"

namespace ost {

void StartImagingModule();
void FinishImagingModule();

inline constexpr TServiceId kImagingProvides[] = {ServiceOf<IBitmap32>(), ServiceOf<IBitmap32Transformer>(),
                                                  ServiceOf<IBitmap32Cache>()};
inline constexpr const THookId* kImagingSets[] = {&kGraphicDecoderHook};
inline constexpr const THookId* kImagingUsesHooks[] = {&kInterfaceFactoryHook};
inline constexpr const TStartupModule* kImagingNeeds[] = {&kPersistenceModule, &kMetaDataModule};
inline constexpr TStartupModule kImagingModule{.Name = "Imaging",
                                               .Needs = kImagingNeeds,
                                               .Start = &StartImagingModule,
                                               .Finish = &FinishImagingModule,
                                               .StartName = "StartImagingModule",
                                               .Provides = kImagingProvides,
                                               .Sets = kImagingSets,
                                               .UsesHooks = kImagingUsesHooks};

}  // namespace ost
