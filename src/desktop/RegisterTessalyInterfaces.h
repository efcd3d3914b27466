// The desktop program's product module: the product information (IApplicationInfo, with the
// documents' writer information it gives), the names the desktop session's services take from it
// (platform/desktop/ProductNames.h), and the values of the named folders in the directory manager
// the framework module registered. The services themselves are registered by the start-up modules of
// the layers that implement them (framework/FrameworkModule.h ... slideshow/SlideShowModule.h); the
// program's sets start those before this one's users (desktop/ProgramModules.h):
//
//   framework            IObjectPlugins, IChangeNotifier, IGUIDList, IDirManager, IVariableList
//   framework session    ITimerManager, IErrorCounter, IProgress, INotifyHint
//   persistence          IMemoryStream, IResourceStream, IZirpStream, IFileAccess
//   persistence session  ITempDir, the program property list, external plug-ins
//   imaging              IBitmap32, IBitmap32Transformer, IBitmap32Cache
//   editing              IBaseImageList, ITemporaryClipboard
//   slideshow            ISoundSystem, ISoundTagReader
//
// Named folders (each stored with a trailing "/"):
//   "HomeDir"          the program's folder
//   "DataDir"          "HomeDir" + "Data"
//   "APP_BITMAPFX"     "HomeDir" + "Presets/" + internal product name + "/BitmapFX"
//   "USER_BITMAPFX"    the user's data folder + the product's data sub-folder + "BitmapFX"
//   "GLOBAL_BITMAPFX"  the shared files folder + "Norvik/BitmapFX/1.x/"
// Every folder but "USER_BITMAPFX" is stored for the program module, so a plug-in asking with its own
// module does not see it; "USER_BITMAPFX" is stored for every module.
//
// Started only through StartModule (framework/StartupModules.h), as part of a set of
// desktop/ProgramModules.h.
//
// Threads: main thread, during start-up and shut-down.
#pragma once

#include "framework/ApplicationInfoInt.h"
#include "framework/DirManagerInt.h"
#include "framework/FrameworkModule.h"
#include "platform/desktop/ProductNames.h"

namespace ost {

void StartProductModule();
void FinishProductModule();

inline constexpr TServiceId kProductProvides[] = {ServiceOf<IApplicationInfo>()};
inline constexpr TServiceId kProductUses[] = {ServiceOf<IDirManager>()};
inline constexpr const THookId* kProductSets[] = {&kProductNamesSourceHook};
inline constexpr const TStartupModule* kProductNeeds[] = {&kFrameworkModule};
inline constexpr TStartupModule kProductModule{.Name = "Product",
                                               .Needs = kProductNeeds,
                                               .Start = &StartProductModule,
                                               .Finish = &FinishProductModule,
                                               .StartName = "StartProductModule",
                                               .Provides = kProductProvides,
                                               .Uses = kProductUses,
                                               .Sets = kProductSets};

// The directory manager whose folders the product module named; nil outside its life.
Ref<IDirManager> GetTessalyDirManager();

}  // namespace ost
