/*
 * Tests the task descriptor plugins and descriptors: which plugins count as standalone tasks, what
 * the base plugin and base descriptor answer, and how GetTaskObjects turns a context into the
 * objects a task acts on. TFixedGUIDsPlugin returns fixed category and task GUIDs so the cases can
 * vary only those. TaskObjectsTest creates the interface factories before each test and frees them
 * after, so a selection service registered in one test is gone in the next. A slide show object
 * becomes a one-element list, an interface list is returned as it is, and any other context, null
 * included, is answered from the selection service.
 */
#include <gtest/gtest.h>

#include "framework/BaseSlideShowObjectTaskDescriptor.h"
#include "framework/InterfaceFactoryImp.h"
#include "platform/SysUtils.h"

namespace ost {
namespace {

constexpr TGUID kTask{"{3C1D2E4F-0000-4000-8000-000000000001}"};
constexpr TGUID kCategory{"{3C1D2E4F-0000-4000-8000-000000000002}"};

class TFixedGUIDsPlugin : public TSlideShowObjectTaskDescriptorPlugin {
  OST_CLASS(TFixedGUIDsPlugin, TSlideShowObjectTaskDescriptorPlugin)

 public:
  // Both GUIDs default to GUID_NULL, meaning none.
  TFixedGUIDsPlugin(TGUID category = GUID_NULL, TGUID task = GUID_NULL) : category_(category), task_(task) {}
  TGUID GetCategoryGUID() override { return category_; }
  TGUID GetTaskGUID() override { return task_; }

 private:
  TGUID category_, task_;
};

// Standalone only when a task GUID is set and the category GUID is null.
TEST(TaskDescriptorPluginTest, OnlyATaskWithoutCategoryIsStandalone) {
  struct Case {
    TGUID category, task;
    bool standalone;
    const char* why;
  };
  const Case cases[] = {
      {GUID_NULL, kTask, true, "a task of its own"},
      {kCategory, kTask, false, "a task within a category"},
      {GUID_NULL, GUID_NULL, false, "neither"},
      {kCategory, GUID_NULL, false, "a category only"},
  };
  for (const Case& c : cases) {
    TOwned<TFixedGUIDsPlugin> plugin(New<TFixedGUIDsPlugin>(c.category, c.task));
    EXPECT_EQ(IsStandaloneTask(*plugin), c.standalone) << c.why;
  }
}

TEST(TaskDescriptorPluginTest, TheBasePluginOffersNothing) {
  TOwned<TTaskDescriptorPlugin> plugin(New<TTaskDescriptorPlugin>());
  EXPECT_EQ(plugin->GetCategoryGUID(), GUID_NULL);
  EXPECT_EQ(plugin->GetTaskGUID(), GUID_NULL);
  EXPECT_FALSE(plugin->CreateCategoryDescriptor());
  EXPECT_FALSE(plugin->CreateTaskDescriptor());
  EXPECT_FALSE(plugin->QueryTaskState());
  // The base plugin creates no descriptors and reports neither a task state nor a successful run.
  EXPECT_FALSE(plugin->Execute());
}

TEST(TaskDescriptorTest, TheBaseDescriptorAnswersNeutralValues) {
  Ref<ITaskDescriptor> d = Make<TTaskDescriptor>();
  EXPECT_EQ(d->GetCaption(), "");
  EXPECT_EQ(d->GetHint(), "");
  EXPECT_EQ(d->GetImageIndex(), 0);
  Ref<IGUIDList> first = d->GetSupportedInterfaces();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetCount(), 0);
  first->Add(kTask);
  // Each call answers a list of its own: a caller's change stays with that caller.
  EXPECT_EQ(d->GetSupportedInterfaces()->GetCount(), 0);
  // A marker value, so the check below shows that a failed GetInfo leaves the record untouched.
  int record = 36;
  ASSERT_TRUE(d.As<ITaskDescriptorInfo>());
  EXPECT_FALSE(d.As<ITaskDescriptorInfo>()->GetInfo(kTask, 2, &record));
  EXPECT_EQ(record, 36);
}

class ISlideShowObjectStub : public IInterface {
  OST_INTERFACE(IInterface, "{EA9DC27E-AB3E-4AB6-963F-E25BE687ED5A}")
};
class TSlideShowObjectStub : public Implements<TInterfacedObject, ISlideShowObjectStub> {
  OST_CLASS(TSlideShowObjectStub, TInterfacedObject)
};

class TSelectionService : public Implements<TInterfacedObject, IObjectSelection> {
  OST_CLASS(TSelectionService, TInterfacedObject)

 public:
  // Returns the same list on every call, so the tests can compare identities with it.
  Ref<IInterfaceList> GetSelectedObjects() override { return selected; }
  Ref<IInterfaceList> selected = Make<TInterfaceList>();
};

class TaskObjectsTest : public testing::Test {
 protected:
  void SetUp() override { CreateInterfaceFactories(); }
  void TearDown() override { FreeInterfaceFactories(); }

  // A task without a category.
  TOwned<TFixedGUIDsPlugin> plugin{New<TFixedGUIDsPlugin>(GUID_NULL, kTask)};
};

TEST_F(TaskObjectsTest, ASlideShowObjectIsTheOnlyObject) {
  // The lone object is wrapped in a new list with one entry.
  const Ref<IInterface> object = Make<TSlideShowObjectStub>().As<IInterface>();
  Ref<IInterfaceList> objects = plugin->GetTaskObjects(object);
  ASSERT_TRUE(objects);
  ASSERT_EQ(objects->GetCount(), 1);
  EXPECT_TRUE(SameObject(objects->Get(0), object));
}

TEST_F(TaskObjectsTest, AListIsTakenAsItIs) {
  Ref<IInterfaceList> list = Make<TInterfaceList>();
  list->Add(Make<TSlideShowObjectStub>().As<IInterface>());
  list->Add(Make<TSlideShowObjectStub>().As<IInterface>());
  // The very list object comes back, not a copy.
  EXPECT_TRUE(SameObject(plugin->GetTaskObjects(list.As<IInterface>()), list));
}

TEST_F(TaskObjectsTest, AnyOtherContextAnswersTheSelection) {
  auto service = Make<TSelectionService>();
  service->selected->Add(Make<TSlideShowObjectStub>().As<IInterface>());
  GetInterfaceFactory()->RegisterSingleton(kSelectionServiceGUID, service.As<IInterface>(), HInstance());
  const Ref<IInterface> other = Make<TInterfaceImp>().As<IInterface>();
  // An unrelated object and a null context both go to the selection service.
  for (const Ref<IInterface>& context : {other, Ref<IInterface>()})
    EXPECT_TRUE(SameObject(plugin->GetTaskObjects(context), service->selected));
  EXPECT_TRUE(SameObject(GetSelectionService(), service));
}

TEST_F(TaskObjectsTest, WithoutASelectionThereAreNoTaskObjects) {
  const Ref<IInterface> other = Make<TInterfaceImp>().As<IInterface>();
  // Without a service the answer is nil rather than an error, unlike GetSelectionService.
  EXPECT_FALSE(plugin->GetTaskObjects(other)) << "no selection service registered";
  // A service that offers no selection.
  GetInterfaceFactory()->RegisterSingleton(kSelectionServiceGUID, Make<TInterfaceImp>().As<IInterface>(),
                                           HInstance());
  EXPECT_FALSE(plugin->GetTaskObjects(other)) << "service without selection";
}

TEST_F(TaskObjectsTest, GetSelectionServiceRaisesTheFactoryErrorWhenNoneIsRegistered) {
  try {
    GetSelectionService();
    FAIL() << "no error";
  } catch (const Exception& e) {
    // Only a part of the factory's message is checked.
    EXPECT_NE(std::string(e.what()).find("Interface konnte nicht erstellt werden."), std::string::npos);
  }
}

}  // namespace
}  // namespace ost
