// Action lists of page elements: named events (such as "onclick") each bound to an action object,
// kept in the settings of TActionListPageElement, the base of the picture and text elements.
//
// Stored form (inside the settings' sub-chunk): a sub-chunk holding the item count; per item its
// event name (string) and a sub-chunk holding, when the item has an action, the action's class name
// (string) and the action's own data; then the Extra string.
//
// Threads: none of their own: the lists belong to one element, used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "pages/PrintWizardElement.h"
#include "platform/ObjectList.h"

namespace ost {

// Base of the actions an element event can run; the program itself defines none, so only actions
// of registered classes are restored from stored lists.
class TPageElementAction : public TPersistent {
  OST_CLASS(TPageElementAction, TPersistent)

 public:
  virtual std::int32_t Execute(std::int32_t, std::int32_t) { return 0; }
  // Never raise: any exception answers False.
  virtual bool SaveToZirpStream(TZirpStream&) { return true; }
  virtual bool LoadFromZirpStream(TZirpStream&) { return true; }
};

class TPageElementActionListItem : public TObject {
  OST_CLASS(TPageElementActionListItem, TObject)

 public:
  const std::string& GetEventName() const { return eventName_; }
  // Stored in lower case.
  void SetEventName(const std::string& name);
  TPageElementAction* GetAction() const { return action_.get(); }
  // Takes Action and hands back the action it held, which the caller keeps or lets go (and so frees).
  TOwned<TPageElementAction> SetAction(TOwned<TPageElementAction> action);

 private:
  friend class TPageElementActionList;
  std::string eventName_;
  TOwned<TPageElementAction> action_;
};

class TPageElementActionList : public TObjectList {
  OST_CLASS(TPageElementActionList, TObjectList)

 public:
  TPageElementActionList() : TObjectList(true) {}

  // Stored after the items; nothing in the program reads it.
  std::string Extra;

  virtual TPageElementAction* GetAction(const std::string& eventName);
  // A new item (name lower-cased) when none has that name; else the item's action is replaced. The
  // list takes Action; the action it held before comes back to the caller, who keeps it or lets it
  // go (nil for a new item).
  virtual TOwned<TPageElementAction> SetAction(const std::string& eventName, TOwned<TPageElementAction> action);
  // The index of the item named EventName in lower case; -1 when none.
  using TObjectList::IndexOf;
  virtual int IndexOf(const std::string& eventName);
  virtual TPageElementActionListItem* FindItem(const std::string& eventName);
  virtual bool SaveToZirpStream(TZirpStream& stream);
  // Appends the stored items; actions of unknown classes are left out. False on damaged data.
  virtual bool LoadFromZirpStream(TZirpStream& stream);
  // The action's answer; 0 without item or action.
  virtual std::int32_t Execute(const std::string& eventName, std::int32_t a, std::int32_t b);

  TPageElementActionListItem* Item(int index) const;
};

TPageElementAction* GetOnClickAction(TPageElementActionList& list);

class TActionListPageElementProperties : public TVisiblePageElementProperties {
  OST_CLASS(TActionListPageElementProperties, TVisiblePageElementProperties)

 public:
  TActionListPageElementProperties();

  TPageElementActionList& Actions() const { return *actions_; }

  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;

 private:
  TOwned<TPageElementActionList> actions_;
};

class TActionListPageElement : public TPrintWizardElement {
  OST_CLASS(TActionListPageElement, TPrintWizardElement)

 public:
  TClass GetPropertiesClass() const override { return TActionListPageElementProperties::StaticClass(); }
  TActionListPageElementProperties& ActionSettings() const {
    return *static_cast<TActionListPageElementProperties*>(Properties());
  }
};

}  // namespace ost
