// Shared helpers of the page tests that use structure nodes.
#pragma once

#include "framework/AfterInitialization.h"
#include "pages/PageTemplateStructureElements.h"
#include "pages/PagesTestTools.h"

namespace ost::test {

// The node classes in the class registry and the jump plug-ins among the object plug-ins, as the
// program's start-up leaves them. Needs the factory services; undone by UnregisterStructureElements.
inline void RegisterStructureElements() {
  InitStructureElementsModule();
  GetAfterInitialization()->RunList(true);
}

inline void UnregisterStructureElements() {
  GetUnregisterHooks()->RunList(true);
  FreeAfterInitialization();
  ReleaseUnregisterHooks();
  FinalizeStructureElementsModule();
}

// The factory services and the structure elements, registered for each test and freed after it.
class TStructureServicesTest : public TPagesServicesTest {
 protected:
  void SetUp() override {
    TPagesServicesTest::SetUp();
    RegisterStructureElements();
  }
  void TearDown() override {
    UnregisterStructureElements();
    TPagesServicesTest::TearDown();
  }
};

// A new node of the registered class T.
template <class T>
Ref<T> NewStructureNode() {
  Ref<ITreeItem> item = CreateStructureElement(T::StaticClass()->ClassName());
  return Ref<T>(dynamic_cast<T*>(item->GetSelf()));
}

}  // namespace ost::test
