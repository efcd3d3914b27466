// The editing layer's start-up module: the image list (IBaseImageList: object glyphs, the layout
// designer's grips and icons) and the temporary clipboard (ITemporaryClipboard: the rotation dialog's
// values while the process runs). At its end the image list is emptied first: its images may come
// from a plug-in's code, which the persistence session unloads after this module has ended.
//
// Started only through StartModule (framework/StartupModules.h).
//
// Threads: main thread, at the start and the end of a process or a test.
#pragma once

#include "editing/ImageListInt.h"
#include "framework/ApplicationInfoInt.h"
#include "editing/TemporaryClipboardInt.h"
#include "imaging/effects/EffectsModule.h"

namespace ost {

void StartEditingModule();
void FinishEditingModule();

inline constexpr TServiceId kEditingProvides[] = {ServiceOf<IBaseImageList>(), ServiceOf<ITemporaryClipboard>()};
// The program's names are asked for where they may be absent: without them windows keep no placement.
inline constexpr TServiceId kEditingOptional[] = {ServiceOf<IApplicationInfo>()};
inline constexpr const TStartupModule* kEditingNeeds[] = {&kEffectsModule};
inline constexpr TStartupModule kEditingModule{.Name = "Editing",
                                               .Needs = kEditingNeeds,
                                               .Start = &StartEditingModule,
                                               .Finish = &FinishEditingModule,
                                               .StartName = "StartEditingModule",
                                               .Provides = kEditingProvides,
                                               .Optional = kEditingOptional};

}  // namespace ost
