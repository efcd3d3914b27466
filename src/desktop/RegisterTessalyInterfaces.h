// The desktop program's choice of implementation behind each service interface of the framework,
// and the values of the named folders. All implementations belong to the layers below; this module
// only registers them, for the program's module, in one fixed order (the set each belongs to in
// brackets, see TServiceSet):
//
//   IDirManager, ITempDir, IBaseImageList, ITimerManager [P]; IVariableList, IFileAccess [G]  singletons
//   IMemoryStream, IResourceStream, IZirpStream, IChangeNotifier, IGUIDList [D],
//   IErrorCounter, IProgress [P], IBitmap32 [G]                                            creators
//   IBitmap32Transformer, IBitmap32Cache [G]                                               singletons
//   INotifyHint [P]                                                                        creator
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

// The services a process needs, by what it does: read and write documents (D), lay out and draw
// pages too (G), or run as the desktop program (P: the folders, temporary files, images, timers,
// error counting, progress and hints, and the named folders).
enum class TServiceSet { Documents, Pages, Program };

// Registers the services of the sets From to To, in the fixed order, and, with Program, sets the
// folders. The interface factories must exist, and the product information (IApplicationInfo) for
// Program. The program registers all of them at once; the tools, fuzz targets and benchmarks one
// set after the other as they start more.
void RegisterTessalyInterfaces(TServiceSet from = TServiceSet::Documents, TServiceSet to = TServiceSet::Program);
// Lets go of what the sets From to To keep outside the factory (the directory manager, the file
// access service).
void UnregisterTessalyInterfaces(TServiceSet from = TServiceSet::Documents, TServiceSet to = TServiceSet::Program);
// The directory manager registered by RegisterTessalyInterfaces; nil outside its life.
Ref<IDirManager> GetTessalyDirManager();

}  // namespace ost
