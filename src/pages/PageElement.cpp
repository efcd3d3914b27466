#include "pages/PageElement.h"

#include "framework/GUIDListImp.h"
#include "framework/OwnerTools.h"
#include "persistence/PluginStreaming.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/StringUtils.h"
#include "platform/SysUtils.h"

namespace ost {

// ---- TPageElement

TPageElement::TPageElement() { NewGUID(id_); }

void TPageElement::AfterConstruction() {
  TInterfacedPlugin::AfterConstruction();
  // The settings class is a virtual choice of the element class, made once the object is whole.
  properties_ = CreateOwnedAs<TPageElementProperties>(GetPropertiesClass());
  if (!properties_) properties_ = MakeOwned<TPageElementProperties>();
  properties_->Element = this;
}

void TPageElement::Changed(std::int32_t kind, std::uint8_t flags) {
  if (OnChange) OnChange(this, kind, flags);
}

bool TPageElement::SaveToZirpStream(TZirpStream& stream) {
  try {
    TWriteSubChunkScope chunk(stream);
    const bool result = properties_->SaveToZirpStream(stream);
    WriteStreamGUID(stream, id_);
    chunk.Close();
    return result;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TPageElement::LoadFromZirpStream(TZirpStream& stream) {
  try {
    TReadSubChunkScope chunk(stream);
    const bool result = properties_->LoadFromZirpStream(stream);
    // Data without the ID keeps the one drawn at construction.
    if (!stream.EndOfSubChunk()) ReadStreamGUIDInto(stream, id_);
    return result;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

void TPageElement::Assign(TPersistent* source) {
  if (auto* element = dynamic_cast<TPageElement*>(source)) CopyThroughStream(*element, *this);
}

TPageElement* TPageElement::Clone() { return CloneOfOwnClass(*this); }

std::string TPageElement::GetInstanceCaption() { return PluginClass()->GetCaption(); }

TPageElement* CreatePageElement(const std::string& className) {
  TClass cls = className.empty() ? nullptr : GetClass(className);
  if (!cls || !cls->InheritsFrom(TPageElement::StaticClass())) return nullptr;
  return dynamic_cast<TPageElement*>(cls->Create());
}

std::string ResolveClassName(const std::string& storedName, const TStringList* aliases) {
  std::string result = storedName;
  for (int i = 0; aliases && i < aliases->GetCount(); ++i) {
    const std::string& line = aliases->Get(i);
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos && SameText(line.substr(0, tab), storedName)) result = line.substr(tab + 1);
  }
  return result;
}

void MakeProjectElementIDsUnique(const Ref<IInterface>& start) {
  Ref<IInterface> owner = start;
  for (int depth = 0; owner && depth < 64; ++depth) {
    if (const Ref<IUniqueElementIDs> unique = owner.As<IUniqueElementIDs>()) {
      unique->MakeElementIDsUnique();
      return;
    }
    const Ref<IHasOwner> next = owner.As<IHasOwner>();
    owner = next ? next->GetOwner() : nullptr;
  }
}

// ---- TPageElementList

TPageElement* TPageElementList::Element(int index) const { return dynamic_cast<TPageElement*>(ObjectAt(index)); }

int TPageElementList::Add(TPageElement* element) {
  return TCustomTreeItemList::Add(Ref<ITreeItem>(static_cast<ITreeItem*>(element)));
}

void TPageElementList::AttachItem(TObject* item) {
  auto* element = dynamic_cast<TPageElement*>(item);
  if (!element) return;
  element->GetOnChange()->AddListener(0, TChangeNotifyEvent::Of<&TNotifierRelay::ForwardChange>(&relay_));
  MakeProjectElementIDsUnique(GetOwner());
}

void TPageElementList::ReleaseItem(TObject* item) {
  // A moved element must not report to a list it left.
  if (auto* element = dynamic_cast<TPageElement*>(item))
    element->GetOnChange()->RemoveListener(TChangeNotifyEvent::Of<&TNotifierRelay::ForwardChange>(&relay_));
}

bool TPageElementList::SaveItem(TZirpStream& stream, TPageElement* element, std::int32_t chunkID) {
  if (!element) return false;
  try {
    stream.BeginWriteChunk(chunkID != 0 ? chunkID : kPageElementChunkID);
    stream.WriteString(element->ClassName());
    const bool result = element->SaveToZirpStream(stream);
    stream.EndWriteChunk();
    return result;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TPageElementList::SaveItems(TZirpStream& stream) {
  bool result = true;
  for (int i = 0; i < GetCount(); ++i) result = SaveItem(stream, Element(i), 0) && result;
  return result;
}

bool TPageElementList::LoadItem(TZirpStream& stream) {
  itemProblem_.clear();
  std::string className;
  try {
    // This system adds no aliases: stored names are used as they are.
    className = ResolveClassName(stream.ReadString(), nullptr);
    TPageElement* element = CreatePageElement(className);
    if (!element) {
      itemProblem_ = Format(SUnknownElementClass, {className});
      return false;
    }
    // Attached and added before its data is read.
    Add(element);
    if (element->LoadFromZirpStream(stream)) return true;
    itemProblem_ = Format(SElementDataNotRead, {className});
    return false;
  } catch (const EZirpError&) {
    // A damaged document: the read ends with the reason.
    throw;
  } catch (const std::exception& e) {
    itemProblem_ = e.what();
    return false;
  }
}

bool TPageElementList::LoadItems(TZirpStream& stream) {
  // The list's stream holds exactly the chunks it counts, or elements would be lost without a word.
  stream.CheckWholeChunks(true);
  LoadProblem.clear();
  bool result = true;
  const std::int32_t count = stream.Header().ChunkCount;
  for (std::int32_t i = 0; i < count; ++i) {
    TZirpChunkHeader header;
    stream.BeginReadChunk(header);
    if (header.ID == kPageElementChunkID && !LoadItem(stream)) {
      if (result) LoadProblem = Format(SElementNotRead, {std::to_string(i), itemProblem_});
      result = false;
    }
    stream.EndReadChunk();
  }
  return result;
}

bool TPageElementList::InsertList(TPageElementList& source, int index, bool cloneItems) {
  BeginUpdate();
  try {
    // A snapshot: moving elements out of Source changes it while we walk.
    std::vector<Ref<ITreeItem>> items;
    for (int i = 0; i < source.GetCount(); ++i) items.push_back(source.GetItem(i));
    for (const Ref<ITreeItem>& item : items) {
      auto* element = dynamic_cast<TPageElement*>(item->GetSelf());
      if (!element) continue;
      if (cloneItems) {
        element = element->Clone();
        if (!element) continue;
      } else if (GetOwnsObjects() && element->GetOwner()) {
        auto* from = dynamic_cast<TCustomTreeItemList*>(GetObjectOfInterface(element->GetOwner()));
        if (from == this) {
          const int old = IndexOf(item);
          if (index != -1 && old >= 0 && old < index) --index;
        }
        // Our reference in Items keeps the element while it leaves its list without being freed.
        if (from) {
          const bool owns = from->GetOwnsObjects();
          from->TOwnerList::SetOwnsObjects(false);
          from->Remove(item);
          from->TOwnerList::SetOwnsObjects(owns);
          element->SetOwner(nullptr);
        }
      }
      if (index == -1) {
        Add(element);
      } else {
        TCustomTreeItemList::Insert(index, Ref<ITreeItem>(static_cast<ITreeItem*>(element)));
        ++index;
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return true;
}

}  // namespace ost
