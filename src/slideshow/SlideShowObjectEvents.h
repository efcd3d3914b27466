// Events of playable objects and the actions they run. An event holds an owned list of actions that
// the player runs when the event occurs; events and actions are plug-in classes, each may own a
// settings object of the class it names. This program has three event kinds ("Objekt gestartet",
// "Objekt beendet", "Timer") and no action kinds of its own: the base action does nothing.
//
// Stored event list (inside the playable object's data): int32 count, then per event one sub-chunk
// without ID holding the class name (string) and the event's data. Event data: int32 action count,
// per action one sub-chunk with its class name and its data; then int32 1 and the settings object's
// stream, or int32 0. Action data: int32 1 and the settings object's stream, or int32 0. A record of
// a class that is not registered is passed over with its sub-chunk; the records after it load.
// A timer's record goes on after its settings with int32 time (ms) when the time is set (not -1);
// records written before the time was stored end after the settings, and their timers read with the
// time -1. Readers that do not know the time pass over it with the rest of the record.
//
// Threads: the thread that owns the show (the player runs the actions there).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/Plugins.h"
#include "persistence/Properties.h"
#include "persistence/ZirpStreamInt.h"
#include "platform/ObjectList.h"

namespace ost {

class TSlideShowObject;
class TSlideShowObjectEvent;
class TSlideShowObjectEventActionList;

// An action of an event; the base does nothing when executed.
class TSlideShowObjectEventAction : public TInterfacedPlugin {
  OST_CLASS(TSlideShowObjectEventAction, TInterfacedPlugin)

 public:
  // Makes the settings object when GetPropertiesClass names a class.
  void AfterConstruction() override;
  // Copies the settings object's values when both actions have one.
  void Assign(TPersistent* source) override;

  // The settings class; none in the base.
  virtual TClass GetPropertiesClass() const { return nullptr; }
  // The plug-in caption.
  virtual std::string GetDisplayCaption() const { return PluginClass()->GetCaption(); }
  // The event classes the action fits; none in the base.
  virtual std::vector<TClass> GetEventClasses() const { return {}; }
  virtual void Execute(TObject* player, TSlideShowObject* obj, TSlideShowObjectEvent* event);
  virtual bool WriteToStream(IZirpStream& stream);
  virtual bool ReadFromStream(IZirpStream& stream);

  TProperties* Settings() const { return settings_.get(); }

 private:
  TOwnedProperties settings_;
};

// A list of actions; owning unless made otherwise.
class TSlideShowObjectEventActionList : public TObjectList {
  OST_CLASS(TSlideShowObjectEventActionList, TObjectList)

 public:
  TSlideShowObjectEventActionList() : TObjectList(true) {}
  explicit TSlideShowObjectEventActionList(bool ownsObjects) : TObjectList(ownsObjects) {}

  TSlideShowObjectEventAction* GetItem(int index) const {
    return static_cast<TSlideShowObjectEventAction*>(TObjectList::GetItem(index));
  }
  int Add(TObject* obj) override;
  void Insert(int index, TObject* obj) override;
  TSlideShowObjectEventAction* First() const { return GetCount() ? GetItem(0) : nullptr; }
  TSlideShowObjectEventAction* Last() const { return GetCount() ? GetItem(GetCount() - 1) : nullptr; }
  // Clears; an owning list then takes copies made by each action's class, a plain list the same
  // actions.
  void Assign(const TSlideShowObjectEventActionList& source);
  bool WriteToStream(IZirpStream& stream);
  // Clears and reads; False after any error (what was read stays).
  bool ReadFromStream(IZirpStream& stream);
};

class TSlideShowObjectEvent : public TInterfacedPlugin {
  OST_CLASS(TSlideShowObjectEvent, TInterfacedPlugin)

 public:
  ~TSlideShowObjectEvent() override;
  // Makes the settings object when GetPropertiesClass names a class.
  void AfterConstruction() override;

  virtual TClass GetPropertiesClass() const { return nullptr; }
  virtual std::string GetDisplayCaption() const { return PluginClass()->GetCaption(); }
  // Makes an empty owning action list (replacing none that exists).
  virtual TSlideShowObjectEventActionList* CreateActions();
  // The kind's own data; nothing in the base.
  virtual void AssignData(TSlideShowObjectEvent*) {}
  // Actions (copies), settings and the kind's own data of Source.
  virtual void AssignEvent(TSlideShowObjectEvent* source);
  virtual bool WriteToStream(IZirpStream& stream);
  virtual bool ReadFromStream(IZirpStream& stream);

  // How the player raises an event of this kind for an object in play: once for every event of the
  // same class queued for the frame (the base), when the object starts or finishes, or by time.
  enum class TRaising { Queued, StartOrFinish, Time };
  virtual TRaising Raising() const { return TRaising::Queued; }
  // For kinds raised by time: true once, the first time SinceShowStart (ms after the object's show
  // start) has reached the event's time; the event then counts as fired until ResetRun.
  virtual bool TakeDue(std::int64_t sinceShowStart) {
    (void)sinceShowStart;
    return false;
  }
  // For kinds raised by time: ms from SinceShowStart until TakeDue would fire (0 when it is due
  // now); -1 when it will not fire again this run. The player wakes for it even when nothing on the
  // screen changes then.
  virtual std::int64_t DueIn(std::int64_t sinceShowStart) const {
    (void)sinceShowStart;
    return -1;
  }
  // Forgets what the last play run fired; called by the object's Reset.
  virtual void ResetRun() {}

  // nullptr while the event has no actions list.
  TSlideShowObjectEventActionList* Actions() const { return actions_.get(); }
  TProperties* Settings() const { return settings_.get(); }
  // Runs every action in list order.
  void ExecuteActions(TObject* player, TSlideShowObject* obj);

 private:
  TOwned<TSlideShowObjectEventActionList> actions_;
  TOwnedProperties settings_;
};

class TSlideShowObjectEventObjectStarted : public TSlideShowObjectEvent {
  OST_CLASS(TSlideShowObjectEventObjectStarted, TSlideShowObjectEvent)

 public:
  static std::string GetCaption() { return "Objekt gestartet"; }
  TRaising Raising() const override { return TRaising::StartOrFinish; }
  static std::string GetDescription() {
    return "Das Ereignis tritt einmal auf, wenn das aktuelle Objekt vom Quillon-Player gestartet wurde.";
  }
};

class TSlideShowObjectEventObjectFinished : public TSlideShowObjectEvent {
  OST_CLASS(TSlideShowObjectEventObjectFinished, TSlideShowObjectEvent)

 public:
  static std::string GetCaption() { return "Objekt beendet"; }
  TRaising Raising() const override { return TRaising::StartOrFinish; }
  static std::string GetDescription() {
    return "Das Ereignis tritt einmal auf, wenn das aktuelle Objekt vom Quillon-Player beendet wurde.";
  }
};

// Fires once per play run when the player's time reaches the object's show start plus Time; a
// timer of time -1 (one read from a record without its time) therefore fires at the object's start.
class TSlideShowObjectEventTimer : public TSlideShowObjectEvent {
  OST_CLASS(TSlideShowObjectEventTimer, TSlideShowObjectEvent)

 public:
  static std::string GetCaption() { return "Timer"; }
  // Time and fired flag of another timer.
  void AssignData(TSlideShowObjectEvent* source) override;
  TRaising Raising() const override { return TRaising::Time; }
  bool TakeDue(std::int64_t sinceShowStart) override;
  std::int64_t DueIn(std::int64_t sinceShowStart) const override;
  void ResetRun() override { Fired = false; }
  // The event's data, then the time unless it is -1.
  bool WriteToStream(IZirpStream& stream) override;
  // The event's data, then the time when the record holds more; an older record without it leaves
  // the time -1.
  bool ReadFromStream(IZirpStream& stream) override;

  // ms after the object's show start; -1 until set. Stored after the event's data; the fired flag is
  // not stored.
  std::int32_t Time = -1;
  // Set by the player once fired, cleared by the object's Reset.
  bool Fired = false;
};

class TSlideShowObjectEventList : public TObjectList {
  OST_CLASS(TSlideShowObjectEventList, TObjectList)

 public:
  TSlideShowObjectEventList() : TObjectList(true) {}
  explicit TSlideShowObjectEventList(bool ownsObjects) : TObjectList(ownsObjects) {}

  TSlideShowObjectEvent* GetItem(int index) const {
    return static_cast<TSlideShowObjectEvent*>(TObjectList::GetItem(index));
  }
  int Add(TObject* obj) override;
  void Insert(int index, TObject* obj) override;
  TSlideShowObjectEvent* First() const { return GetCount() ? GetItem(0) : nullptr; }
  TSlideShowObjectEvent* Last() const { return GetCount() ? GetItem(GetCount() - 1) : nullptr; }
  // Clears; an owning list then takes copies (own class, AssignEvent), a plain list the same events.
  void Assign(const TSlideShowObjectEventList& source);
  // The first event whose class is exactly Cls; nullptr when none.
  TSlideShowObjectEvent* FindByClass(TClass cls) const;
  bool WriteToStream(IZirpStream& stream);
  // Clears and reads; False after any error (what was read stays).
  bool ReadFromStream(IZirpStream& stream);
};

// The registry of event and action classes by name, in registration order.
TPlugins& SlideShowObjectEventClasses();
// Registers the three event kinds in the order started, finished, timer; unregistering takes them
// out again. Both may run more than once.
void RegisterSlideShowObjectEvents();
void UnregisterSlideShowObjectEvents();
// A registered event or action class of that name inheriting from Base (also from the platform's
// class registry); nullptr when none.
TClass FindSlideShowObjectEventClass(std::string_view name, TClass base);

}  // namespace ost
