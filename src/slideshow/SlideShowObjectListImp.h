// TSlideShowObjectList: the ordered children of a document or of a collection object. An owning
// list attaches its objects (owning list, index, change callback to the document), renumbers them
// and frees those it deletes; a non-owning list is a plain view. The list keeps tracks consistent in
// chapters and collages, makes GUIDs unique when the document asks for it, reads and writes object
// lists, and walks the tree in pre-order.
//
// Stored list (recursive): chunk 1026 holding the int32 count, then per object its record (chunk
// 1025) followed, for a collection with a child list, by that child list the same way.
//
// The list answers ITreeItemList and ISelf through a face that lives inside it (the list's own
// Add, Remove and GetItem keep their object forms); the interface forms resolve items through
// ISlideShowObject to the objects.
//
// Threads: a list belongs to the thread that owns its document (the main thread); only its counting
// is safe from other threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/ObjectListEvent.h"
#include "framework/TreeInt.h"
#include "slideshow/SlideShowObjectImp.h"

namespace ost {

// Object lists nest at most this deep in a stored document: deeper nesting is damage.
inline constexpr int kMaxObjectTreeDepth = kMaxPluginTreeDepth;
// An object record that gave no object: its index in reading order (from 0) and why.
inline constexpr const char* SObjectRecordNotRead = "das Objekt %s (gezählt ab 0) kann nicht gelesen werden: %s";

// Flags of ReadFromStream.
enum : std::uint32_t {
  kListReadFailedObject = 1,  // an object record could not be read or was dropped
  kListReadIntoCollage = 2,   // a chapter's children go into the collage that read it
};

// What ReadFromStream is told and answers besides its count.
struct TObjectListReadContext {
  // Content size of a list head already read by the caller; 0: the head is read here.
  std::int32_t Size = 0;
  // Objects accepted: -1 no limit; 0 or below (other than -1) drops every object read.
  std::int32_t Limit = -1;
  // Index of the first insertion; -1 appends.
  std::int32_t Index = -1;
  // Out: kListRead... bits.
  std::uint32_t Flags = 0;
  // Increased for every 1025 and 1026 chunk taken (the document skips them afterwards).
  std::int32_t Consumed = 0;
  // Out: an error ended reading (damaged chunk, nesting beyond the limit).
  bool Damaged = false;
  // Object records met so far, in reading order through the nested lists (the index the next one
  // gets in FailedObject).
  std::int32_t Records = 0;
  // Out: the first record that gave no object, its index and why; empty when every record did.
  std::string FailedObject;
  // Out: when reading ended before a list had all the objects it counts, the index (as in Records)
  // of the first object it lost; -1 when none was lost.
  std::int32_t LostFrom = -1;
  // With Undo every object read is recorded in the open insert step (with UndoGroup in a group of
  // its own, closed when something was read and cancelled otherwise); with AddUpdates each gets an
  // update record. Both need a document.
  bool Undo = false;
  bool UndoGroup = false;
  bool AddUpdates = false;
};

// What an editing operation records: undo steps (Undo; UndoGroup opens a group of its own around
// the operation) and update records in the document's list (AddUpdates).
struct TEditOptions {
  bool Undo = false;
  bool UndoGroup = false;
  bool AddUpdates = false;
};

class TSlideShowObjectList;

// The tree face of an object list.
class TSlideShowObjectListFace : public Implements<TAggregatedObject, ISelf, ITreeItemList> {
  OST_CLASS(TSlideShowObjectListFace, TAggregatedObject)

 public:
  explicit TSlideShowObjectListFace(TSlideShowObjectList* list);

  // The owner's identity (the document, the collection object, another list); nil without owner.
  Ref<IInterface> GetOwner() override;
  // Takes a document, an object or a list behind the interface; anything else leaves no owner.
  void SetOwner(const Ref<IInterface>& owner) override;
  int GetCount() override;
  Ref<ITreeItem> GetItem(int index) override;
  void SetItem(int index, const Ref<ITreeItem>& item) override;
  // -1 (nothing added) for an item that is no slide-show object.
  int Add(const Ref<ITreeItem>& item) override;
  void Insert(int index, const Ref<ITreeItem>& item) override;
  int IndexOf(const Ref<ITreeItem>& item) override;
  void Delete(int index) override;
  int Remove(const Ref<ITreeItem>& item) override;
  void Clear() override;
  bool GetOwnsObjects() override;
  void SetOwnsObjects(bool value) override;
  TObject* GetSelf() override;

 private:
  TSlideShowObjectList* list_;
};

class TSlideShowObjectList : public TObjectListEvent {
  OST_CLASS(TSlideShowObjectList, TObjectListEvent)

 public:
  // Owning list of Owner (a TSlideShowBase, a TSlideShowObject, another list, or nullptr).
  TSlideShowObjectList() : TSlideShowObjectList(nullptr, true) {}
  explicit TSlideShowObjectList(TObject* owner, bool ownsObjects = true);

  // IInterface, ITreeItemList and ISelf (through the face), then the list's own.
  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override;

  TSlideShowObject* Item(int index) const;
  TSlideShowObject* FirstObject() const { return Item(0); }
  TSlideShowObject* LastObject() const { return Item(GetCount() - 1); }
  // The last item, descending through the last child of non-empty child lists.
  TSlideShowObject* GetLastDescendant() const;

  TObject* Owner() const { return owner_; }
  // Owning: the owner's tree makes the items' GUIDs unique first; then every item is attached.
  void SetOwner(TObject* owner);
  // The document reached through the owner chain; nullptr when there is none.
  TSlideShowBase* GetSlideShow() const;
  // The object that owns the list; nullptr when the owner is no object.
  TSlideShowObject* OwnerObject() const;
  // The owner when the list holds its children (a collection's items), whose time may change with
  // the list; nullptr for a list the owner keeps in another role (a composite's expansion).
  TSlideShowObject* OwnerCollection() const;
  bool RenumberItems = true;

  // Track rules, unique GUIDs, attaching (see the algorithms in the .cpp).
  int AddObject(TSlideShowObject* obj);
  void InsertObject(int index, TSlideShowObject* obj);
  int Add(TObject* obj) override;
  void Insert(int index, TObject* obj) override;
  void SetItem(int index, TObject* obj) override;
  int Remove(TObject* obj) override;
  // Without FreeIt the object leaves the list alive and detached; the caller owns it.
  int RemoveObject(TSlideShowObject* obj, bool freeIt);
  void Delete(int index) override;
  void DeleteItem(int index, bool freeIt);
  void Move(int curIndex, int newIndex) override;
  void Replace(TSlideShowObject* oldObj, TSlideShowObject* newObj);
  // Puts Replacement at Index in place of the object there, which leaves the list alive and detached
  // and is answered (the caller owns it). The replacement is to take the object's place in time (the
  // same offset, track and duration): nothing else moves, so no other object's index or start is
  // touched and the exchange costs the same in a list of any length.
  TSlideShowObject* ExchangeObject(int index, TSlideShowObject* replacement);
  // Clears, takes Source's ownership; owning: copies of Source's objects (with new GUIDs).
  void Assign(TSlideShowObjectList* source);
  // A new list without owner, same ownership, assigned from this one; the caller owns it.
  TSlideShowObjectList* CloneList();
  // Adds every Source item and, depth first, its descendants.
  void AddFlattened(TSlideShowObjectList* source);

  virtual void EnsureUniqueGUIDs(TSlideShowObject* obj);
  virtual void AttachObject(TSlideShowObject* obj);
  void AttachAll();
  // Renumbers the objects from From on and clears the cached start times the change moved.
  void UpdateIndexes(int from);
  // Clears the cached start times of the playable objects from From on.
  void InvalidateStartTimes(int from);
  void Sort(const std::function<int(TSlideShowObject*, TSlideShowObject*)>& compare);
  void SortTree(const std::function<int(TSlideShowObject*, TSlideShowObject*)>& compare, bool recursive);

  bool ContainsGUID(const TGUID& guid);
  bool IsGUIDUsed(const TGUID& guid);
  void CollectGUIDs(Ref<IGUIDList>& list);
  void CollectAllGUIDs(Ref<IGUIDList>& list);
  // Every item followed by its descendants, in pre-order.
  void CollectObjects(std::vector<TSlideShowObject*>& list);
  // Items including all descendants.
  int GetTotalCount();

  bool WriteToStream(IZirpStream& stream);
  // The list in a chunked stream without header (format type and version 1281) over Stream.
  bool SaveToStream(TStream& stream);
  // The list as a chunked-stream file; the file is replaced only when every object was written.
  bool SaveToFile(const std::string& fileName);
  // Reads a list written by SaveToStream from Stream's position.
  int LoadFromStream(TStream& stream, TObjectListReadContext& context);
  // Reads an object list from the stream's position; the number of passes made, negated when an
  // error ended reading.
  int ReadFromStream(IZirpStream& stream, TObjectListReadContext& context);

  // Inserts the objects of Source (or, with CloneItems, copies of them without children) at Index
  // (-1: appended), in order; each inserted object is also appended to Inserted when given. In a
  // collage they start without offset and last as long as the collage.
  bool InsertObjects(const std::vector<TSlideShowObject*>& source, int index, std::vector<TSlideShowObject*>* inserted,
                     bool cloneItems, const TEditOptions& edit = {});
  // Moves the objects of Source (from anywhere in this or another document), in Source's order, into
  // this list before MoveIndex (-1: at the end). An object never moves into its own subtree.
  // FirstTrack and LastTrack: see the .cpp. With Edit.Undo each move is recorded (an object that a
  // collage fits to itself gets its data recorded before).
  void MoveObjects(const std::vector<TSlideShowObject*>& source, std::int32_t& firstTrack, std::int32_t& lastTrack,
                   int moveIndex, const TEditOptions& edit = {});

  // Puts the list on the clipboard (GetClipboard) as an object list; False when it could not be
  // written or the clipboard refused it.
  bool CopyToClipboard();
  // Inserts the object list on the clipboard at Index (-1 appends) as one undo group with a move
  // group chained to it (the pasted objects take the track of the item before Index, empty tracks
  // go, and with OwnTracks they get a track of their own); update records for each. True without
  // an object list on the clipboard; False when nothing could be read or inserted. Pasted receives
  // the objects. The list does not look at the keyboard: the caller says whether the objects get
  // own tracks. The editor window's paste (Ctrl+V) asks for none: it offers no paste onto own
  // tracks (Alt held with the paste does nothing more).
  bool PasteFromClipboard(int index, std::vector<TSlideShowObject*>* pasted = nullptr, bool ownTracks = false);
  bool AppendFromClipboard() { return PasteFromClipboard(-1); }

  void RemoveEmptyTracks(const std::vector<TSlideShowObject*>* except, bool undo);
  void RemoveEmptyTracksExcept(TSlideShowObject* obj, bool undo);

  // Pre-order successor (nil: the first item); with Climb past the end of child lists.
  TSlideShowObject* GetNextObject(TSlideShowObject* obj, bool climb);
  TSlideShowObject* GetPreviousObject(TSlideShowObject* obj);
  TSlideShowObject* GetSuccessor(TSlideShowObject* obj);

  std::int32_t GetTotalDuration();
  std::int32_t FitToDuration(std::int32_t target, TSlideShowObjectList* measure, int maxPasses, double tolerance,
                             double minChange);

 protected:
  void Notify(TObject* obj, TListNotification action) override;

 private:
  int ReadList(IZirpStream& stream, TObjectListReadContext& context, int depth);
  bool IsOwnSubtree(TSlideShowObject* obj);

  TObject* owner_ = nullptr;
  TSlideShowObjectListFace face_{this};
};

// The slide-show object behind a tree item or another interface; nullptr when there is none.
TSlideShowObject* SlideShowObjectOf(const Ref<IInterface>& item);

// Tree tools.
bool IsInSubtreeOf(TSlideShowObject* obj, TSlideShowObject* item);
bool IsInListSubtrees(TSlideShowObject* obj, TSlideShowObjectList* list);
TSlideShowObject* GetCompositeOwner(TSlideShowObject* obj);
TSlideShowObject* GetCompositeOwnerOrSelf(TSlideShowObject* obj);
TSlideShowObject* FindCollageAncestor(TSlideShowObject* obj);
// Gives the objects of List (siblings in a chapter) tracks of their own: the one with the lowest
// index, and the sibling after the one with the highest, move to a track no one before them shares.
// With Undo and OwnGroup one move step with chain flag GroupFlag holds it all.
void MoveObjectsToOwnTrack(const std::vector<TSlideShowObject*>& list, bool undo, bool ownGroup,
                           std::uint8_t groupFlag);
// Follows the path from List: nullptr when an index is out of range or a step has no child list.
TSlideShowObject* FindObjectByPath(TSlideShowObjectList* list, const Ref<IPath>& path);
// Inserts Obj at the path, creating missing child lists; False when a step is no collection.
bool InsertObjectAtPath(TSlideShowObjectList* list, TSlideShowObject* obj, const Ref<IPath>& path);

}  // namespace ost
