#include "imaging/effects/BitmapFXRegister.h"

#include <gtest/gtest.h>

#include "BitmapFXTestEffects.h"
#include "framework/AfterInitialization.h"

namespace ost {
namespace {

using test::kCollageFXGUID;
using test::kShiftFXGUID;
using test::TShiftFX;
using test::TTestCollageFX;

using BitmapFXRegisterTest = test::TServicesTest;

TClass ClassOf(const Ref<IInterface>& obj) {
  const Ref<ITreeItem> item = obj.As<ITreeItem>();
  return item ? item->GetSelf()->ClassType() : nullptr;
}

TEST_F(BitmapFXRegisterTest, EveryClassIsACreatorAndAnIdentifiedCreatorInTableOrder) {
  const TClass classes[] = {TTestCollageFX::StaticClass(), TShiftFX::StaticClass()};
  // Registered for a plug-in module, whose entries the factory lists in registration order (the
  // program's own it lists newest first).
  constexpr HMODULE kModule = 77;
  RegisterBitmapFXClasses(classes, kModule);

  // The on-demand list makes a new effect of every registered class.
  const Ref<IInterfaceList> effects = GetPluginFactory()->GetOnDemandList(IBitmapFXRender::IID);
  ASSERT_EQ(effects->GetCount(), 2);
  const Ref<IInterfaceList> idents = GetPluginFactory()->GetSingletonList(IInterfaceIdent::IID);
  ASSERT_EQ(idents->GetCount(), 2);
  const TGUID guids[] = {kCollageFXGUID, kShiftFXGUID};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ClassOf(effects->Get(i)), classes[i]) << i;
    EXPECT_EQ(idents->Get(i).As<IInterfaceIdent>()->GetGUID(), guids[i]) << i;
  }

  // The tree reader's way: the identified creator of a GUID makes a new effect of its class.
  const Ref<IInterface> kind = FindPluginByIdent(kShiftFXGUID, idents);
  ASSERT_TRUE(kind);
  const Ref<IInterface> first = kind.As<ICreator>()->CreateInstance();
  const Ref<IInterface> second = kind.As<ICreator>()->CreateInstance();
  EXPECT_EQ(ClassOf(first), TShiftFX::StaticClass());
  EXPECT_NE(first.get(), second.get());
}

TEST_F(BitmapFXRegisterTest, StartUpQueueRegistersTheTreeCreatorAndTheTable) {
  FreeAfterInitialization();
  InitBitmapFXRegisterModule();
  EXPECT_FALSE(GetInterfaceFactory()->FindInstance(IBitmapFXTree::IID, HInstance())) << "not before the queue runs";
  GetAfterInitialization()->RunList(true);
  const Ref<IBitmapFXTree> a = GetService<IBitmapFXTree>();
  const Ref<IBitmapFXTree> b = GetService<IBitmapFXTree>();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get()) << "a new tree on every request";
  EXPECT_EQ(GetPluginFactory()->GetOnDemandList(IBitmapFXRender::IID)->GetCount(),
            static_cast<int>(BitmapFXClasses().size()));
  FreeAfterInitialization();
}

}  // namespace
}  // namespace ost
