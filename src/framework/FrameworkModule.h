// The framework's start-up modules. The framework module makes the interface factories and the
// after-initialization queue of the process and registers what every process of ours asks the
// framework for: the object plug-in registry (IObjectPlugins), change notifiers (IChangeNotifier) and
// GUID lists (IGUIDList) on demand, the named folders (IDirManager, kept until the module ends: the
// product's start-up names the folders) and the list of text variables (IVariableList). Its end runs
// the un-registration hooks still queued, frees both queues and releases the factories, after every
// module above it has ended.
//
// The session module adds the services of a program that keeps running: the timer manager
// (ITimerManager, its thread made on the first timer item), and on demand error counters
// (IErrorCounter), progress reports (IProgress) and notification hints (INotifyHint, shown through
// the balloon backend the program's toolkit registers, and timed by the timer manager).
//
// Started only through StartModule (framework/StartupModules.h), never by calling the routines below.
//
// Threads: main thread, at the start and the end of a process or a test.
#pragma once

#include "framework/BalloonInt.h"
#include "framework/ChangeNotifier.h"
#include "framework/DirManagerInt.h"
#include "framework/ErrorCounterInt.h"
#include "framework/GUIDListInt.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/NotifyHintInt.h"
#include "framework/Plugins.h"
#include "framework/ProgressInt.h"
#include "framework/StartupModules.h"
#include "framework/TaskDescriptorInt.h"
#include "framework/TimerManagerInt.h"
#include "framework/VariableInt.h"

namespace ost {

void StartFrameworkModule();
void FinishFrameworkModule();
void StartFrameworkSessionModule();

inline constexpr TServiceId kFrameworkProvides[] = {ServiceOf<IObjectPlugins>(), ServiceOf<IChangeNotifier>(),
                                                    ServiceOf<IGUIDList>(), ServiceOf<IDirManager>(),
                                                    ServiceOf<IVariableList>()};
inline constexpr const THookId* kFrameworkSets[] = {&kInterfaceFactoryHook, &kPluginFactoryHook};
// The editor's selection service: tasks ask for it where it may be absent (an editor program registers
// it; this program's sets do not).
inline constexpr TServiceId kFrameworkOptional[] = {{kSelectionServiceGUID, "SelectionService"}};
inline constexpr TStartupModule kFrameworkModule{.Name = "Framework",
                                                 .Start = &StartFrameworkModule,
                                                 .Finish = &FinishFrameworkModule,
                                                 .StartName = "StartFrameworkModule",
                                                 .Provides = kFrameworkProvides,
                                                 .Optional = kFrameworkOptional,
                                                 .Sets = kFrameworkSets};

inline constexpr TServiceId kFrameworkSessionProvides[] = {ServiceOf<ITimerManager>(), ServiceOf<IErrorCounter>(),
                                                           ServiceOf<IProgress>(), ServiceOf<INotifyHint>()};
inline constexpr const THookId* kFrameworkSessionUsesHooks[] = {&kInterfaceFactoryHook};
// The hints show in balloons of the windowing toolkit, which the program's main registers beside its
// set (the tools' windows their own); without them a hint's Show raises "not created".
inline constexpr TServiceId kFrameworkSessionOptional[] = {ServiceOf<IBalloonBackend>()};
inline constexpr const TStartupModule* kFrameworkSessionNeeds[] = {&kFrameworkModule};
inline constexpr TStartupModule kFrameworkSessionModule{.Name = "FrameworkSession",
                                                        .Needs = kFrameworkSessionNeeds,
                                                        .Start = &StartFrameworkSessionModule,
                                                        .StartName = "StartFrameworkSessionModule",
                                                        .Provides = kFrameworkSessionProvides,
                                                        .Optional = kFrameworkSessionOptional,
                                                        .UsesHooks = kFrameworkSessionUsesHooks};

// The folder manager the framework module registered; nil while it is not started.
Ref<IDirManager> GetRegisteredDirManager();

}  // namespace ost
