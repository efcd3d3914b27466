// Shared helpers of the page tests that use structure nodes.
#pragma once

#include "pages/PageTemplateStructureElements.h"
#include "pages/PagesTestTools.h"

namespace ost::test {

// The page set, which holds the structure elements, for each test.
class TStructureServicesTest : public TPagesServicesTest {};

// A new node of the registered class T.
template <class T>
Ref<T> NewStructureNode() {
  Ref<ITreeItem> item = CreateStructureElement(T::StaticClass()->ClassName());
  return Ref<T>(dynamic_cast<T*>(item->GetSelf()));
}

}  // namespace ost::test
