// The initialization steps of one object: each step has an id the object knows, the level it
// belongs to and an estimated cost in ms. The list keeps its steps sorted by level, then by cost, so
// that the cheapest step of the lowest level comes first, and records the level being worked on
// (-1 at creation, -2 once everything is done).
//
// Threads: a list belongs to whichever side initializes its object at the time (one thread at a
// time; the hand-over is the object's ready event).
#pragma once

#include <cstdint>
#include <vector>

namespace ost {

inline constexpr std::int32_t kInitLevelNone = -1;
inline constexpr std::int32_t kInitLevelDone = -2;
// AddInitSteps with this level adds the steps of every level.
inline constexpr std::int32_t kInitAllLevels = -3;

struct TSlideShowObjectInitialization {
  std::int32_t Id = 0;
  std::int32_t Level = 0;
  std::int32_t Cost = 0;
};

class TSlideShowObjectInitializationList {
 public:
  // Inserts Step in its sorted place (after steps of the same level and cost).
  void Add(const TSlideShowObjectInitialization& step);
  int Count() const { return static_cast<int>(steps_.size()); }
  const TSlideShowObjectInitialization& GetItem(int index) const { return steps_.at(static_cast<std::size_t>(index)); }
  const TSlideShowObjectInitialization* First() const { return steps_.empty() ? nullptr : &steps_.front(); }
  const TSlideShowObjectInitialization* Last() const { return steps_.empty() ? nullptr : &steps_.back(); }
  void Delete(int index);
  void Clear() { steps_.clear(); }
  // -1 when no step has Id.
  int IndexOfId(std::int32_t id) const;
  void DeleteById(std::int32_t id);
  std::int64_t TotalCost() const;
  std::int32_t GetLevel() const { return level_; }
  void SetLevel(std::int32_t level) { level_ = level; }

 private:
  std::vector<TSlideShowObjectInitialization> steps_;
  std::int32_t level_ = kInitLevelNone;
};

}  // namespace ost
