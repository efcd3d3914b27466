/*
 * Checks how effect classes are registered with the plug-in factory. Each class becomes an
 * on-demand creator of its effect under the render interface and an identified singleton creator
 * keyed by its effect GUID, which is how the tree reader makes effects. One test registers the two
 * test effects for a module of their own and reads that module's lists. Another checks the full
 * table of twenty-four classes against their names and GUIDs. The last checks that the start-up
 * queue, once run, registers both the tree creator and the table.
 */
#include "imaging/effects/BitmapFXRegister.h"

#include <gtest/gtest.h>

#include "BitmapFXTestEffects.h"
#include "framework/AfterInitialization.h"
#include "framework/StartupModules.h"

namespace ost {
namespace {

using test::kCollageFXGUID;
using test::kShiftFXGUID;
using test::TShiftFX;
using test::TTestCollageFX;

using BitmapFXRegisterTest = test::TLayerSetTest<kImagingModule>;

// Gives null for anything that is not a tree item, so a wrong kind fails the comparison instead of
// being dereferenced.
TClass ClassOf(const Ref<IInterface>& obj) {
  const Ref<ITreeItem> item = obj.As<ITreeItem>();
  return item ? item->GetSelf()->ClassType() : nullptr;
}

TEST_F(BitmapFXRegisterTest, EveryClassIsACreatorAndAnIdentifiedCreatorInTableOrder) {
  const TClass classes[] = {TTestCollageFX::StaticClass(), TShiftFX::StaticClass()};
  // Registered for a plug-in module, whose entries the factory lists in registration order (the
  // program's own it lists newest first).
  constexpr HMODULE kModule = 77;
  // The collage comes first and the shift second, and the checks below expect both lists in that
  // same order.
  RegisterBitmapFXClasses(classes, kModule);

  // The on-demand list makes a new effect of every registered class. The layer's real set registers
  // identified kinds of its own, so the module's lists are read.
  const Ref<IInterfaceList> effects = GetPluginFactory()->GetModuleOnDemandList(IBitmapFXRender::IID, kModule);
  // Exactly two entries, so nothing but these classes is listed for module 77.
  ASSERT_EQ(effects->GetCount(), 2);
  const Ref<IInterfaceList> idents = GetPluginFactory()->GetModuleSingletonList(IInterfaceIdent::IID, kModule);
  ASSERT_EQ(idents->GetCount(), 2);
  const TGUID guids[] = {kCollageFXGUID, kShiftFXGUID};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ClassOf(effects->Get(i)), classes[i]) << i;
    EXPECT_EQ(idents->Get(i).As<IInterfaceIdent>()->GetGUID(), guids[i]) << i;
  }

  // The tree reader's way: the identified creator of a GUID makes a new effect of its class.
  const Ref<IInterface> kind = FindPluginByIdent(kShiftFXGUID, idents);
  ASSERT_TRUE(kind);
  // Two calls on the same creator must give two distinct objects, so each request makes a new
  // effect.
  const Ref<IInterface> first = kind.As<ICreator>()->CreateInstance();
  const Ref<IInterface> second = kind.As<ICreator>()->CreateInstance();
  EXPECT_EQ(ClassOf(first), TShiftFX::StaticClass());
  EXPECT_NE(first.get(), second.get());
}

TEST_F(BitmapFXRegisterTest, TheTableHoldsTheTwentyFourEffectsInTheirOrderWithTheirGUIDs) {
  struct Row {
    const char* className;
    TGUID guid;
  };
  // The registration table: class and effect GUID, in registration order.
  const Row expected[] = {
      {"TFXTransparency", TGUID{"{42C59B53-2B34-4D88-BD87-A984E4E34A54}"}},
      {"TFXTransformation", TGUID{"{5D69A182-F5EA-4FE3-9287-C4957DDC3CB0}"}},
      {"TFXShadow", TGUID{"{C32F6BAC-6485-4BA3-8ADA-05CC7AA5469B}"}},
      {"TFXCollage", TGUID{"{0DC04F91-8A92-4626-A423-1208A8B0EB29}"}},
      {"TFXColorFill", TGUID{"{B8CE0C38-AD41-406B-AAA0-57D735405CA6}"}},
      {"TFXColorize", TGUID{"{17ECD36A-C31E-45E5-8A44-87339D5713F4}"}},
      {"TFXBorder", TGUID{"{02953A6A-2F6C-4151-946A-168A7E345FB1}"}},
      {"TFXMask", TGUID{"{C65973AA-3B4D-4841-827E-03B82B5E2EC9}"}},
      {"TFXFrame", TGUID{"{9AAAADED-A435-4CC6-A495-214D1F05DD5D}"}},
      {"TFXColorCorrection", TGUID{"{4F60F5AA-8F5E-4889-9A25-9E67E8EF2B41}"}},
      {"TFXBlur", TGUID{"{2C48D8D6-C81B-4E4D-A796-3E75E7DD4565}"}},
      {"TFXSharpen", TGUID{"{21532581-69C9-40EA-B706-24FD99CF147D}"}},
      {"TFXCrop", TGUID{"{FE922B55-6282-48FA-9B9F-6E43BE733996}"}},
      {"TFXOverlay", TGUID{"{DFD00FFE-C5AC-4277-A839-7733B7CB55A3}"}},
      {"TFXMirror", TGUID{"{226EFAF1-E75F-469E-8464-C2FB4515B155}"}},
      {"TFXMirrorV", TGUID{"{BB9E0390-4603-4DB5-9A10-1A7F968B7900}"}},
      {"TFXMirrorH", TGUID{"{067AF836-FF6E-4A99-8AC4-257D50672B9C}"}},
      {"TFXRotation", TGUID{"{503637C4-26DC-4B7C-9681-8AF27694A0BF}"}},
      {"TFXContour", TGUID{"{0126FF7D-BFC4-4A6B-B381-58A62C9417E8}"}},
      {"TFXGlow", TGUID{"{B1D17421-C654-48CC-8F48-2D21BD2986D8}"}},
      {"TFXGammaCorrection", TGUID{"{C9942C5B-DF85-47BD-9FCC-2D445CE459A3}"}},
      {"TFXBrightnessContrast", TGUID{"{420038DF-7B1B-4E8A-B896-2EE224B85472}"}},
      {"TFXHistogramCorrection", TGUID{"{FDFB1754-B8F5-47AF-8900-C214EE43DE16}"}},
      {"TFXAutoLightCorrection", TGUID{"{6523681F-AC68-4DAA-A1D9-E24402C0C8C9}"}},
  };
  // The size check comes first so that the loop below cannot index past either array.
  const std::span<const TClass> classes = BitmapFXClasses();
  ASSERT_EQ(classes.size(), std::size(expected));
  constexpr HMODULE kModule = 78;
  RegisterBitmapFXClasses(classes, kModule);
  // The singleton list is read across all modules, so each GUID is found whichever module
  // registered it.
  const Ref<IInterfaceList> idents = GetPluginFactory()->GetSingletonList(IInterfaceIdent::IID);
  for (std::size_t i = 0; i < classes.size(); ++i) {
    EXPECT_EQ(classes[i]->ClassName(), expected[i].className) << i;
    // Each effect is made by its identity GUID through the identified creators.
    const Ref<IInterface> kind = FindPluginByIdent(expected[i].guid, idents);
    ASSERT_TRUE(kind) << expected[i].className;
    EXPECT_EQ(ClassOf(kind.As<ICreator>()->CreateInstance()), classes[i]) << expected[i].className;
  }
}

TEST_F(BitmapFXRegisterTest, StartUpQueueRegistersTheTreeCreatorAndTheTable) {
  // Drops any queued start-up work first, so the queue holds only what the init call adds.
  FreeAfterInitialization();
  InitBitmapFXRegisterModule();
  {
    const TDataKeyedLookup notYet;
    // The init call only queues the registration, so no tree creator exists yet.
    EXPECT_FALSE(GetInterfaceFactory()->FindInstance(IBitmapFXTree::IID, HInstance())) << "not before the queue runs";
  }
  GetAfterInitialization()->RunList(true);
  const Ref<IBitmapFXTree> a = GetService<IBitmapFXTree>();
  const Ref<IBitmapFXTree> b = GetService<IBitmapFXTree>();
  ASSERT_TRUE(a && b);
  // The tree creator works on demand, so each service request returns a fresh tree.
  EXPECT_NE(a.get(), b.get()) << "a new tree on every request";
  // Once the queue has run, the on-demand render list has one creator for each class in the table.
  EXPECT_EQ(GetPluginFactory()->GetOnDemandList(IBitmapFXRender::IID)->GetCount(),
            static_cast<int>(BitmapFXClasses().size()));
  // Clears the queue again so that later tests do not start with it.
  FreeAfterInitialization();
}

}  // namespace
}  // namespace ost
