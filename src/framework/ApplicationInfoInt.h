// The product information: the program's names, version, settings key and folders, asked for by
// every part that needs them instead of constants (the text variables of the product among them).
// The desktop shell registers one implementation as the interface factory's singleton at start-up;
// programs and tests without it find none.
//
// Paths answered here use "/"; the settings key keeps the settings store's backslashes. The product
// name and logo follow the current user-interface language, so callers must not keep them across a
// language switch.
//
// Threads: the answers are computed from constants and the localizer's current language, so any
// thread may ask.
#pragma once

#include <string>

#include "framework/InterfaceFactoryInt.h"

namespace ost {

class IApplicationInfo : public IInterface {
  OST_INTERFACE(IInterface, "{D7E87652-F30D-4826-895D-1FF884551839}")
  virtual std::string GetCompanyName() = 0;
  // The product name in the form of the current user-interface language.
  virtual std::string GetProductName() = 0;
  virtual std::string GetCopyright() = 0;
  // Scheme prefix + GetHomepageHost.
  virtual std::string GetHomepageURL() = 0;
  virtual std::string GetHomepageHost() = 0;
  virtual std::string GetMajorVersion() = 0;
  virtual std::string GetShortVersion() = 0;
  virtual std::string GetReleaseSuffix() = 0;
  virtual std::string GetVersion() = 0;
  // "\Software\" + company + "\" + internal name + "\" + major version + ".x\", used below the user's
  // and the machine's root of the settings store.
  virtual std::string GetRegistryKey() = 0;
  // Company + "/" + internal name + major version + "/", relative to the user's data folder.
  virtual std::string GetDataSubFolder() = 0;
  virtual std::string GetHelpFileName() = 0;
  // The logo picture of the current language, a bare name in the program folder.
  virtual std::string GetLogoFileName() = 0;
  virtual std::string GetInternalName() = 0;
  virtual std::string GetSupportEMail() = 0;
  // The shared files folder + "Norvik/Plugins/" + internal name + major version + "x/".
  virtual std::string GetPluginFolder() = 0;
};

// The registered product information; raises the factory's error when none is registered.
Ref<IApplicationInfo> GetApplicationInfo();
// The same, nil when none is registered.
Ref<IApplicationInfo> FindApplicationInfo();

}  // namespace ost
