// The generated case-mapping tables behind StringUtils (see tools/gen_case_tables.py).
#pragma once

#include <cstddef>

namespace ost::detail {

struct TCaseMapping {
  char32_t From;
  char32_t To;
};

// Code points above U+007F whose mapping differs from themselves, sorted by From.
extern const TCaseMapping kUpperCaseMap[];
extern const std::size_t kUpperCaseMapCount;
extern const TCaseMapping kLowerCaseMap[];
extern const std::size_t kLowerCaseMapCount;
extern const TCaseMapping kCaseFoldMap[];
extern const std::size_t kCaseFoldMapCount;

}  // namespace ost::detail
