// Where a tool window of the editors was last placed, kept in the settings store below the program's
// key ("<registry key>FormStorage\<form name>", values Left, Top, Width and Height) so that it reopens
// where the user left it.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace ost {

struct TFormPlacement {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

// The key of the stored placements below HKEY_CURRENT_USER; empty when the program's information
// service is not registered (nothing is stored then).
std::string GetFormStorageKey();
// False when nothing usable is stored (no key, a value missing, or a size that is not positive).
bool ReadFormPlacement(const std::string& formName, TFormPlacement& placement);
// Raises the settings store's error when it cannot be saved.
void WriteFormPlacement(const std::string& formName, const TFormPlacement& placement);

}  // namespace ost
