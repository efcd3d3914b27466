/*
 * Orders, prefix-tests and prints index paths, treating a nil path as one with no entries where a
 * count is needed.
 */
#include "slideshow/PathTools.h"

#include <algorithm>

namespace ost {

namespace {

std::int32_t CountOf(const Ref<IPath>& path) { return path ? path->GetCount() : 0; }

}  // namespace

int ComparePaths(const Ref<IPath>& a, const Ref<IPath>& b) {
  if (a == b) return 0;
  const std::int32_t countA = CountOf(a), countB = CountOf(b);
  for (std::int32_t i = 0; i < std::min(countA, countB); ++i) {
    const std::int32_t x = a->GetItem(i), y = b->GetItem(i);
    if (x != y) return x < y ? -1 : 1;
  }
  // With equal leading entries the shorter path comes first: [0, 2] before [0, 2, 1].
  return countA == countB ? 0 : (countA < countB ? -1 : 1);
}

bool PathStartsWith(const Ref<IPath>& path, const Ref<IPath>& other, std::int32_t n) {
  if (!path) return false;
  const std::int32_t count = path->GetCount();
  // For Path [1, 3, 5] and N = 2, only the first two entries are compared.
  if (n <= 0 || n > count) n = count;
  if (!other) return true;
  if (other->GetCount() < n) return false;
  for (std::int32_t i = 0; i < n; ++i)
    if (path->GetItem(i) != other->GetItem(i)) return false;
  return true;
}

bool IsPathAbove(const Ref<IPath>& path, const Ref<IPath>& other, std::int32_t n) {
  if (!path) return false;
  const std::int32_t count = path->GetCount();
  if (n < 1 || n > count) n = count;
  // A nil Other counts 0 and is never below; Path [1, 3], Other [1, 3, 0] and N = 0 give true.
  return PathStartsWith(path, other, n) && CountOf(other) > n;
}

std::string PathToText(const Ref<IPath>& path) {
  std::string text;
  for (std::int32_t i = 0; i < CountOf(path); ++i) {
    if (i > 0) text += " -> ";
    text += std::to_string(path->GetItem(i));
  }
  return text;
}

}  // namespace ost
