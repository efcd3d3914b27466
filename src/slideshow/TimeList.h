// TTimeList: the timeline of a document as the player sees it. One entry per object that plays on
// its own, with its begin and end in show time, sorted by begin. The player finds here what is
// visible at a time, what starts or ends next, and what falls into its look-ahead window.
//
// An object enters when it and every ancestor are enabled, it is no chapter (a chapter's children
// enter instead), no collage lies above it (a collage draws its children itself), it is no
// expandable composite and no part of one (the expansion plays instead, unless the composite says
// through IExpandedReady that it draws frames of its own). An entry's end is its begin plus the
// object's duration, held at the largest show time.
//
// Threads: a time list is used by one thread at a time (the player's); it reads the tree, so the
// tree must not change meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "slideshow/SlideShowObjectListImp.h"

namespace ost {

struct TTimeListItem {
  std::int32_t Begin = 0;  // ms, show time
  std::int32_t End = 0;    // Begin + the object's duration
  TSlideShowObject* Object = nullptr;  // not owned
};

class TTimeList {
 public:
  TTimeList() = default;
  TTimeList(const TTimeList&) = delete;
  TTimeList& operator=(const TTimeList&) = delete;
  virtual ~TTimeList() = default;

  virtual bool IsTimelineObject(TSlideShowObject* obj);
  // The first object of Show (in pre-order) that would play on its own time, or through its
  // expansion, with a duration of 0 or less, which no show time can play; its duration in Duration.
  // Nullptr when every such object lasts.
  static TSlideShowObject* FindUnplayableDuration(TSlideShowBase* show, std::int32_t& duration);
  // The object's start in the whole show, computed afresh; -1 when it is not playable.
  virtual std::int32_t GetObjectStartTime(TSlideShowObject* obj);

  int GetCount() const { return static_cast<int>(items_.size()); }
  const TTimeListItem& GetItem(int index) const { return items_.at(static_cast<std::size_t>(index)); }
  // Nullptr when the object has no entry.
  const TTimeListItem* FindItem(TSlideShowObject* obj) const;
  void Remove(TSlideShowObject* obj);
  void Clear() { items_.clear(); }
  // Appends an entry for a playable timeline object; others are passed over.
  void AddObject(TSlideShowObject* obj);
  // Appends an entry as it stands (copies, tests).
  void AddItem(const TTimeListItem& item) { items_.push_back(item); }
  // Every object of the show in pre-order, then sorted by begin.
  void LoadFromSlideShow(TSlideShowBase* show);
  void SortByBegin();
  void SortByEnd();

  // A new non-owning list (no owner) of the objects with Begin <= T < End, in list order.
  TOwned<TSlideShowObjectList> GetObjectsAt(std::int32_t t) const;
  // The smallest Begin after T (at T too with IncludeT) and the smallest End among the entries that
  // begin there; False and -1, -1 when none. Needs the begin order.
  bool FindNextStart(std::int32_t t, bool includeT, std::int32_t& begin, std::int32_t& end) const;
  // The first entry in end order that ends after T; False and -1, -1 when none. Leaves the list in
  // begin order.
  bool FindNextEnd(std::int32_t t, std::int32_t& begin, std::int32_t& end);
  // Begin: the begin of the last entry (in begin order, among those beginning before T) that ended
  // before T, else the first entry's begin; End: FindNextEnd from that begin. False for an empty list.
  bool FindPreviousRange(std::int32_t t, std::int32_t& begin, std::int32_t& end);
  // Copies of the entries with Begin <= T < End.
  std::unique_ptr<TTimeList> CopyItemsAt(std::int32_t t) const;
  // Copies of the entries that begin in [From, To), cover the whole range or end in (From, To];
  // with IncludeNext, when none was copied, the first entry that begins after To.
  std::unique_ptr<TTimeList> CopyItemsInRange(std::int32_t from, std::int32_t to, bool includeNext) const;

 private:
  // AddObject with the object's begin when it is known (Begin not null).
  void AddObject(TSlideShowObject* obj, const std::int32_t* begin);

  std::vector<TTimeListItem> items_;
};

}  // namespace ost
