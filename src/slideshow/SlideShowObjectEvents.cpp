/*
 * Events and actions that slide-show objects carry. Each event and each action gets a settings
 * object made from its properties class, and an event may own a list of actions. An event streams
 * its action list and then its settings behind an int32 flag. A list of events or actions writes a
 * count and then one sub-chunk per item with the item's class name and data. Reading finds each
 * class through the event-class registry and falls back to the general class lookup. Timer events
 * add a time that older records lack.
 */
#include "slideshow/SlideShowObjectEvents.h"

#include <algorithm>
#include <stdexcept>

#include "persistence/ExternalPlugins.h"
#include "persistence/PluginStreaming.h"
#include "persistence/ZirpStreamImp.h"

namespace ost {

namespace {

// nullptr for a null class or one that does not derive from TProperties; otherwise a new instance
// that the caller owns.
TOwnedProperties NewSettings(TClass cls) {
  if (!cls || !cls->InheritsFrom(TProperties::StaticClass())) return nullptr;
  return TOwnedProperties(static_cast<TProperties*>(cls->Create()));
}

// When either side is null nothing is copied, so an object without settings stays without them.
void CopySettings(TProperties* own, TProperties* source) {
  if (own && source) own->Assign(source);
}

// int32 1 and the settings object's stream, or int32 0.
bool WriteSettings(IZirpStream& stream, TProperties* settings) {
  if (!settings) {
    stream.WriteInteger(0);
    return true;
  }
  stream.WriteInteger(1);
  // The settings object writes only through a TZirpStream; any other stream gives false after the
  // flag is already written.
  auto* z = dynamic_cast<TZirpStream*>(&stream);
  return z && settings->SaveToZirpStream(*z);
}

bool ReadSettings(IZirpStream& stream, TClass cls, TOwnedProperties& settings) {
  // Any value other than 1, 0 included, means no settings, and settings the object already has are
  // dropped.
  if (stream.ReadInteger() != 1) {
    settings.reset();
    return true;
  }
  // A stored settings object the class does not name cannot be read past: its length is its own.
  if (!settings) settings = NewSettings(cls);
  auto* z = dynamic_cast<TZirpStream*>(&stream);
  return settings && z && settings->LoadFromZirpStream(*z);
}

// Count, then one sub-chunk per item with its class name and its data.
template <class TItem, class TList>
bool WriteRecords(IZirpStream& stream, TList& list) {
  try {
    stream.WriteInteger(list.GetCount());
    for (int i = 0; i < list.GetCount(); ++i) {
      TItem* item = list.GetItem(i);
      // Each item's class name and data go into their own sub-chunk, which the reader opens one by
      // one.
      TWriteSubChunkScope record(stream);
      stream.WriteString(item->ClassName());
      if (!item->WriteToStream(stream)) return false;
      record.Close();
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Every record lies in a sub-chunk of at least its header, so a count larger than the bytes present
// ends at the end of the data with an error instead of a long loop.
template <class TItem, class TList>
bool ReadRecords(IZirpStream& stream, TList& list) {
  list.Clear();
  try {
    const std::int32_t count = stream.ReadInteger();
    // A negative count is damaged data: false, with the list left empty.
    if (count < 0) return false;
    for (std::int32_t i = 0; i < count; ++i) {
      TReadSubChunkScope record(stream);
      const std::string name = stream.ReadString();
      // The name must resolve to a subclass of TItem; otherwise the record is left out and reading
      // goes on with the next one.
      TClass cls = FindSlideShowObjectEventClass(name, TItem::StaticClass());
      if (!cls) continue;
      TOwned<TItem> item(static_cast<TItem*>(cls->Create()));
      if (!item) continue;
      if (!item->ReadFromStream(stream)) return false;
      // The list takes ownership only after the item has read its data, so a failed read frees the
      // item.
      list.Add(item.detach());
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

template <class TItem>
TItem* Checked(TObject* obj) {
  auto* item = dynamic_cast<TItem*>(obj);
  // Add and Insert reject objects of other classes with std::invalid_argument, which names the
  // expected class.
  if (!item) throw std::invalid_argument(std::string("no ") + TItem::StaticClass()->ClassName());
  return item;
}

// Clears List; an owning list then takes copies made by each item's class and Copy, a plain list the
// same items.
template <class TItem, class TList, class F>
void AssignRecords(TList& list, const TList& source, F copyInto) {
  if (&source == &list) return;
  list.Clear();
  for (int i = 0; i < source.GetCount(); ++i) {
    TItem* item = source.GetItem(i);
    // A list that does not own its objects shares the source's pointers.
    if (!list.GetOwnsObjects()) {
      list.Add(item);
      continue;
    }
    // The copy is made from the item's own runtime class, so subclass data survives, and copyInto
    // (Assign or AssignEvent) fills it.
    TOwned<TItem> copy(static_cast<TItem*>(item->ClassType()->Create()));
    if (!copy) continue;
    copyInto(*copy, item);
    list.Add(copy.detach());
  }
}

}  // namespace

// ---- actions

void TSlideShowObjectEventAction::AfterConstruction() {
  TInterfacedPlugin::AfterConstruction();
  // Settings are made here rather than in a constructor, so the virtual GetPropertiesClass answers
  // for the final class; they are nullptr when it names none.
  settings_ = NewSettings(GetPropertiesClass());
}

void TSlideShowObjectEventAction::Assign(TPersistent* source) {
  // Only the settings are copied; a source that is not an action changes nothing.
  if (auto* action = dynamic_cast<TSlideShowObjectEventAction*>(source)) CopySettings(settings_.get(), action->settings_.get());
}

void TSlideShowObjectEventAction::Execute(TObject*, TSlideShowObject*, TSlideShowObjectEvent*) {}

bool TSlideShowObjectEventAction::WriteToStream(IZirpStream& stream) {
  try {
    return WriteSettings(stream, settings_.get());
  } catch (const std::exception&) {
    return false;
  }
}

bool TSlideShowObjectEventAction::ReadFromStream(IZirpStream& stream) {
  try {
    return ReadSettings(stream, GetPropertiesClass(), settings_);
  } catch (const std::exception&) {
    return false;
  }
}

int TSlideShowObjectEventActionList::Add(TObject* obj) { return TObjectList::Add(Checked<TSlideShowObjectEventAction>(obj)); }

void TSlideShowObjectEventActionList::Insert(int index, TObject* obj) { TObjectList::Insert(index, Checked<TSlideShowObjectEventAction>(obj)); }

void TSlideShowObjectEventActionList::Assign(const TSlideShowObjectEventActionList& source) {
  AssignRecords<TSlideShowObjectEventAction>(*this, source, [](auto& copy, auto* item) { copy.Assign(item); });
}

bool TSlideShowObjectEventActionList::WriteToStream(IZirpStream& stream) {
  return WriteRecords<TSlideShowObjectEventAction>(stream, *this);
}

bool TSlideShowObjectEventActionList::ReadFromStream(IZirpStream& stream) {
  return ReadRecords<TSlideShowObjectEventAction>(stream, *this);
}

// ---- events

TSlideShowObjectEvent::~TSlideShowObjectEvent() = default;

void TSlideShowObjectEvent::AfterConstruction() {
  TInterfacedPlugin::AfterConstruction();
  settings_ = NewSettings(GetPropertiesClass());
}

TSlideShowObjectEventActionList* TSlideShowObjectEvent::CreateActions() {
  // Replaces any existing list, so earlier actions are lost.
  actions_.reset(New<TSlideShowObjectEventActionList>(true));
  return actions_.get();
}

void TSlideShowObjectEvent::AssignEvent(TSlideShowObjectEvent* source) {
  if (!source || source == this) return;
  // A source without actions clears ours; otherwise we get a fresh list holding copies of its
  // actions.
  if (!source->actions_) {
    actions_.reset();
  } else {
    CreateActions()->Assign(*source->actions_);
  }
  CopySettings(settings_.get(), source->settings_.get());
  // AssignData runs last so a subclass can copy its own fields, for example the timer's Time and
  // Fired.
  AssignData(source);
}

// An event without actions writes an empty action list all the same.
bool TSlideShowObjectEvent::WriteToStream(IZirpStream& stream) {
  try {
    // An empty temporary list keeps the stream's layout the same, with a count of 0.
    TSlideShowObjectEventActionList none(true);
    TSlideShowObjectEventActionList& actions = actions_ ? *actions_ : none;
    if (!actions.WriteToStream(stream)) return false;
    return WriteSettings(stream, settings_.get());
  } catch (const std::exception&) {
    return false;
  }
}

bool TSlideShowObjectEvent::ReadFromStream(IZirpStream& stream) {
  try {
    if (!actions_) CreateActions();
    const bool ok = actions_->ReadFromStream(stream);
    // An empty list, after a success or a failure alike, is freed, so an event with no actions
    // always has actions_ null.
    if (actions_->GetCount() == 0) actions_.reset();
    if (!ok) return false;
    return ReadSettings(stream, GetPropertiesClass(), settings_);
  } catch (const std::exception&) {
    return false;
  }
}

void TSlideShowObjectEvent::ExecuteActions(TObject* player, TSlideShowObject* obj) {
  if (!actions_) return;
  for (int i = 0; i < actions_->GetCount(); ++i) actions_->GetItem(i)->Execute(player, obj, this);
}

void TSlideShowObjectEventTimer::AssignData(TSlideShowObjectEvent* source) {
  if (auto* timer = dynamic_cast<TSlideShowObjectEventTimer*>(source)) {
    Time = timer->Time;
    Fired = timer->Fired;
  }
}

bool TSlideShowObjectEventTimer::TakeDue(std::int64_t sinceShowStart) {
  // Example: with Time 3000, a call at 2999 gives false, a call at 3000 gives true, and every
  // later call gives false because Fired is set.
  if (Fired || sinceShowStart < Time) return false;
  Fired = true;
  return true;
}

std::int64_t TSlideShowObjectEventTimer::DueIn(std::int64_t sinceShowStart) const {
  if (Fired) return -1;
  // Example: Time 3000 at 1200 gives 1800; once the time has passed it gives 0, and after firing
  // it gives -1.
  return std::max<std::int64_t>(std::int64_t{Time} - sinceShowStart, 0);
}

bool TSlideShowObjectEventTimer::WriteToStream(IZirpStream& stream) {
  if (!TSlideShowObjectEvent::WriteToStream(stream)) return false;
  // An unset time is written as before it was stored, so such records keep their bytes.
  try {
    // A Time of -1 adds no bytes, and reading an older record yields -1 again.
    if (Time != -1) stream.WriteInteger(Time);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TSlideShowObjectEventTimer::ReadFromStream(IZirpStream& stream) {
  if (!TSlideShowObjectEvent::ReadFromStream(stream)) return false;
  try {
    // A record of the older form ends after the settings (outside a record: the data's end).
    Time = !stream.EndOfSubChunk() && !stream.EndOfStream() ? stream.ReadInteger() : -1;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int TSlideShowObjectEventList::Add(TObject* obj) { return TObjectList::Add(Checked<TSlideShowObjectEvent>(obj)); }

void TSlideShowObjectEventList::Insert(int index, TObject* obj) { TObjectList::Insert(index, Checked<TSlideShowObjectEvent>(obj)); }

void TSlideShowObjectEventList::Assign(const TSlideShowObjectEventList& source) {
  AssignRecords<TSlideShowObjectEvent>(*this, source, [](auto& copy, auto* item) { copy.AssignEvent(item); });
}

TSlideShowObjectEvent* TSlideShowObjectEventList::FindByClass(TClass cls) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->ClassType() == cls) return GetItem(i);
  return nullptr;
}

bool TSlideShowObjectEventList::WriteToStream(IZirpStream& stream) {
  return WriteRecords<TSlideShowObjectEvent>(stream, *this);
}

bool TSlideShowObjectEventList::ReadFromStream(IZirpStream& stream) {
  return ReadRecords<TSlideShowObjectEvent>(stream, *this);
}

// ---- registration

TPlugins& SlideShowObjectEventClasses() {
  // Made on first use and never freed, so it stays valid until the process ends.
  static TPlugins* classes = New<TPlugins>();
  return *classes;
}

namespace {

std::vector<TClass> OwnEventClasses() {
  return {TSlideShowObjectEventObjectStarted::StaticClass(), TSlideShowObjectEventObjectFinished::StaticClass(),
          TSlideShowObjectEventTimer::StaticClass()};
}

}  // namespace

void RegisterSlideShowObjectEvents() {
  for (TClass cls : OwnEventClasses()) {
    SlideShowObjectEventClasses().RegisterPlugin(cls);
    // The external plug-in registry may not exist, for example outside a session; then only this
    // module's registry gets the classes.
    if (TPlugins* registry = GetExternalPluginClasses()) registry->RegisterPlugin(cls);
  }
}

void UnregisterSlideShowObjectEvents() {
  for (TClass cls : OwnEventClasses()) {
    SlideShowObjectEventClasses().UnregisterPlugin(cls);
    if (TPlugins* registry = GetExternalPluginClasses()) registry->UnregisterPlugin(cls);
  }
}

TClass FindSlideShowObjectEventClass(std::string_view name, TClass base) {
  TClass cls = SlideShowObjectEventClasses().FindPluginClass(name);
  // Names unknown to the event registry are looked up among all classes; the result must inherit
  // from base, so a null base finds nothing.
  if (!cls) cls = GetClass(name);
  return cls && base && cls->InheritsFrom(base) ? cls : nullptr;
}

}  // namespace ost
