/*
 * Implements the structure node kinds and the plug-ins they delegate to. Events decide whether a
 * node triggers, jumps choose the next object, and jump marks are looked up by name. Each settings
 * class writes its own fields after its base's fields. An event or jump plug-in is stored as a
 * class name plus one sub-chunk and is recreated through the class registry. Nodes pass
 * IsTriggered, Jump and caption detail on to the plug-in in their settings. The init routine
 * registers the node classes at once and the two jump plug-ins after initialization; finalization
 * removes both.
 */
#include "pages/PageTemplateStructureElements.h"

#include "framework/AfterInitialization.h"
#include "pages/PageTemplateProject.h"
#include "persistence/PluginStreaming.h"
#include "platform/StringUtils.h"

namespace ost {
namespace {

TZirpStream* AsZirpStreamObject(IZirpStream& stream) { return dynamic_cast<TZirpStream*>(&stream); }

// The settings of a plug-in in one sub-chunk.
bool SavePluginSettings(TProperties& properties, IZirpStream& stream) {
  // Settings need the concrete TZirpStream; any other stream implementation answers False.
  TZirpStream* zirp = AsZirpStreamObject(stream);
  if (!zirp) return false;
  // Exceptions become False, so a damaged plug-in reports failure to the caller instead of
  // unwinding through the caller's read.
  try {
    TWriteSubChunkScope scope(stream);
    const bool saved = properties.SaveToZirpStream(*zirp);
    scope.Close();
    return saved;
  } catch (const Exception&) {
    return false;
  }
}

bool LoadPluginSettings(TProperties& properties, IZirpStream& stream) {
  TZirpStream* zirp = AsZirpStreamObject(stream);
  if (!zirp) return false;
  try {
    // The settings are read inside the same single sub-chunk that SavePluginSettings writes.
    TReadSubChunkScope scope(stream);
    return properties.LoadFromZirpStream(*zirp);
  } catch (const Exception&) {
    return false;
  }
}

// The plug-in record of a node: the class name ('' for none), then for a plug-in one sub-chunk with
// its data.
template <class T>
bool WritePlugin(TZirpStream& stream, T* plugin) {
  // An empty class name marks the absence of a plug-in. ReadPlugin tests for it before it opens
  // any sub-chunk.
  stream.WriteString(plugin ? plugin->ClassName() : std::string());
  if (!plugin) return true;
  // ReadPlugin opens this sub-chunk before it checks the class, which is how a record of an
  // unknown class is stepped over together with its data.
  TWriteSubChunkScope scope(stream);
  const bool saved = plugin->SaveToZirpStream(stream);
  scope.Close();
  return saved;
}

// Reads a record written by WritePlugin into Plugin (nil when the record holds none). A class that is
// unknown or no T is skipped with its data and answers False.
template <class T>
bool ReadPlugin(TZirpStream& stream, TOwned<T>& plugin) {
  // Reset first, so every early False leaves Plugin empty.
  plugin = nullptr;
  const std::string className = stream.ReadString();
  if (className.empty()) return true;
  TReadSubChunkScope scope(stream);
  const TClass cls = GetClass(className);
  // A stored name can only make a T. Example: a jump class name found where an event is expected
  // gives False, and Event stays null.
  if (!cls || !cls->InheritsFrom(T::StaticClass())) return false;
  TOwned<T> made = CreateOwnedAs<T>(cls);
  if (!made) return false;
  const bool loaded = made->LoadFromZirpStream(stream);
  // The plug-in is kept even when its data did not read whole, so the caller gets False together
  // with a partly read plug-in.
  plugin = std::move(made);
  return loaded;
}

std::string PluginCaption(const TPlugin& plugin) { return plugin.PluginClass()->GetCaption(); }

// The node classes are registered by name so that stored class names can recreate them.
// Finalization unregisters the same list.
constexpr TClass (*kNodeClasses[])() = {
    &TPageTemplateStructureElementPage::StaticClass,
    &TPageTemplateStructureElementEvent::StaticClass,
    &TPageTemplateStructureElementJump::StaticClass,
    &TPageTemplateStructureElementJumpMark::StaticClass,
    &TPageTemplateStructureElementLoop::StaticClass,
    &TPageTemplateSlideShowStructureElementEvent::StaticClass,
    &TSlideShowPageTemplateStructureElementJump::StaticClass,
    &TSlideShowPageTemplateStructureElementLoop::StaticClass,
    &TStructureEventOnListEnd::StaticClass,
};

}  // namespace

// ---- Jump marks

bool FindJumpMark(const Ref<IInterfaceList>& list, const std::string& name, Ref<IJumpMarkInfo>& mark) {
  // Cleared first, so a False result leaves Mark empty.
  mark = nullptr;
  if (!list) return false;
  // Names compare without regard to case, so "start" finds a mark named "START". With duplicate
  // names, the first in list order wins.
  const std::string wanted = UpperCase(name);
  for (int i = 0, count = list->GetCount(); i < count; ++i) {
    // List entries that do not expose IJumpMarkInfo are passed over.
    Ref<IJumpMarkInfo> candidate = QueryAs<IJumpMarkInfo>(list->Get(i).get());
    if (candidate && UpperCase(candidate->GetName()) == wanted) {
      mark = candidate;
      return true;
    }
  }
  return false;
}

bool DeleteJumpMark(const Ref<IInterfaceList>& list, const std::string& name) {
  Ref<IJumpMarkInfo> mark;
  if (!FindJumpMark(list, name, mark)) return false;
  // Only the first match is removed; a later mark of the same name stays in the list.
  list->Remove(mark);
  return true;
}

// ---- Conditions and jumps

void TStructureEvent::AfterConstruction() {
  TInterfacedPlugin::AfterConstruction();
  properties_ = CreateOwnedAs<TProperties>(GetPropertiesClass());
  if (!properties_) properties_ = MakeOwned<TStructureEventProperties>();
}

bool TStructureEvent::IsTriggered(const Ref<IInterface>&, const Ref<IInterface>&, std::uint8_t&, bool,
                                  const Ref<IInterfaceList>&, const Ref<IInterface>&) {
  // The base event never triggers; event kinds override this.
  return false;
}

void TStructureEvent::AssignFrom(TStructureEvent& source) {
  // The copy goes through the stored form: the source's settings are written and read back into
  // this object.
  CopyTZirpStreamable(Ref<ITZirpStreamable>(&source), Ref<ITZirpStreamable>(this));
}

bool TStructureEvent::LoadFromZirpStream(IZirpStream& stream) { return LoadPluginSettings(*properties_, stream); }

bool TStructureEvent::SaveToZirpStream(IZirpStream& stream) { return SavePluginSettings(*properties_, stream); }

void TStructureJump::AfterConstruction() {
  TInterfacedPlugin::AfterConstruction();
  properties_ = CreateOwnedAs<TProperties>(GetPropertiesClass());
  if (!properties_) properties_ = MakeOwned<TStructureJumpProperties>();
}

// The base jump leaves NewObject as it came. The jump node has already set it to the current
// object.
void TStructureJump::Jump(const Ref<ITree>&, const Ref<IInterface>&, Ref<IInterface>&, const Ref<IInterfaceList>&) {}

void TStructureJump::AssignFrom(TStructureJump& source) {
  CopyTZirpStreamable(Ref<ITZirpStreamable>(&source), Ref<ITZirpStreamable>(this));
}

bool TStructureJump::LoadFromZirpStream(IZirpStream& stream) { return LoadPluginSettings(*properties_, stream); }

bool TStructureJump::SaveToZirpStream(IZirpStream& stream) { return SavePluginSettings(*properties_, stream); }

void TStructureJump::GetInstanceCaption(std::string& caption) { caption = PluginCaption(*this); }

bool TStructureEventOnListEnd::IsTriggered(const Ref<IInterface>& currentObject, const Ref<IInterface>&,
                                           std::uint8_t& objectValid, bool first, const Ref<IInterfaceList>&,
                                           const Ref<IInterface>&) {
  // This event always reports the object as not valid.
  objectValid = 0;
  // It triggers once no current object is left, except on the first pass. Example: an empty
  // current object with First true gives False.
  return !currentObject && !first;
}

void TStructureJumpToListBegin::Jump(const Ref<ITree>& objectTree, const Ref<IInterface>&, Ref<IInterface>& newObject,
                                     const Ref<IInterfaceList>&) {
  // Jumps to the first item of the object tree's root list. A missing or empty tree gives nullptr.
  const Ref<ITreeItemList> items = objectTree ? objectTree->GetItems() : nullptr;
  newObject = items && items->GetCount() > 0 ? Ref<IInterface>(items->GetItem(0)) : nullptr;
}

bool TStructureJumpToJumpMarkProperties::SaveToZirpStream(TZirpStream& stream) {
  // MarkName follows the base data, and LoadFromZirpStream reads it back in the same order.
  if (!TStructureJumpProperties::SaveToZirpStream(stream)) return false;
  stream.WriteString(MarkName);
  return true;
}

bool TStructureJumpToJumpMarkProperties::LoadFromZirpStream(TZirpStream& stream) {
  if (!TStructureJumpProperties::LoadFromZirpStream(stream)) return false;
  MarkName = stream.ReadString();
  return true;
}

void TStructureJumpToJumpMark::Jump(const Ref<ITree>&, const Ref<IInterface>&, Ref<IInterface>& newObject,
                                    const Ref<IInterfaceList>& jumpMarks) {
  // With no mark name, NewObject keeps the value the caller passed in.
  if (Settings().MarkName.empty()) return;
  Ref<IJumpMarkInfo> mark;
  // A name that matches no mark leaves NewObject unchanged. A found mark that FillMarkInfo filled
  // without a name hands over nullptr.
  if (FindJumpMark(jumpMarks, Settings().MarkName, mark)) newObject = mark->GetObject();
}

void TStructureJumpToJumpMark::GetInstanceCaption(std::string& caption) {
  caption = GetCaption();
  if (!Settings().MarkName.empty()) caption += ": " + Settings().MarkName;
}

// ---- Node settings

bool TStructureElementPageProperties::SaveToZirpStream(TZirpStream& stream) {
  if (!TPageTemplateStructureElementProperties::SaveToZirpStream(stream)) return false;
  // A page node refers to its page only by ID, which GetPageTemplate resolves on each call.
  stream.WriteInteger(PageTemplateID);
  return true;
}

bool TStructureElementPageProperties::LoadFromZirpStream(TZirpStream& stream) {
  if (!TPageTemplateStructureElementProperties::LoadFromZirpStream(stream)) return false;
  PageTemplateID = stream.ReadInteger();
  return true;
}

bool TPageTemplateStructureElementEventProperties::SaveToZirpStream(TZirpStream& stream) {
  if (!TPageTemplateStructureElementProperties::SaveToZirpStream(stream)) return false;
  return WritePlugin(stream, Event.get());
}

bool TPageTemplateStructureElementEventProperties::LoadFromZirpStream(TZirpStream& stream) {
  if (!TPageTemplateStructureElementProperties::LoadFromZirpStream(stream)) return false;
  // An event of an unknown class makes this read answer False, and that False makes the whole
  // structure load fail.
  return ReadPlugin(stream, Event);
}

bool TStructureElementJumpProperties::SaveToZirpStream(TZirpStream& stream) {
  if (!TPageTemplateStructureElementProperties::SaveToZirpStream(stream)) return false;
  return WritePlugin(stream, Jump.get());
}

bool TStructureElementJumpProperties::LoadFromZirpStream(TZirpStream& stream) {
  if (!TPageTemplateStructureElementProperties::LoadFromZirpStream(stream)) return false;
  return ReadPlugin(stream, Jump);
}

bool TStructureElementJumpMarkProperties::SaveToZirpStream(TZirpStream& stream) {
  if (!TPageTemplateStructureElementProperties::SaveToZirpStream(stream)) return false;
  stream.WriteString(MarkName);
  return true;
}

bool TStructureElementJumpMarkProperties::LoadFromZirpStream(TZirpStream& stream) {
  if (!TPageTemplateStructureElementProperties::LoadFromZirpStream(stream)) return false;
  MarkName = stream.ReadString();
  return true;
}

bool TStructureElementLoopProperties::SaveToZirpStream(TZirpStream& stream) {
  if (!TPageTemplateStructureElementProperties::SaveToZirpStream(stream)) return false;
  // The loop wraps its event record in an extra sub-chunk. The Mode byte goes after that
  // sub-chunk, not inside it.
  TWriteSubChunkScope scope(stream);
  const bool saved = WritePlugin(stream, Event.get());
  scope.Close();
  stream.WriteByte(Mode);
  return saved;
}

bool TStructureElementLoopProperties::LoadFromZirpStream(TZirpStream& stream) {
  if (!TPageTemplateStructureElementProperties::LoadFromZirpStream(stream)) return false;
  bool loaded = false;
  {
    TReadSubChunkScope scope(stream);
    loaded = ReadPlugin(stream, Event);
  }
  // A settings sub-chunk that ends before the Mode byte loads Mode 0.
  Mode = stream.EndOfSubChunk() ? 0 : stream.ReadByte();
  return loaded;
}

// ---- Nodes

void TPageTemplateStructureElementPage::SetPageTemplate(TPageTemplate* page) {
  // A null page stores ID 0.
  Settings().PageTemplateID = page ? page->GetID() : 0;
}

TPageTemplate* TPageTemplateStructureElementPage::GetPageTemplate() {
  // The project is found through the owner chain. Detached nodes, and IDs that Pages does not
  // hold, give nullptr.
  auto* project = dynamic_cast<TPageTemplateProject*>(GetProjectObject());
  return project ? project->Pages().FindByID(Settings().PageTemplateID) : nullptr;
}

void TPageTemplateStructureElementPage::GetInstanceCaption(std::string& caption) {
  caption = GetCaption();
  if (TPageTemplate* page = GetPageTemplate()) caption += ": " + GetPageTemplateCaption(*page);
}

bool TPageTemplateStructureElementEvent::IsTriggered(const Ref<IInterface>& currentObject,
                                                     const Ref<IInterface>& loopStartObject, std::uint8_t& objectValid,
                                                     bool first, const Ref<IInterfaceList>& jumpMarks,
                                                     const Ref<IInterface>& renderer) {
  TStructureEvent* event = Settings().Event.get();
  // An event node without an event never triggers.
  return event && event->IsTriggered(currentObject, loopStartObject, objectValid, first, jumpMarks, renderer);
}

void TPageTemplateStructureElementEvent::GetInstanceCaption(std::string& caption) {
  caption = GetCaption();
  if (TStructureEvent* event = Settings().Event.get()) caption += ": " + PluginCaption(*event);
}

void TPageTemplateStructureElementJump::Jump(const Ref<ITree>& objectTree, const Ref<IInterface>& currentObject,
                                             Ref<IInterface>& newObject, const Ref<IInterfaceList>& jumpMarks) {
  // The current object is the default result, and the jump plug-in may replace it.
  newObject = currentObject;
  if (TStructureJump* jump = Settings().Jump.get()) jump->Jump(objectTree, currentObject, newObject, jumpMarks);
}

void TPageTemplateStructureElementJump::GetInstanceCaption(std::string& caption) {
  caption = GetCaption();
  if (TStructureJump* jump = Settings().Jump.get()) {
    std::string detail;
    jump->GetInstanceCaption(detail);
    caption += " \"" + detail + "\"";
  }
}

void TPageTemplateStructureElementJumpMark::FillMarkInfo(const Ref<ITree>&, const Ref<IInterface>& currentObject,
                                                         const Ref<IJumpMarkInfo>& markInfo) {
  if (!markInfo) return;
  const std::string& name = Settings().MarkName;
  // An empty name gives a mark that is not valid and has no object. Otherwise the mark points at
  // the current object.
  markInfo->SetObject(name.empty() ? nullptr : currentObject);
  markInfo->SetValid(!name.empty());
  markInfo->SetName(name);
}

void TPageTemplateStructureElementJumpMark::GetInstanceCaption(std::string& caption) {
  caption = GetCaption();
  if (!Settings().MarkName.empty()) caption += " \"" + Settings().MarkName + "\"";
}

bool TPageTemplateStructureElementLoop::IsTriggered(const Ref<IInterface>& currentObject,
                                                    const Ref<IInterface>& loopStartObject, std::uint8_t& objectValid,
                                                    bool first, const Ref<IInterfaceList>& jumpMarks,
                                                    const Ref<IInterface>& renderer) {
  TStructureEvent* event = Settings().Event.get();
  // A loop without an event always triggers, the opposite of an event node without one.
  return !event || event->IsTriggered(currentObject, loopStartObject, objectValid, first, jumpMarks, renderer);
}

// Mode 0 only stops, 1 only counts and 2 does both; any other value does neither.
bool TPageTemplateStructureElementLoop::StopsOnTrigger() { return Settings().Mode == 0 || Settings().Mode == 2; }

bool TPageTemplateStructureElementLoop::CountsOnTrigger() { return Settings().Mode == 1 || Settings().Mode == 2; }

void TPageTemplateStructureElementLoop::GetInstanceCaption(std::string& caption) {
  TStructureEvent* event = Settings().Event.get();
  // With an event the caption reads "<loop caption> bis <event caption>" followed by two spaces;
  // otherwise it is the loop's caption alone.
  caption = event ? std::string(GetCaption()) + " bis " + PluginCaption(*event) + "  " : GetCaption();
}

// ---- Registration

void InitStructureElementsModule() {
  for (auto staticClass : kNodeClasses) RegisterClass(staticClass());
  // The node classes are registered at once. The two jump plug-ins are registered only when the
  // deferred procedures run after initialization.
  GetAfterInitialization()->AddProc([] {
    RegisterObjectPluginClass(TStructureJumpToListBegin::StaticClass());
    RegisterObjectPluginClass(TStructureJumpToJumpMark::StaticClass());
  });
}

void FinalizeStructureElementsModule() {
  // The plug-ins are removed first, then the node classes, reversing the order of registration.
  UnregisterObjectPlugin(TStructureJumpToListBegin::StaticClass(), true);
  UnregisterObjectPlugin(TStructureJumpToJumpMark::StaticClass(), true);
  for (auto staticClass : kNodeClasses) UnRegisterClass(staticClass());
}

}  // namespace ost
