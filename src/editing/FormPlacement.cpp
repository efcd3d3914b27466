/*
 * Stores a tool window's left, top, width and height under the current user's settings key,
 * derived from the application information service. Reading and writing both do nothing when that
 * service or the form name is missing. Reading also needs all four values stored as integers and a
 * plausible size. It fills the caller's placement only when every check passes.
 */
#include "editing/FormPlacement.h"

#include "framework/ApplicationInfoInt.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/ServiceLookup.h"
#include "platform/Registry.h"

namespace ost {
namespace {

// A stored size beyond this is not a window of ours (a damaged or edited value).
constexpr std::int32_t kMaxSide = 100000;

}  // namespace

std::string GetFormStorageKey() {
  const Ref<IApplicationInfo> info = FindService<IApplicationInfo>();
  // The suffix is appended straight to the program's key, with no separator added here.
  return info ? info->GetRegistryKey() + "FormStorage" : std::string();
}

bool ReadFormPlacement(const std::string& formName, TFormPlacement& placement) {
  const std::string key = GetFormStorageKey();
  if (key.empty() || formName.empty()) return false;
  TRegistry registry(KEY_READ);
  registry.SetRootKey(HKEY_CURRENT_USER);
  if (!registry.OpenKeyReadOnly(key + "\\" + formName)) return false;
  TFormPlacement read;
  std::int32_t* fields[] = {&read.Left, &read.Top, &read.Width, &read.Height};
  const char* names[] = {"Left", "Top", "Width", "Height"};
  for (int i = 0; i < 4; ++i) {
    // One missing or non-integer value rejects the whole placement, and the caller's placement
    // stays untouched.
    if (!registry.ValueExists(names[i]) || registry.GetDataType(names[i]) != TRegDataType::rdInteger) return false;
    *fields[i] = registry.ReadInteger(names[i]);
  }
  // Only the size is range-checked; Left and Top may be any stored integer.
  if (read.Width <= 0 || read.Height <= 0 || read.Width > kMaxSide || read.Height > kMaxSide) return false;
  placement = read;
  return true;
}

void WriteFormPlacement(const std::string& formName, const TFormPlacement& placement) {
  const std::string key = GetFormStorageKey();
  if (key.empty() || formName.empty()) return;
  TRegistry registry(KEY_ALL_ACCESS);
  registry.SetRootKey(HKEY_CURRENT_USER);
  // Passing true creates the key when it does not exist yet.
  if (!registry.OpenKey(key + "\\" + formName, true)) return;
  registry.WriteInteger("Left", placement.Left);
  registry.WriteInteger("Top", placement.Top);
  registry.WriteInteger("Width", placement.Width);
  registry.WriteInteger("Height", placement.Height);
  registry.CloseKey();
}

}  // namespace ost
