// Comparing object paths (IPath): order, prefixes and text form.
#pragma once

#include <cstdint>
#include <string>

#include "slideshow/PathInt.h"

namespace ost {

// -1, 0 or 1: index by index, the first difference decides; a path that is a prefix of the other
// comes first; the same reference (also two nil paths) is 0, a nil path comes before any other.
int ComparePaths(const Ref<IPath>& a, const Ref<IPath>& b);

// Whether Other begins with the first N entries of Path. False for a nil Path; N <= 0 means the
// whole Path and N is limited to Path's length; true for a nil Other.
bool PathStartsWith(const Ref<IPath>& path, const Ref<IPath>& other, std::int32_t n);

// Whether Other lies below Path: it starts with Path's first N entries (N < 1: the whole Path) and
// is longer than N.
bool IsPathAbove(const Ref<IPath>& path, const Ref<IPath>& other, std::int32_t n);

// The 0-based indexes joined with " -> ".
std::string PathToText(const Ref<IPath>& path);

}  // namespace ost
