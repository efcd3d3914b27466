// The text by which any object is shown in lists and trees.
//
// Threads: these only read an object's text and take no lock of their own: they are called on the
// thread that uses the object (the main thread for list and tree items).
#pragma once

#include <string>

#include "platform/Interface.h"

namespace ost {

class ICaption : public IInterface {
  OST_INTERFACE(IInterface, "{E204F4FD-D1BA-4747-96CF-6925F04BB90B}")
  virtual std::string GetCaption() = 0;
};

class IStringText : public IInterface {
  OST_INTERFACE(IInterface, "{E1FE679D-2B17-4D3D-AEDC-E2DDD8E9B39E}")
  virtual std::string GetTextString() = 0;
};

class IWideTextReadOnly : public IInterface {
  OST_INTERFACE(IInterface, "{8ED359C8-0BBC-48D4-9A68-64DF529F3DD8}")
  virtual std::string GetText() = 0;
};

class IWideText : public IInterface {
  OST_INTERFACE(IInterface, "{7B6C67F2-46EC-4C94-98D7-D5138138FA0A}")
  virtual std::string GetText() = 0;
};

// The first text of ICaption, IStringText, IWideTextReadOnly, IWideText that Intf answers; '' else.
std::string GetDisplayText(IInterface* intf);
inline std::string GetDisplayText(const Ref<IInterface>& intf) { return GetDisplayText(intf.get()); }
// GetDisplayText of the object's IInterface, whichever base class implements it (plug-ins, settings
// objects, trees, lists, streams, ...); '' for nil and for an object without IInterface. Like every
// query, it takes a reference and gives it back, so a counted object that nobody holds is freed.
std::string GetObjectDisplayText(TObject* obj);

}  // namespace ost
