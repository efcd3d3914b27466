// Product information that answers only a settings key, for tests of what is stored below it.
#pragma once

#include "framework/ApplicationInfoInt.h"
#include "framework/InterfaceImp.h"

namespace ost::test {

// Answers only the settings key.
class TKeyOnlyInfo : public Implements<TInterfacedObject, IApplicationInfo> {
  OST_CLASS(TKeyOnlyInfo, TInterfacedObject)
 public:
  // Empty answers for every field except the registry key; the form placement test reads only that
  // one, through GetFormStorageKey.
  std::string GetCompanyName() override { return {}; }
  std::string GetProductName() override { return {}; }
  std::string GetCopyright() override { return {}; }
  std::string GetHomepageURL() override { return {}; }
  std::string GetHomepageHost() override { return {}; }
  std::string GetMajorVersion() override { return {}; }
  std::string GetShortVersion() override { return {}; }
  std::string GetReleaseSuffix() override { return {}; }
  std::string GetVersion() override { return {}; }
  // Kept with its trailing backslash: the form storage key appends "FormStorage" to it directly,
  // giving "\\Software\\Test\\Program\\1.x\\FormStorage".
  std::string GetRegistryKey() override { return "\\Software\\Test\\Program\\1.x\\"; }
  std::string GetDataSubFolder() override { return {}; }
  std::string GetHelpFileName() override { return {}; }
  std::string GetLogoFileName() override { return {}; }
  std::string GetInternalName() override { return {}; }
  std::string GetSupportEMail() override { return {}; }
  std::string GetPluginFolder() override { return {}; }
};

}  // namespace ost::test
