// Property objects: a bundle of settings of one thing (an effect's parameters, an object's basic
// settings) that saves and loads itself in the chunked stream, copies and resets itself through that
// stream form, and tells subscribers when it changed.
//
// Threads: a property object holds no lock: it is loaded, changed, copied and saved by one thread
// at a time. Its change notifier (the registered IChangeNotifier service) locks on its own;
// subscribers are called on the thread that reports the change, or on the main thread when that
// service is a TThreadSafeChangeNotifier.
#pragma once

#include <string>

#include "framework/ChangeNotifier.h"
#include "framework/GUIDListInt.h"
#include "persistence/PluginStreaming.h"
#include "framework/StringListInt.h"

namespace ost {

class IProperty : public IZirpStreamable {
  OST_INTERFACE(IZirpStreamable, "{B7414C8D-CCC3-4371-AEBB-06320C6F651E}")
  // The GUIDs of the plug-in kinds the property depends on; a new list on every call.
  virtual Ref<IGUIDList> GetDependencies() = 0;
  virtual Ref<IProperty> Clone() = 0;
  // Copies Source's stream form into this object.
  virtual void Assign(const Ref<IProperty>& source) = 0;
  virtual void ResetToDefaults() = 0;
  virtual Ref<IChangeNotifier> GetChangeNotifier() = 0;
  // Tells the subscribers; they receive the notifier as the sender.
  virtual void Changed() = 0;
};

// The files an object refers to, and renaming them.
class IUsedFiles : public IInterface {
  OST_INTERFACE(IInterface, "{17C9690F-F615-47DE-9FDF-5600B104BDB5}")
  virtual Ref<IStringList> GetUsedFiles() = 0;
  virtual void ReplaceFileName(const std::string& oldName, const std::string& newName) = 0;
};

// An object's own GUID.
class IItemGUID : public IInterface {
  OST_INTERFACE(IInterface, "{07A710D8-4866-49E7-BC78-B7640F8740DF}")
  virtual void SetItemGUID(const TGUID& guid) = 0;
  virtual TGUID GetItemGUID() = 0;
};

class IPropertyNotify : public IInterface {
  OST_INTERFACE(IInterface, "{C6895CFD-4AD4-4674-95E6-D72C1A84F410}")
  // Notifies the property's subscribers with Param and Sender.
  virtual void NotifyChanged(void* param, const Ref<IInterface>& sender) = 0;
};

// Multi-object editing: tells whether another object holds the same values as this property.
class IComparableProperty : public IInterface {
  OST_INTERFACE(IInterface, "{EFC2AD92-3FF4-4B8B-843D-BCB9DCF47E52}")
  // True when Other's values equal this property's values; False when Other does not offer them.
  virtual bool Compare(const Ref<IInterface>& other) = 0;
};

class IPropertyReserved : public IInterface {
  OST_INTERFACE(IInterface, "{369FF895-5197-4D58-BF5B-31B351E6BC8A}")
  virtual void Reserved() = 0;
};

}  // namespace ost
