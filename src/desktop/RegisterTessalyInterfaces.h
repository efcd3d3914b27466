// The desktop program's choice of implementation behind each service interface of the framework,
// and the values of the named folders. All implementations belong to the layers below; this module
// only registers them, for the program's module, set by set (see TServiceSet), each in a fixed order:
//
//   D  IMemoryStream, IResourceStream, IZirpStream, IChangeNotifier, IGUIDList (creators),
//      IDirManager, IBaseImageList, ITemporaryClipboard, IVariableList, IFileAccess (singletons),
//      IBitmap32 (creator), IBitmap32Transformer, IBitmap32Cache (singletons), ISoundSystem (one,
//      made on the first request), then the named folders
//   G  nothing of its own: pages draw with what documents draw with
//   P  ITempDir, ITimerManager (singletons), IErrorCounter, IProgress, INotifyHint (creators)
//
// The product information (IApplicationInfo) and the object plug-in registry (IObjectPlugins) come
// before them, from the start-up module (desktop/ProgramModules.h), in every set.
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
// Threads: main thread, during start-up.
#pragma once

#include "framework/DirManagerInt.h"

namespace ost {

// The services a process needs, by what it does: read, write and draw documents, with their objects'
// glyphs, their layout designers, their sounds and the named folders (D), lay out and draw pages too
// (G), or run as the desktop program (P: temporary files, timers, error counting, progress and
// hints).
enum class TServiceSet { Documents, Pages, Program };

// Registers the services of the sets From to To, in the fixed order, and, with Documents, sets the
// folders. The interface factories and the product information (IApplicationInfo) must exist. The program registers all of them at once; the tools, fuzz targets and benchmarks one
// set after the other as they start more.
void RegisterTessalyInterfaces(TServiceSet from = TServiceSet::Documents, TServiceSet to = TServiceSet::Program);
// One set each, as RegisterTessalyInterfaces(Set, Set).
void RegisterDocumentServices();
void RegisterProgramServices();
// Lets go of what the sets From to To keep outside the factory (the directory manager, the file
// access service).
void UnregisterTessalyInterfaces(TServiceSet from = TServiceSet::Documents, TServiceSet to = TServiceSet::Program);
// The directory manager registered by RegisterTessalyInterfaces; nil outside its life.
Ref<IDirManager> GetTessalyDirManager();

}  // namespace ost
