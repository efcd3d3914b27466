/*
 * Reads return the stored value only when the name was last written with the same kind; a missing
 * name or a value of the other kind yields the default.
 */
#include "editing/TemporaryClipboardImp.h"

#include "framework/InterfaceFactoryInt.h"

namespace ost {

double TTemporaryClipboardImp::ReadDouble(const std::string& name, double defaultValue) {
  const auto it = values_.find(name);
  if (it == values_.end()) return defaultValue;
  // After WriteBoolean("x", true), ReadDouble("x", 2.0) answers 2.0, because get_if finds no
  // double.
  const double* value = std::get_if<double>(&it->second);
  return value ? *value : defaultValue;
}

bool TTemporaryClipboardImp::ReadBoolean(const std::string& name, bool defaultValue) {
  const auto it = values_.find(name);
  if (it == values_.end()) return defaultValue;
  const bool* value = std::get_if<bool>(&it->second);
  return value ? *value : defaultValue;
}

void RegisterTemporaryClipboardService() {
  // Registers the one instance created here.
  GetInterfaceFactory()->RegisterSingleton(ITemporaryClipboard::IID, Make<TTemporaryClipboardImp>().As<IInterface>(),
                                           HInstance());
}

}  // namespace ost
