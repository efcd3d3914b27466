/*
 * Starts and ends the product module. Start brings up the application information, installs the
 * product-names source and fills the named folders. It then keeps the directory manager, and
 * Finish undoes these steps in reverse order.
 */
#include "desktop/RegisterTessalyInterfaces.h"

#include "desktop/ApplicationInfoImp.h"
#include "framework/ApplicationInfoInt.h"
#include "framework/ServiceLookup.h"
#include "framework/SystemTools.h"
#include "platform/DynamicLibrary.h"
#include "platform/GlobalReference.h"
#include "platform/desktop/ProductNames.h"

namespace ost {

namespace {

TGlobalReference<IDirManager>& NamedDirManager() {
  static TGlobalReference<IDirManager> manager;
  return manager;
}

void SetNamedFolders(IDirManager& dirs) {
  Ref<IApplicationInfo> info = GetApplicationInfo();
  const HMODULE program = HInstance();
  dirs.SetDir("HomeDir", GetProgramFolder(), program);
  // HomeDir is read back as stored, so DataDir is built on the stored folder's form.
  const std::string home = dirs.GetDir("HomeDir", program);
  dirs.SetDir("DataDir", home + "Data", program);
  dirs.SetDir("APP_BITMAPFX", home + "Presets/" + info->GetInternalName() + "/BitmapFX", program);
  dirs.SetDir("USER_BITMAPFX", GetAppDataDir() + info->GetDataSubFolder() + "BitmapFX", 0);
  dirs.SetDir("GLOBAL_BITMAPFX", GetCommonFilesDir() + "Norvik/BitmapFX/1.x/", program);
}

// The desktop session's services ask the product information for the names on every use.
TProductNames CurrentProductNames() {
  TProductNames names;
  // Without application information, every name stays empty.
  if (Ref<IApplicationInfo> info = FindApplicationInfo()) {
    names.CompanyName = info->GetCompanyName();
    names.ProductName = info->GetProductName();
    names.InternalName = info->GetInternalName();
    names.DataSubFolder = info->GetDataSubFolder();
    // The current name comes first; the loop adds only the other-language names, so none is listed
    // twice.
    names.ProductNamesOfLanguages = {names.ProductName};
    // This product's names in its other languages.
    if (names.InternalName == kInternalProductName)
      for (const char* product : {kProductNameGerman, kProductNameIntl})
        if (product != names.ProductName) names.ProductNamesOfLanguages.push_back(product);
  }
  return names;
}

}  // namespace

void StartProductModule() {
  // The application information starts first, because the names source and SetNamedFolders read
  // it.
  InitApplicationInfoModule();
  SetProductNamesSource(&CurrentProductNames);
  Ref<IDirManager> dirs = GetService<IDirManager>();
  SetNamedFolders(*dirs);
  NamedDirManager().Set(dirs);
}

void FinishProductModule() {
  NamedDirManager().Set(nullptr);
  SetProductNamesSource(nullptr);
  FinalizeApplicationInfoModule();
}

Ref<IDirManager> GetTessalyDirManager() { return NamedDirManager().Get(); }

}  // namespace ost
