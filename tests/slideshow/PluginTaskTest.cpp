// Plug-in tasks: tasks anchored after the default edit page become property pages of every object,
// and their descriptors tell caption and hint and run the task.
#include "slideshow/PluginTask.h"

#include <gtest/gtest.h>

#include "../framework/ServicesFixture.h"
#include "SlideShowTestTools.h"

namespace ost {
namespace {

class TTestTask : public Implements<TInterfacedObject, IPluginTask> {
  OST_CLASS(TTestTask, TInterfacedObject)

 public:
  explicit TTestTask(std::string anchor) : anchor_(std::move(anchor)) {}
  Ref<IBitmap32> GetImage() override { return nullptr; }
  std::string GetAnchorName() override { return anchor_; }
  std::string GetHint() override { return "Hinweis"; }
  std::string GetCaption() override { return "Aufgabe"; }
  void Execute(std::uintptr_t) override { ++Runs; }

  int Runs = 0;

 private:
  std::string anchor_;
};

// One instance per class is registered, so each task of a test has a class of its own.
class TTaskAfterEdit : public TPluginTaskDescriptorPlugin {
  OST_CLASS(TTaskAfterEdit, TPluginTaskDescriptorPlugin)
};
class TTaskElsewhere : public TPluginTaskDescriptorPlugin {
  OST_CLASS(TTaskElsewhere, TPluginTaskDescriptorPlugin)
};

constexpr TGUID kAfterEdit{"{0F5C5E40-8B64-4C5B-9D5A-2B1A7D6F3C01}"};
constexpr TGUID kElsewhere{"{0F5C5E40-8B64-4C5B-9D5A-2B1A7D6F3C02}"};

class PluginTaskTest : public test::TServicesTest {
 protected:
  void SetUp() override {
    TServicesTest::SetUp();
    afterEdit_ = Make<TTestTask>(kObjectAfterDefaultEditAnchor);
    auto* a = New<TTaskAfterEdit>();
    a->SetTask(afterEdit_, kAfterEdit);
    ASSERT_TRUE(RegisterObjectPlugin(a));
    auto* b = New<TTaskElsewhere>();
    b->SetTask(Make<TTestTask>("ObjectMenuAnchor"), kElsewhere);
    ASSERT_TRUE(RegisterObjectPlugin(b));
  }
  void TearDown() override {
    UnregisterObjectPlugin(TTaskAfterEdit::StaticClass(), true);
    UnregisterObjectPlugin(TTaskElsewhere::StaticClass(), true);
    afterEdit_ = nullptr;
    TServicesTest::TearDown();
  }

  Ref<TTestTask> afterEdit_;
};

TEST_F(PluginTaskTest, TasksAfterTheDefaultEditPageArePagesOfEveryObject) {
  TOwned<test::TTestPlayable> obj = MakeOwned<test::TTestPlayable>();
  const Ref<IGUIDList> pages = obj->GetSupportedProperties();
  ASSERT_EQ(pages->GetCount(), 8);
  EXPECT_EQ(pages->GetItem(7), kAfterEdit);
  EXPECT_TRUE(obj->SupportsProperty(kAfterEdit));
  EXPECT_FALSE(obj->SupportsProperty(kElsewhere));

  Ref<IGUIDList> list = obj->GetSupportedProperties();
  const int count = list->GetCount();
  AddPluginTaskGUIDs(list, 0);
  EXPECT_EQ(list->GetCount(), count) << "without bit 0 nothing is added";

  // The object tells nothing about its pages in the base.
  TPropertyInfoRecord info;
  info.Size = 100;
  EXPECT_FALSE(obj->GetPropertyInfo(kAfterEdit, 0, info));
}

TEST_F(PluginTaskTest, DescriptorsTellCaptionAndHintAndRunTheTask) {
  auto* plugin = dynamic_cast<TPluginTaskDescriptorPlugin*>(FindObjectPlugin(TTaskAfterEdit::StaticClass()));
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->GetTaskGUID(), kAfterEdit);
  EXPECT_FALSE(plugin->CreateCategoryDescriptor());
  Ref<ITaskDescriptor> descriptor = plugin->CreateTaskDescriptor();
  ASSERT_TRUE(descriptor);
  EXPECT_EQ(descriptor->GetImageIndex(), 18);
  Ref<ITaskDescriptorInfo> info = descriptor.As<ITaskDescriptorInfo>();
  TTaskInfoRecord record;
  record.Size = 35;
  EXPECT_FALSE(info->GetInfo(kAfterEdit, 2, &record)) << "a record shorter than 36 bytes";
  record.Size = 36;
  ASSERT_TRUE(info->GetInfo(kAfterEdit, 2, &record));
  EXPECT_EQ(record.ImageIndex, -1);
  EXPECT_EQ(record.Reserved, -1);
  EXPECT_EQ(record.Caption, "Aufgabe");
  EXPECT_EQ(record.Hint, "Hinweis");
  EXPECT_EQ(std::vector<std::int32_t>(std::begin(record.Values), std::end(record.Values)),
            (std::vector<std::int32_t>{6, 1000, 0, 1}));
  EXPECT_FALSE(info->GetInfo(kAfterEdit, 1, &record));
  EXPECT_TRUE(plugin->Execute());
  EXPECT_EQ(afterEdit_->Runs, 1);
}

}  // namespace
}  // namespace ost
