#include "slideshow/TimeList.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/PlayableSlideShowObject.h"

namespace ost {

namespace {

// The parts of a composite the player expands are played through the copies of the expansion;
// played themselves they would draw (or sound) a second time, on the composite's track. The copies
// may name the composite as their owner too, but they are none of its parts.
bool IsPartOfExpandedComposite(TSlideShowObject* obj) {
  TSlideShowObject* composite = GetCompositeOwner(obj);
  if (!composite || !Supports<IExpandable>(composite)) return false;
  const Ref<IObjectParts> parts = QueryAs<IObjectParts>(composite);
  for (std::int32_t i = 0; parts && i < parts->GetPartCount(); ++i)
    if (parts->GetPart(i) == obj) return true;
  return false;
}

// Whether Obj takes its own time in the show: enabled with all its ancestors, no chapter, no part of
// an expanded composite, not drawn by a collage. Expandable composites count: their expansion plays
// on their time.
bool TakesOwnTime(TSlideShowObject* obj) {
  if (!obj) return false;
  int depth = 0;
  for (TSlideShowObject* o = obj; o && depth <= kMaxObjectTreeDepth; o = o->GetParentObject(), ++depth)
    if (!o->GetEnabled()) return false;
  if (QueryAs<IChapter>(obj)) return false;
  if (IsPartOfExpandedComposite(obj)) return false;
  return FindCollageAncestor(obj) == nullptr;
}

}  // namespace

bool TTimeList::IsTimelineObject(TSlideShowObject* obj) {
  // The composite plays through its expansion: listed, it would stay active (and keep the show
  // from ending) without ever drawing a frame.
  return TakesOwnTime(obj) && !PlaysThroughExpansion(obj);
}

TSlideShowObject* TTimeList::FindUnplayableDuration(TSlideShowBase* show, std::int32_t& duration) {
  duration = 0;
  if (!show || !show->GetRootList()) return nullptr;
  std::vector<TSlideShowObject*> all;
  show->GetRootList()->CollectObjects(all);
  for (TSlideShowObject* obj : all) {
    if (!TakesOwnTime(obj) || !QueryAs<IPlayable>(obj)) continue;
    duration = obj->GetDuration();
    if (duration <= 0) return obj;
  }
  duration = 0;
  return nullptr;
}

std::int32_t TTimeList::GetObjectStartTime(TSlideShowObject* obj) {
  Ref<IPlayable> playable = QueryAs<IPlayable>(obj);
  return playable ? playable->CalcShowStartTime() : -1;
}

const TTimeListItem* TTimeList::FindItem(TSlideShowObject* obj) const {
  for (const TTimeListItem& item : items_)
    if (item.Object == obj) return &item;
  return nullptr;
}

void TTimeList::Remove(TSlideShowObject* obj) {
  auto it = std::find_if(items_.begin(), items_.end(), [&](const TTimeListItem& i) { return i.Object == obj; });
  if (it != items_.end()) items_.erase(it);
}

void TTimeList::AddObject(TSlideShowObject* obj) { AddObject(obj, nullptr); }

void TTimeList::AddObject(TSlideShowObject* obj, const std::int32_t* begin) {
  if (!IsTimelineObject(obj) || !QueryAs<IPlayable>(obj)) return;
  TTimeListItem item;
  item.Begin = begin ? *begin : GetObjectStartTime(obj);
  // A duration near the end of the range must not wrap the end round to before the begin.
  item.End = static_cast<std::int32_t>(
      std::min<std::int64_t>(std::int64_t{item.Begin} + obj->GetDuration(), std::numeric_limits<std::int32_t>::max()));
  item.Object = obj;
  items_.push_back(item);
}

void TTimeList::LoadFromSlideShow(TSlideShowBase* show) {
  items_.clear();
  if (!show || !show->GetRootList()) return;
  // The begins of the list's objects from one walk; the parts of composites, which no list holds,
  // are asked one by one.
  std::unordered_map<TSlideShowObject*, std::int32_t> begins;
  VisitShowStartTimes(show->GetRootList(), [&](TSlideShowObject* obj, std::int32_t start) { begins.emplace(obj, start); });
  std::vector<TSlideShowObject*> all;
  show->GetRootList()->CollectObjects(all);
  for (TSlideShowObject* obj : all) {
    const auto found = begins.find(obj);
    AddObject(obj, found != begins.end() ? &found->second : nullptr);
  }
  SortByBegin();
}

void TTimeList::SortByBegin() {
  std::stable_sort(items_.begin(), items_.end(), [](const TTimeListItem& a, const TTimeListItem& b) {
    return a.Begin < b.Begin;
  });
}

void TTimeList::SortByEnd() {
  std::stable_sort(items_.begin(), items_.end(), [](const TTimeListItem& a, const TTimeListItem& b) {
    return a.End < b.End;
  });
}

TOwned<TSlideShowObjectList> TTimeList::GetObjectsAt(std::int32_t t) const {
  TOwned<TSlideShowObjectList> list = MakeOwned<TSlideShowObjectList>(nullptr, false);
  for (const TTimeListItem& item : items_)
    if (item.Begin <= t && t < item.End) list->AddObject(item.Object);
  return list;
}

bool TTimeList::FindNextStart(std::int32_t t, bool includeT, std::int32_t& begin, std::int32_t& end) const {
  begin = -1;
  end = -1;
  for (const TTimeListItem& item : items_) {
    const bool after = includeT ? item.Begin >= t : item.Begin > t;
    if (!after) continue;
    if (begin == -1) {
      begin = item.Begin;
      end = item.End;
    } else if (item.Begin == begin) {
      end = std::min(end, item.End);
    } else {
      break;
    }
  }
  return begin != -1;
}

bool TTimeList::FindNextEnd(std::int32_t t, std::int32_t& begin, std::int32_t& end) {
  begin = -1;
  end = -1;
  SortByEnd();
  for (const TTimeListItem& item : items_) {
    if (item.End > t) {
      begin = item.Begin;
      end = item.End;
      break;
    }
  }
  SortByBegin();
  return begin != -1 || end != -1;
}

bool TTimeList::FindPreviousRange(std::int32_t t, std::int32_t& begin, std::int32_t& end) {
  begin = -1;
  end = -1;
  if (items_.empty()) return false;
  bool found = false;
  for (const TTimeListItem& item : items_) {
    if (item.Begin >= t) break;
    if (item.End < t) {
      begin = item.Begin;
      found = true;
    }
  }
  if (!found) begin = items_.front().Begin;
  std::int32_t ignored = 0;
  FindNextEnd(begin, ignored, end);
  return true;
}

std::unique_ptr<TTimeList> TTimeList::CopyItemsAt(std::int32_t t) const {
  auto copy = std::make_unique<TTimeList>();
  for (const TTimeListItem& item : items_)
    if (item.Begin <= t && t < item.End) copy->AddItem(item);
  return copy;
}

std::unique_ptr<TTimeList> TTimeList::CopyItemsInRange(std::int32_t from, std::int32_t to, bool includeNext) const {
  auto copy = std::make_unique<TTimeList>();
  for (const TTimeListItem& item : items_) {
    const bool beginsInside = item.Begin >= from && item.Begin < to;
    const bool covers = item.Begin <= from && item.End >= to;
    const bool endsInside = item.End > from && item.End <= to;
    if (beginsInside || covers || endsInside) copy->AddItem(item);
  }
  if (includeNext && copy->GetCount() == 0) {
    for (const TTimeListItem& item : items_) {
      if (item.Begin > to) {
        copy->AddItem(item);
        break;
      }
    }
  }
  return copy;
}

}  // namespace ost
