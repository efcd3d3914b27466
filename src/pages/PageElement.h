// Page elements: what is placed on a page template (pictures, texts, grids, shapes ...). An element
// is a plug-in registered by class name with a settings object of its own class, an ID that
// identifies it inside a project and five change notifiers. A page keeps its elements in a
// TPageElementList, which stores them by class name and passes every change up the document tree.
//
// Element stream form: a sub-chunk holding the settings object's data and the 16 ID bytes.
// Element list form (the content of a nested chunked stream): one chunk ID 256 per element holding
// the class name (string) and the element's sub-chunk.
//
// Threads: none of their own: elements are built and changed by one thread at a time.
#pragma once

#include <string>

#include "framework/ChangeNotifier.h"
#include "pages/NotifyingItemList.h"
#include "persistence/PluginStreaming.h"
#include "persistence/Properties.h"
#include "persistence/PropertyInt.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/FailureReport.h"
#include "platform/StringList.h"

namespace ost {

class TPageElement;
class TSimpleTranslation;

inline constexpr std::int32_t kPageElementChunkID = 256;

// Base of every element settings class: writes and reads nothing of its own.
class TPageElementProperties : public TProperties {
  OST_CLASS(TPageElementProperties, TProperties)

 public:
  // The element the settings belong to (not counted); set by the element.
  TPageElement* Element = nullptr;
};

using TPageElementChangeEvent = TMethod<void(TPageElement* sender, std::int32_t kind, std::uint8_t flags)>;

class TPageElement : public Implements<TInterfacedPlugin, ISelf, IItemGUID, ITreeNotifiers, ITreeItem> {
  OST_CLASS(TPageElement, TInterfacedPlugin)

 public:
  TPageElement();

  // Bound by the owning page template.
  TPageElementChangeEvent OnChange;

  // Calls OnChange when a handler is bound.
  virtual void Changed(std::int32_t kind, std::uint8_t flags);
  // The category caption of the class ('' here).
  virtual std::string GetCategory() const { return {}; }
  // The class of the settings object; descendants answer their own.
  virtual TClass GetPropertiesClass() const { return TPageElementProperties::StaticClass(); }
  // Never raise: any exception answers False.
  virtual bool LoadFromZirpStream(TZirpStream& stream);
  virtual bool SaveToZirpStream(TZirpStream& stream);
  // A new element of the own class with the settings and the ID of this one; its creator owns it.
  virtual TPageElement* Clone();
  // Copies the stream form of a page element; other sources are ignored.
  void Assign(TPersistent* source) override;
  virtual std::string GetInstanceCaption();
  virtual void ReleaseCache() {}
  virtual void ExportTexts(TStringList&) {}
  virtual void ImportTexts(TSimpleTranslation&) {}

  TPageElementProperties* Properties() const { return properties_.get(); }
  const TGUID& ID() const { return id_; }

  // IItemGUID
  void SetItemGUID(const TGUID& guid) override { id_ = guid; }
  TGUID GetItemGUID() override { return id_; }
  // ITreeNotifiers
  Ref<IChangeNotifier> GetOnChange() override { return relay_.OnChange; }
  Ref<IChangeNotifier> GetOnItemAdded() override { return relay_.OnItemAdded; }
  Ref<IChangeNotifier> GetOnItemDeleting() override { return relay_.OnItemDeleting; }
  Ref<IChangeNotifier> GetOnItemChanged() override { return relay_.OnItemChanged; }
  Ref<IChangeNotifier> GetOnItemAttached() override { return relay_.OnItemAttached; }
  void BeginUpdate() override {}
  void EndUpdate() override {}
  // ITreeItem: a leaf.
  Ref<IInterface> GetOwner() override { return owner_; }
  void SetOwner(const Ref<IInterface>& owner) override { owner_ = owner; }
  Ref<ITreeItemList> GetChildren() override { return nullptr; }
  void FreeChildren() override {}
  Ref<ITreeItemList> GetChildList() override { return nullptr; }
  TObject* GetSelf() override { return this; }
  bool HasChildren() override { return false; }

  void AfterConstruction() override;

 private:
  TOwned<TPageElementProperties> properties_;
  TGUID id_{};
  Ref<IInterface> owner_;
  TNotifierRelay relay_;
};

// Dest reads what Source writes into a header-less chunked stream in memory; nothing happens when
// Source fails to write; a failure while reading goes to the log (Dest keeps what it read so far).
template <class T>
void CopyThroughStream(T& source, T& dest) {
  if (&source == &dest) return;
  try {
    TMemoryStream memory;
    TZirpStreamWinTypes stream(&memory, zmNoHeader);
    if (!source.SaveToZirpStream(stream)) return;
    stream.Seek(0);
    dest.LoadFromZirpStream(stream);
  } catch (...) {
    ReportCaughtFailure("Ein Seitenelement konnte nicht vollständig kopiert werden");
  }
}

// Settings records: Write or Read inside a sub-chunk of its own; any exception answers False. What
// Read leaves unread of the sub-chunk is skipped.
template <class F>
bool WriteSettingsSubChunk(TZirpStream& stream, F&& write) {
  try {
    TWriteSubChunkScope chunk(stream);
    write();
    chunk.Close();
    return true;
  } catch (...) {  // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}
template <class F>
bool ReadSettingsSubChunk(TZirpStream& stream, F&& read) {
  try {
    TReadSubChunkScope chunk(stream);
    read();
    return true;
  } catch (...) {  // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

// A new object of Obj's own class, made by its virtual constructor and assigned from Obj; the caller
// owns it. A failing Assign frees the new object and passes on.
template <class T>
T* CloneOfOwnClass(T& obj) {
  TOwned<T> copy = CreateOwnedAs<T>(obj.ClassType());
  if (copy) copy->Assign(&obj);
  return copy.detach();
}

// A new element of the registered class of that name, owned by the caller; nullptr for names of no
// page-element class.
TPageElement* CreatePageElement(const std::string& className);

// Maps a stored class name through alias lines ("old<TAB>new"); the last matching line wins.
std::string ResolveClassName(const std::string& storedName, const TStringList* aliases);

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
class TPageElementList : public TNotifyingItemList {
  OST_CLASS(TPageElementList, TNotifyingItemList)

 public:
  // One element per chunk ID 256 of the stream's header count; other chunks are skipped. True only
  // when every element was read; LoadProblem then names the first element that was not, and why. A
  // stream whose counted chunks do not account for it exactly (a list cut short, or counting fewer
  // elements than it holds) raises EZirpError, as does a damaged element's chunked data.
  virtual bool LoadItems(TZirpStream& stream);
  // Every element in list order; True only when every element was written.
  virtual bool SaveItems(TZirpStream& stream);
  // One chunk with ChunkID (256 when 0): class name and the element's data.
  virtual bool SaveItem(TZirpStream& stream, TPageElement* element, std::int32_t chunkID);
  // One element from the current chunk; an unknown class adds nothing and answers False. Why it
  // answered False is kept for LoadItems.
  virtual bool LoadItem(TZirpStream& stream);
  // Moves (or, with CloneItems, copies) all elements of Source to Index (-1 appends).
  virtual bool InsertList(TPageElementList& source, int index, bool cloneItems);

  TPageElement* Element(int index) const;
  int Add(TPageElement* element);

  // Why the last LoadItems answered False; empty after a success.
  std::string LoadProblem;

 protected:
  void AttachItem(TObject* item) override;
  void ReleaseItem(TObject* item) override;

 private:
  std::string itemProblem_;  // why the last LoadItem answered False
};
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// Why an element of a stored list was not read: its place in the list (counted from 0) and why.
inline constexpr const char* SElementNotRead = "das Element %s (gezählt ab 0) kann nicht gelesen werden: %s";
inline constexpr const char* SUnknownElementClass = "unbekannte Elementklasse \"%s\"";
inline constexpr const char* SElementDataNotRead = "die Daten des Elements der Klasse \"%s\" können nicht gelesen werden";

// Asks the first owner up Start's owner chain that makes element IDs unique to do so.
void MakeProjectElementIDsUnique(const Ref<IInterface>& start);

// The project's interface that keeps element IDs unique (asked on every attach).
class IUniqueElementIDs : public IInterface {
  OST_INTERFACE(IInterface, "{187B9AC6-2E52-4B7B-A4F5-4F3D3C1B8E10}")
  virtual void MakeElementIDsUnique() = 0;
};

}  // namespace ost
