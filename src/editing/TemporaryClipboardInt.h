// Named values that the program keeps while it runs and forgets at exit: the dialogs of the layout
// designer reopen with what the user confirmed last (the rotation angle and direction, for
// example). The host application registers the service with the interface factory.
//
// Threads: main thread only.
#pragma once

#include <string>

#include "platform/Interface.h"

namespace ost {

class ITemporaryClipboard : public IInterface {
  OST_INTERFACE(IInterface, "{5957F96F-8015-4BE5-815B-A24AA97B8BE0}")
  // The stored value of that name, Default when none was stored (or one of another kind).
  virtual double ReadDouble(const std::string& name, double defaultValue) = 0;
  virtual void WriteDouble(const std::string& name, double value) = 0;
  virtual bool ReadBoolean(const std::string& name, bool defaultValue) = 0;
  virtual void WriteBoolean(const std::string& name, bool value) = 0;
};

}  // namespace ost
