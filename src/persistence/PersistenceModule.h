// The persistence layer's start-up modules. The persistence module registers what every stored
// document is read and written with: memory and resource streams (IMemoryStream, IResourceStream) and
// the chunked stream (IZirpStream) on demand, and the file-access service (IFileAccess: packages and
// plain files; it keeps packages open, so it goes when the module ends); the video kinds of the
// picture-format list (TVideoImage); and the media types' file filter, built by the
// after-initialization queue.
//
// The session module adds what a program that keeps settings needs: the program property list, the
// temporary-folder service (ITempDir) with its settings object listed there, and the registry of
// external plug-ins with its settings object (plug-in kinds of the layers above join it while it
// exists). It ends them in reverse order; the external plug-ins are unloaded there, after the modules
// above have let go of what their code made.
//
// Started only through StartModule (framework/StartupModules.h).
//
// Threads: main thread, at the start and the end of a process or a test.
#pragma once

#include "framework/FrameworkModule.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/TempDirInt.h"
#include "persistence/FileAccessInt.h"
#include "persistence/StreamInt.h"
#include "persistence/ZirpStreamInt.h"

namespace ost {

void StartPersistenceModule();
void FinishPersistenceModule();
void StartPersistenceSessionModule();
void FinishPersistenceSessionModule();

inline constexpr TServiceId kPersistenceProvides[] = {ServiceOf<IMemoryStream>(), ServiceOf<IResourceStream>(),
                                                      ServiceOf<IZirpStream>(), ServiceOf<IFileAccess>()};
inline constexpr const THookId* kPersistenceUsesHooks[] = {&kInterfaceFactoryHook};
inline constexpr const TStartupModule* kPersistenceNeeds[] = {&kFrameworkModule};
inline constexpr TStartupModule kPersistenceModule{.Name = "Persistence",
                                                   .Needs = kPersistenceNeeds,
                                                   .Start = &StartPersistenceModule,
                                                   .Finish = &FinishPersistenceModule,
                                                   .StartName = "StartPersistenceModule",
                                                   .Provides = kPersistenceProvides,
                                                   .UsesHooks = kPersistenceUsesHooks};

inline constexpr TServiceId kPersistenceSessionProvides[] = {ServiceOf<ITempDir>()};
inline constexpr const THookId* kPersistenceSessionUsesHooks[] = {&kInterfaceFactoryHook};
inline constexpr const TStartupModule* kPersistenceSessionNeeds[] = {&kPersistenceModule, &kFrameworkSessionModule};
inline constexpr TStartupModule kPersistenceSessionModule{.Name = "PersistenceSession",
                                                          .Needs = kPersistenceSessionNeeds,
                                                          .Start = &StartPersistenceSessionModule,
                                                          .Finish = &FinishPersistenceSessionModule,
                                                          .StartName = "StartPersistenceSessionModule",
                                                          .Provides = kPersistenceSessionProvides,
                                                          .UsesHooks = kPersistenceSessionUsesHooks};

}  // namespace ost
