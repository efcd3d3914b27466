/*
 * Tests the plug-in registry TPlugins, its items, interfaced plug-ins and the module-wide object
 * plug-in service. The effect classes count constructions and destructions in g_created and
 * g_freed and offer static captions and versions that the registry reaches through the class
 * reference. Registering a plug-in also registers its class by name with GetClass, so each test
 * unregisters or frees what it added to leave that registry empty for the next. TObjectPluginsTest
 * creates the interface factories before each test and frees them after.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"
#include "support/FreeMessage.h"

namespace ost {
namespace {

// Shared by every TEffectBase subclass; each test that reads them resets both to zero first.
int g_created = 0;
int g_freed = 0;

class TEffectBase : public TPlugin {
  OST_CLASS(TEffectBase, TPlugin)

 public:
  TEffectBase() { ++g_created; }
  ~TEffectBase() override { ++g_freed; }
  // Static class functions: TBlur overrides caption and version, TGlow only the caption, and
  // GetDescription falls through to the base default "".
  static std::string GetCaption() { return "basis"; }
};

class TBlur : public TEffectBase {
  OST_CLASS(TBlur, TEffectBase)

 public:
  static std::string GetCaption() { return "Weichzeichner"; }
  static TPluginVersion GetVersion() { return {"1.2", ""}; }
};

class TGlow : public TEffectBase {
  OST_CLASS(TGlow, TEffectBase)

 public:
  static std::string GetCaption() { return "leuchten"; }
};

class TCrop : public TPlugin {
  OST_CLASS(TCrop, TPlugin)

 public:
  static std::string GetCaption() { return "Zuschneiden"; }
};

// The same class name as TBlur in other letter case, as a second module might bring it.
namespace other {
class TBLUR : public TPlugin {
  OST_CLASS(TBLUR, TPlugin)
};
}  // namespace other

// Reads each caption through the item's class reference, in list order.
std::vector<std::string> Captions(const TPlugins& plugins) {
  std::vector<std::string> out;
  for (int i = 0; i < plugins.GetCount(); ++i) out.push_back(plugins.GetItem(i)->PluginClass()->GetCaption());
  return out;
}

TEST(PluginsTest, ClassFunctionsDispatchThroughTheClassReference) {
  // AsPluginClass answers null for a class that is not a plug-in.
  const TPluginClass cls = AsPluginClass(TBlur::StaticClass());
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->GetCaption(), "Weichzeichner");
  EXPECT_EQ(cls->GetVersion().Version, "1.2");
  EXPECT_EQ(cls->GetDescription(), "") << "inherited from the base";
  EXPECT_EQ(AsPluginClass(TGlow::StaticClass())->GetVersion().Version, "");
  EXPECT_EQ(AsPluginClass(TObject::StaticClass()), nullptr);
}

TEST(PluginsTest, DuplicateClassNamesAreRefusedRegardlessOfCase) {
  struct Row {
    TClass second;
    int count;
    const char* why;
  } rows[] = {
      {TBlur::StaticClass(), 1, "the same class twice"},
      {other::TBLUR::StaticClass(), 1, "another class of the same name in other case"},
      {TGlow::StaticClass(), 2, "a different name"},
      {TObject::StaticClass(), 1, "no plug-in class"},
  };
  // Each row starts a fresh registry with TBlur first, so the count shows whether the second class
  // was accepted and item 0 is always TBlur.
  for (const auto& row : rows) {
    auto* plugins = New<TPlugins>();
    plugins->RegisterPlugin(TBlur::StaticClass());
    plugins->RegisterPlugin(row.second);
    EXPECT_EQ(plugins->GetCount(), row.count) << row.why;
    EXPECT_EQ(plugins->GetItem(0)->PluginClass(), TBlur::StaticClass());
    plugins->Free();
  }
}

TEST(PluginsTest, SortFindAndFilter) {
  auto* plugins = New<TPlugins>();
  plugins->RegisterPlugin(TCrop::StaticClass());
  plugins->RegisterPlugin(TBlur::StaticClass());
  plugins->RegisterPlugin(TGlow::StaticClass());
  // Name lookups ignore letter case, both here and in the global GetClass.
  EXPECT_EQ(plugins->FindPluginClass("tglow"), TGlow::StaticClass());
  EXPECT_EQ(plugins->FindPlugin("TNothing"), nullptr);
  EXPECT_EQ(GetClass("TGLOW"), TGlow::StaticClass()) << "registered by name too";

  // Returns a new list of the items whose class descends from the given class, in registration
  // order; the items are the registry's own.
  TPlugins* effects = plugins->FindPluginsOfClass(TEffectBase::StaticClass());
  ASSERT_NE(effects, nullptr);
  EXPECT_EQ(Captions(*effects), (std::vector<std::string>{"Weichzeichner", "leuchten"})) << "registration order";
  EXPECT_EQ(effects->GetItem(0), plugins->GetItem(1)) << "the same items";
  effects->Free();
  EXPECT_EQ(plugins->GetCount(), 3) << "freeing the found list leaves the registry's items";
  // When nothing matches, the answer is null rather than an empty list.
  EXPECT_EQ(plugins->FindPluginsOfClass(other::TBLUR::StaticClass()), nullptr) << "nil, not an empty list";

  // Ignoring case, l < w < z, which gives this order.
  plugins->Sort();
  EXPECT_EQ(Captions(*plugins), (std::vector<std::string>{"leuchten", "Weichzeichner", "Zuschneiden"}))
      << "by caption without regard to case";
  // The comparator negates the name comparison, giving descending class names: TGlow, TCrop,
  // TBlur.
  plugins->CustomSort([](TPluginListItem* a, TPluginListItem* b) {
    return -a->PluginClass()->ClassName().compare(b->PluginClass()->ClassName());
  });
  EXPECT_EQ(plugins->GetItem(0)->PluginClass(), TGlow::StaticClass());

  // Removing an item also removes its class from the global registry; freeing the registry does
  // the same for TBlur.
  plugins->UnregisterPlugin(TGlow::StaticClass());
  EXPECT_EQ(plugins->GetCount(), 2);
  EXPECT_EQ(GetClass("TGlow"), nullptr) << "the item takes its class out of the class registry";
  plugins->Free();
  EXPECT_EQ(GetClass("TBlur"), nullptr);
}

// GetInstance creates the plug-in on first call and returns that same object afterwards.
TEST(PluginsTest, InstancesAreMadeOnceAndFreedWithTheirRegistry) {
  g_created = g_freed = 0;
  auto* plugins = New<TPlugins>();
  plugins->RegisterPlugin(TBlur::StaticClass());
  TPluginListItem* item = plugins->GetItem(0);
  EXPECT_EQ(item->Instance(), nullptr);
  TPlugin* first = item->GetInstance();
  EXPECT_EQ(item->GetInstance(), first);
  EXPECT_EQ(g_created, 1);
  plugins->Free();
  EXPECT_EQ(g_freed, 1);
}

TEST(PluginsTest, ARegistryThatDoesNotOwnItsPluginsLeavesThemAlive) {
  g_created = g_freed = 0;
  auto* plugins = New<TPlugins>();
  plugins->RegisterPlugin(TBlur::StaticClass());
  TPlugin* instance = plugins->GetItem(0)->GetInstance();
  // With ownership switched off, Free neither frees the instance nor unregisters the class, so the
  // test does both by hand.
  plugins->SetOwnsPlugins(false);
  plugins->Free();
  EXPECT_EQ(g_freed, 0);
  EXPECT_EQ(GetClass("TBlur"), TBlur::StaticClass()) << "still in the class registry";
  instance->Free();
  UnRegisterClass(TBlur::StaticClass());
}

class TService : public TInterfacedPlugin {
  OST_CLASS(TService, TInterfacedPlugin)
};

using test::FreeMessage;

// A new TInterfacedPlugin is owned with count 1; a second reference makes Free refuse with count
// 2, and dropping it leaves the owned plug-in alive for the final Free.
TEST(InterfacedPluginTest, OwnedUntilHandedToCounting) {
  auto* owned = New<TService>();
  EXPECT_EQ(owned->RefCount(), 1);
  Ref<IInterface> ref = QueryAs<IInterface>(static_cast<IInterfaceListProvider*>(owned));
  EXPECT_EQ(FreeMessage(owned), "Interface wird noch referenziert! 2 TService");
  ref = nullptr;
  EXPECT_EQ(owned->RefCount(), 1) << "dropping references does not free an owned plug-in";
  EXPECT_EQ(FreeMessage(owned), "freed");

  auto* counted = New<TService>();
  // Once counted, the last Ref frees the plug-in.
  counted->SetRefCounted(true);
  Ref<IInterfaceListProvider> provider(counted);
  Ref<IInterfaceList> list = provider->GetInterfaceList(0, nullptr);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetCount(), 0);
  // Given a non-null list, GetInterfaceList answers that same list.
  EXPECT_EQ(provider->GetInterfaceList(0, list), list) << "a given list comes back";
  provider = nullptr;  // frees it; ASan reports otherwise
}

class TObjectPluginsTest : public testing::Test {
 protected:
  void SetUp() override {
    CreateInterfaceFactories();
    // The factories must exist before the module is initialised.
    InitObjectPluginsModule();
  }
  void TearDown() override { FreeInterfaceFactories(); }
};

TEST_F(TObjectPluginsTest, OnePluginObjectPerClassName) {
  g_created = g_freed = 0;
  RegisterObjectPlugins();  // a second call keeps the first list
  EXPECT_TRUE(RegisterObjectPluginClass(TBlur::StaticClass()));
  // A second registration of the same class is refused, and the instance made for it is freed, so
  // g_freed becomes 1.
  EXPECT_FALSE(RegisterObjectPluginClass(TBlur::StaticClass())) << "refused";
  EXPECT_EQ(g_freed, 1) << "the refused instance is freed";
  EXPECT_TRUE(RegisterObjectPluginClass(TGlow::StaticClass()));
  EXPECT_TRUE(RegisterObjectPluginClass(TCrop::StaticClass()));
  // A record of another module does not count.
  TBlur foreign;
  // The record at index 3 was added with a module value other than HInstance(), so GetObject for
  // this module answers null.
  GetService<IObjectPlugins>()->GetObjectList()->Add(&foreign, 42);
  EXPECT_EQ(GetService<IObjectPlugins>()->GetObjectList()->GetObject(3, HInstance()), nullptr);

  // Answers the first registered plug-in whose class descends from the given one; TBlur was
  // registered before TGlow.
  TPlugin* found = FindObjectPlugin(TEffectBase::StaticClass());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->ClassType(), TBlur::StaticClass());
  EXPECT_EQ(FindObjectPlugin(TObject::StaticClass()), nullptr) << "no plug-in class";

  // Collects into a non-owning list, which is empty rather than null when nothing matches.
  TPlugins* effects = CollectObjectPlugins(TEffectBase::StaticClass());
  EXPECT_EQ(effects->GetCount(), 2);
  EXPECT_FALSE(effects->GetOwnsPlugins());
  effects->Free();
  TPlugins* none = CollectObjectPlugins(TObject::StaticClass());
  EXPECT_EQ(none->GetCount(), 0) << "an empty list, not nil";
  none->Free();
  EXPECT_EQ(g_freed, 1) << "collected lists leave the objects alive";

  TPlugin* glow = FindObjectPlugin(TGlow::StaticClass());
  // With false the object is unregistered but not freed, so the test frees glow itself.
  UnregisterObjectPlugin(TGlow::StaticClass(), false);
  EXPECT_EQ(g_freed, 1) << "FreeIt False leaves the object alive";
  EXPECT_EQ(FindObjectPlugin(TGlow::StaticClass()), nullptr);
  glow->Free();
  UnregisterObjectPlugin(TBlur::StaticClass(), true);
  // Three frees: the refused instance, glow and blur.
  EXPECT_EQ(g_freed, 3);
  EXPECT_EQ(GetService<IObjectPlugins>()->GetObjectList()->GetCount(), 2) << "crop and the foreign record";
  UnregisterObjectPlugin(TCrop::StaticClass(), true);
  // Clears the names left in the global class registry.
  for (const char* name : {"TBlur", "TGlow", "TCrop"}) UnRegisterClass(GetClass(name));
}

// Without the interface factories, FindObjectPlugin answers null.
TEST(ObjectPluginsWithoutFactoryTest, FindAnswersNil) {
  EXPECT_EQ(FindObjectPlugin(TBlur::StaticClass()), nullptr);
}

}  // namespace
}  // namespace ost
