/*
 * Picks an object's display text by querying four text interfaces in a fixed order and answering
 * the first found; GetObjectDisplayText reaches the object's IInterface first, and null gives
 * empty text.
 */
#include "framework/DisplayText.h"

namespace ost {

std::string GetDisplayText(IInterface* intf) {
  if (!intf) return {};
  if (auto c = QueryAs<ICaption>(intf)) return c->GetCaption();
  if (auto t = QueryAs<IStringText>(intf)) return t->GetTextString();
  if (auto w = QueryAs<IWideTextReadOnly>(intf)) return w->GetText();
  if (auto w = QueryAs<IWideText>(intf)) return w->GetText();
  return {};
}

std::string GetObjectDisplayText(TObject* obj) {
  if (!obj) return {};
  IInterface* intf = obj->ObjectInterface();
  if (!intf) return {};
  return GetDisplayText(QueryAs<IInterface>(intf));
}

}  // namespace ost
