// The program's names as the desktop session's services use them: the wallpaper file's place and
// name, the autostart entry's name, the single-instance lock. They come from the product
// information, which lives above this layer: the program's start-up sets the source, which is asked
// anew on every use (the product name follows the user-interface language).
//
// Threads: safe from any thread.
#pragma once

#include "platform/HookId.h"

#include <functional>
#include <string>
#include <vector>

namespace ost {

struct TProductNames {
  std::string CompanyName;
  std::string ProductName;    // in the current user-interface language
  std::string InternalName;   // the same in every language
  std::string DataSubFolder;  // relative to the user's data folder, "\" or "/" between parts
  // The product's name in each language the program offers (ProductName among them): files named
  // after the product in one language are the program's own in every other.
  std::vector<std::string> ProductNamesOfLanguages;
};

using TProductNamesSource = std::function<TProductNames()>;
// Nil forgets the source.
inline constexpr THookId kProductNamesSourceHook{"SetProductNamesSource"};
void SetProductNamesSource(TProductNamesSource source);
// False (and Names untouched) while no source is set or the source knows no product (a process
// without product information): a name made of empty parts would name nothing of ours.
bool GetProductNames(TProductNames& names);

}  // namespace ost
