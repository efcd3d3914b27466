#include "desktop/RegisterTessalyInterfaces.h"

#include "desktop/ApplicationInfoInt.h"
#include "editing/ImageListImp.h"
#include "framework/DirManagerImp.h"
#include "framework/ErrorCounterImp.h"
#include "framework/NotifyHintImp.h"
#include "framework/ProgressImp.h"
#include "framework/SystemTools.h"
#include "framework/TimerManagerImp.h"
#include "framework/VariableImp.h"
#include "imaging/Bitmap32CacheImp.h"
#include "imaging/Bitmap32Imp.h"
#include "persistence/FileAccessImp.h"
#include "persistence/FileAccessTools.h"
#include "persistence/StreamServices.h"
#include "persistence/TempDirImp.h"
#include "platform/DynamicLibrary.h"
#include "platform/GlobalReference.h"

namespace ost {

namespace {

TGlobalReference<IDirManager>& KeptDirManager() {
  static TGlobalReference<IDirManager> manager;
  return manager;
}

template <class I>
void Singleton(const Ref<IInterface>& instance) {
  GetInterfaceFactory()->RegisterSingleton(I::IID, instance, HInstance());
}

template <class I>
void Creator(const Ref<ICreator>& creator) {
  GetInterfaceFactory()->RegisterOnDemand(I::IID, creator, HInstance());
}

void SetNamedFolders(IDirManager& dirs) {
  Ref<IApplicationInfo> info = GetApplicationInfo();
  const HMODULE program = HInstance();
  dirs.SetDir("HomeDir", GetProgramFolder(), program);
  const std::string home = dirs.GetDir("HomeDir", program);
  dirs.SetDir("DataDir", home + "Data", program);
  dirs.SetDir("APP_BITMAPFX", home + "Presets/" + info->GetInternalName() + "/BitmapFX", program);
  dirs.SetDir("USER_BITMAPFX", GetAppDataDir() + info->GetDataSubFolder() + "BitmapFX", 0);
  dirs.SetDir("GLOBAL_BITMAPFX", GetCommonFilesDir() + "Norvik/BitmapFX/1.x/", program);
}

}  // namespace

void RegisterTessalyInterfaces(TServiceSet from, TServiceSet to) {
  const auto in = [from, to](TServiceSet set) { return from <= set && set <= to; };
  Ref<IDirManager> dirs;
  if (in(TServiceSet::Program)) {
    dirs = Make<TDirManager>();
    KeptDirManager().Set(dirs);
    Singleton<IDirManager>(dirs);
    Singleton<ITempDir>(Make<TTempDir>());
    RegisterImageListService();
    Singleton<ITimerManager>(Make<TTimerManager>());
  }
  if (in(TServiceSet::Pages)) {
    Singleton<IVariableList>(Make<TVariableList>());
    RegisterFileAccess(Make<TFileAccess>());
  }
  if (in(TServiceSet::Documents)) RegisterStreamServices();
  if (in(TServiceSet::Program)) {
    Creator<IErrorCounter>(Make<TIErrorCounterCreator>());
    Creator<IProgress>(Make<TIProgressCreator>());
  }
  if (in(TServiceSet::Pages)) {
    Creator<IBitmap32>(Make<TIBitmap32Creator>());
    Singleton<IBitmap32Transformer>(Make<TBitmap32Transformer>());
    Singleton<IBitmap32Cache>(Make<TBitmap32Cache>());
  }
  if (in(TServiceSet::Program)) {
    Creator<INotifyHint>(Make<TIBalloonHintCreator>());
    SetNamedFolders(*dirs);
  }
}

void UnregisterTessalyInterfaces(TServiceSet from, TServiceSet to) {
  const auto in = [from, to](TServiceSet set) { return from <= set && set <= to; };
  if (in(TServiceSet::Program)) KeptDirManager().Set(nullptr);
  // The file access service keeps packages open; it goes before the program's static objects.
  if (in(TServiceSet::Pages) && InterfaceFactoryAssigned()) RegisterFileAccess(nullptr);
}

Ref<IDirManager> GetTessalyDirManager() { return KeptDirManager().Get(); }

}  // namespace ost
