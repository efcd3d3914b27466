// The sort of the platform's lists: an in-place quicksort that compares and exchanges by index, so
// that a comparison may look at the list itself (string lists pass the list and two indexes).
//
// The scans are bounded by the range, so a comparison that is not a consistent order (a caller's
// custom sort) can scramble the result but never read outside the list. The recursion goes into the
// smaller part, which bounds the depth by log2 of the count.
#pragma once

namespace ost {

// Sorts the indexes Lo..Hi (inclusive): Compare(I, J) answers negative, 0 or positive for the
// items at I and J; Exchange(I, J) swaps them.
template <class Compare, class Exchange>
void QuickSortIndexes(int lo, int hi, Compare&& compare, Exchange&& exchange) {
  while (lo < hi) {
    int i = lo, j = hi, p = lo + (hi - lo) / 2;
    do {
      while (i < hi && compare(i, p) < 0) ++i;
      while (j > lo && compare(j, p) > 0) --j;
      if (i <= j) {
        if (i != j) exchange(i, j);
        // The pivot item moved with the exchange: follow it.
        if (p == i) p = j;
        else if (p == j) p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - lo < hi - i) {
      if (lo < j) QuickSortIndexes(lo, j, compare, exchange);
      lo = i;
    } else {
      if (i < hi) QuickSortIndexes(i, hi, compare, exchange);
      hi = j;
    }
  }
}

}  // namespace ost
