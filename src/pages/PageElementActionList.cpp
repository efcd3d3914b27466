/*
 * Each item pairs an event name with an action object it owns, and the list owns its items, so
 * removing an item frees its action. Lookups lower-case the asked name and scan the items in
 * order, returning the first match. SetAction swaps ownership: the list keeps the new action and
 * the caller gets back the old one. The stream form holds the count in its own sub-chunk, then
 * each item's name and a data sub-chunk, then Extra. The settings class stores the whole list in a
 * sub-chunk after its base settings.
 */
#include "pages/PageElementActionList.h"

#include "persistence/PluginStreaming.h"
#include "platform/StringUtils.h"

namespace ost {

// ---- TPageElementActionListItem

void TPageElementActionListItem::SetEventName(const std::string& name) { eventName_ = LowerCase(name); }

// After the swap the parameter holds the previous action, so the caller frees it unless they keep
// it.
TOwned<TPageElementAction> TPageElementActionListItem::SetAction(TOwned<TPageElementAction> action) {
  std::swap(action_, action);
  return action;
}

// ---- TPageElementActionList

TPageElementActionListItem* TPageElementActionList::Item(int index) const {
  return dynamic_cast<TPageElementActionListItem*>(GetItem(index));
}

int TPageElementActionList::IndexOf(const std::string& eventName) {
  // SetEventName lower-cases names, so "OnClick" finds an item set as "onclick".
  const std::string name = LowerCase(eventName);
  for (int i = 0; i < GetCount(); ++i)
    if (Item(i) && Item(i)->GetEventName() == name) return i;
  return -1;
}

TPageElementActionListItem* TPageElementActionList::FindItem(const std::string& eventName) {
  const int index = IndexOf(eventName);
  return index < 0 ? nullptr : Item(index);
}

TPageElementAction* TPageElementActionList::GetAction(const std::string& eventName) {
  TPageElementActionListItem* item = FindItem(eventName);
  return item ? item->GetAction() : nullptr;
}

TOwned<TPageElementAction> TPageElementActionList::SetAction(const std::string& eventName,
                                                             TOwned<TPageElementAction> action) {
  // An existing item keeps its place; only its action changes, and the old one goes back to the
  // caller.
  if (TPageElementActionListItem* item = FindItem(eventName)) return item->SetAction(std::move(action));
  TOwned<TPageElementActionListItem> item(New<TPageElementActionListItem>());
  item->SetEventName(eventName);
  item->SetAction(std::move(action));
  // Add runs before detach, so if Add raises, TOwned still frees the item.
  Add(item.get());
  item.detach();  // the list owns it now
  return nullptr;
}

std::int32_t TPageElementActionList::Execute(const std::string& eventName, std::int32_t a, std::int32_t b) {
  TPageElementAction* action = GetAction(eventName);
  return action ? action->Execute(a, b) : 0;
}

bool TPageElementActionList::SaveToZirpStream(TZirpStream& stream) {
  try {
    {
      TWriteSubChunkScope count(stream);
      stream.WriteInteger(GetCount());
      count.Close();
    }
    bool result = true;
    for (int i = 0; i < GetCount(); ++i) {
      TPageElementActionListItem* item = Item(i);
      // A missing item still writes an empty name and an empty sub-chunk, so the items written
      // still match the stored count.
      stream.WriteString(item ? item->GetEventName() : std::string());
      TWriteSubChunkScope data(stream);
      if (TPageElementAction* action = item ? item->GetAction() : nullptr) {
        stream.WriteString(action->ClassName());
        // The call comes before the &&, so the remaining actions are still written after one
        // fails.
        result = action->SaveToZirpStream(stream) && result;
      }
      data.Close();
    }
    stream.WriteString(Extra);
    return result;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TPageElementActionList::LoadFromZirpStream(TZirpStream& stream) {
  try {
    std::int32_t count = 0;
    {
      TReadSubChunkScope chunk(stream);
      count = stream.ReadInteger();
    }
    bool result = true;
    // Every item takes at least its name's length word, so a damaged count ends at the data's end.
    for (std::int32_t i = 0; i < count; ++i) {
      auto* item = New<TPageElementActionListItem>();
      // The item is added before its data is read, so it stays in the list even when its action is
      // left out.
      Add(item);
      item->eventName_ = stream.ReadString();
      TReadSubChunkScope data(stream);
      // An empty data sub-chunk stands for an item stored without an action.
      if (stream.EndOfSubChunk()) continue;
      TClass cls = GetClass(stream.ReadString());
      if (!cls || !cls->InheritsFrom(TPageElementAction::StaticClass())) continue;
      TOwned<TPageElementAction> action = CreateOwnedAs<TPageElementAction>(cls);
      if (!action) continue;
      result = action->LoadFromZirpStream(stream) && result;
      item->action_ = std::move(action);
    }
    Extra = stream.ReadString();
    return result;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

TPageElementAction* GetOnClickAction(TPageElementActionList& list) { return list.GetAction("onclick"); }

// ---- TActionListPageElementProperties

TActionListPageElementProperties::TActionListPageElementProperties() : actions_(MakeOwned<TPageElementActionList>()) {}

bool TActionListPageElementProperties::SaveToZirpStream(TZirpStream& stream) {
  bool result = false;
  // The result is captured inside the lambda because WriteSettingsSubChunk reports only whether
  // the sub-chunk was written; if the base write fails, the && skips the actions.
  return TVisiblePageElementProperties::SaveToZirpStream(stream) &&
         WriteSettingsSubChunk(stream, [&] { result = actions_->SaveToZirpStream(stream); }) && result;
}

bool TActionListPageElementProperties::LoadFromZirpStream(TZirpStream& stream) {
  // The list's loader appends, so it is emptied first to keep earlier items from staying.
  actions_->Clear();
  bool result = false;
  return TVisiblePageElementProperties::LoadFromZirpStream(stream) &&
         ReadSettingsSubChunk(stream, [&] { result = actions_->LoadFromZirpStream(stream); }) && result;
}

}  // namespace ost
