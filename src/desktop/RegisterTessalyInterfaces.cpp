#include "desktop/RegisterTessalyInterfaces.h"

#include "desktop/ApplicationInfoInt.h"
#include "editing/ImageListImp.h"
#include "editing/TemporaryClipboardImp.h"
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
#include "slideshow/SoundSystem.h"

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

void RegisterDocumentServices() {
  RegisterStreamServices();
  // The folders of the effect presets that documents and pages name.
  Ref<IDirManager> dirs = RegisterDirManagerService();
  KeptDirManager().Set(dirs);
  // Object kinds show their glyphs from the image list; the layout designer draws its grips and
  // icons from it and keeps the rotation dialog's values in the temporary clipboard.
  RegisterImageListService();
  RegisterTemporaryClipboardService();
  // Texts expand their variables; pictures load through file access into bitmaps.
  Singleton<IVariableList>(Make<TVariableList>());
  RegisterFileAccess(Make<TFileAccess>());
  Creator<IBitmap32>(Make<TIBitmap32Creator>());
  Singleton<IBitmap32Transformer>(Make<TBitmap32Transformer>());
  Singleton<IBitmap32Cache>(Make<TBitmap32Cache>());
  // Sound objects and playlists prepared without a player open their files with it.
  RegisterSoundSystemService();
  SetNamedFolders(*dirs);
}

void RegisterProgramServices() {
  Singleton<ITempDir>(Make<TTempDir>());
  Singleton<ITimerManager>(Make<TTimerManager>());
  Creator<IErrorCounter>(Make<TIErrorCounterCreator>());
  Creator<IProgress>(Make<TIProgressCreator>());
  Creator<INotifyHint>(Make<TIBalloonHintCreator>());
}

void RegisterTessalyInterfaces(TServiceSet from, TServiceSet to) {
  const auto in = [from, to](TServiceSet set) { return from <= set && set <= to; };
  if (in(TServiceSet::Documents)) RegisterDocumentServices();
  // The page set adds no service of its own: what pages draw with, documents draw with too.
  if (in(TServiceSet::Program)) RegisterProgramServices();
}

void UnregisterTessalyInterfaces(TServiceSet from, TServiceSet to) {
  const auto in = [from, to](TServiceSet set) { return from <= set && set <= to; };
  if (!in(TServiceSet::Documents)) return;
  KeptDirManager().Set(nullptr);
  // The file access service keeps packages open; it goes before the program's static objects.
  if (InterfaceFactoryAssigned()) RegisterFileAccess(nullptr);
}

Ref<IDirManager> GetTessalyDirManager() { return KeptDirManager().Get(); }

}  // namespace ost
