// The temporary clipboard kept in memory: one value per name (names compared as they stand).
#pragma once

#include <map>
#include <variant>

#include "editing/TemporaryClipboardInt.h"
#include "framework/InterfaceImp.h"

namespace ost {

class TTemporaryClipboardImp : public Implements<TInterfaceImp, ITemporaryClipboard> {
  OST_CLASS(TTemporaryClipboardImp, TInterfaceImp)
 public:
  double ReadDouble(const std::string& name, double defaultValue) override;
  void WriteDouble(const std::string& name, double value) override { values_[name] = value; }
  bool ReadBoolean(const std::string& name, bool defaultValue) override;
  void WriteBoolean(const std::string& name, bool value) override { values_[name] = value; }

 private:
  std::map<std::string, std::variant<double, bool>> values_;
};

// Registers a new TTemporaryClipboardImp as the interface factory's singleton (the program module).
void RegisterTemporaryClipboardService();

}  // namespace ost
