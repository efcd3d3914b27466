// Task descriptors: what menus and tool bars show for a task a plug-in offers for slide-show
// objects (caption, hint, image index, the interfaces an object must support, further records).
//
// Threads: main thread (menus and tool bars).
#pragma once

#include <cstdint>
#include <string>

#include "framework/GUIDListInt.h"
#include "platform/Interface.h"
#include "platform/InterfaceList.h"

namespace ost {

class ITaskDescriptor : public IInterface {
  OST_INTERFACE(IInterface, "{BA538AFD-AC04-49B5-9F99-E9997B94AF4F}")
  virtual std::string GetCaption() = 0;
  virtual std::string GetHint() = 0;
  virtual std::int32_t GetImageIndex() = 0;
  // The interfaces an object must support for the task to apply to it.
  virtual Ref<IGUIDList> GetSupportedInterfaces() = 0;
};

class ITaskDescriptorInfo : public IInterface {
  OST_INTERFACE(IInterface, "{58F09181-E54E-467D-A7F8-9FD4968B8696}")
  // Fills the record Info of kind InfoKind for Context; False when the descriptor has none.
  virtual bool GetInfo(const TGUID& context, std::uint8_t infoKind, void* info) = 0;
};

// A slide-show object (the slide-show engine's interface of this GUID).
inline constexpr TGUID kSlideShowObjectIID{"{EA9DC27E-AB3E-4AB6-963F-E25BE687ED5A}"};
// The editor's selection service, registered with the interface factory.
inline constexpr TGUID kSelectionServiceGUID{"{A9A205D1-3AD4-40A6-B655-7CD9E49037D6}"};

// What tasks need of the editor's selection: the objects currently selected. The editor's selection
// service implements it.
class IObjectSelection : public IInterface {
  OST_INTERFACE(IInterface, "{1EA06BB7-360B-4524-8E74-B10440B49A27}")
  virtual Ref<IInterfaceList> GetSelectedObjects() = 0;
};

}  // namespace ost
