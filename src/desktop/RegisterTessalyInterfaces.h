// The desktop program's choice of implementation behind each service interface of the framework,
// and the values of the named folders. All implementations belong to the layers below; this module
// only registers them, for the program's module, in one fixed order:
//
//   IDirManager, ITempDir, IBaseImageList, ITimerManager, IVariableList, IFileAccess   singletons
//   IMemoryStream, IResourceStream, IZirpStream, IChangeNotifier, IGUIDList,
//   IErrorCounter, IProgress, IBitmap32                                               creators
//   IBitmap32Transformer, IBitmap32Cache                                              singletons
//   INotifyHint                                                                       creator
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

// Registers the services and sets the folders. The interface factories and the product information
// (IApplicationInfo) must exist.
void RegisterTessalyInterfaces();
// Lets go of the directory manager the module keeps.
void UnregisterTessalyInterfaces();
// The directory manager registered by RegisterTessalyInterfaces; nil outside its life.
Ref<IDirManager> GetTessalyDirManager();

}  // namespace ost
