// Plug-in tasks: tasks anchored after the default edit page become property pages of every object,
// and their descriptors tell caption and hint and run the task.
#include "slideshow/PluginTask.h"

#include <gtest/gtest.h>

#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "editing/ImageListImp.h"
#include "framework/TaskDescriptorInt.h"
#include "imaging/Bitmap32Imp.h"

namespace ost {
namespace {

class TTestTask : public Implements<TInterfacedObject, IPluginTask> {
  OST_CLASS(TTestTask, TInterfacedObject)

 public:
  // Holds the anchor that decides where the task is attached: the after-edit anchor makes it a
  // property page of every object, while "ObjectMenuAnchor" does not. Each GetImage call is
  // counted in ImageRequests, so tests can check that the image is fetched only once and that a
  // stored one is reused.
  explicit TTestTask(std::string anchor) : anchor_(std::move(anchor)) {}
  Ref<IBitmap32> GetImage() override {
    ++ImageRequests;
    return Image;
  }
  std::string GetAnchorName() override { return anchor_; }
  std::string GetHint() override { return "Hinweis"; }
  std::string GetCaption() override { return "Aufgabe"; }
  // Ignores its argument and only counts runs, so a test can see that the descriptor's Execute
  // reached this task.
  void Execute(std::uintptr_t) override { ++Runs; }

  int Runs = 0;
  int ImageRequests = 0;
  Ref<IBitmap32> Image;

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

// Two distinct GUIDs name the two registered tasks; the pages test expects only the first among an
// object's supported properties.
constexpr TGUID kAfterEdit{"{0F5C5E40-8B64-4C5B-9D5A-2B1A7D6F3C01}"};
constexpr TGUID kElsewhere{"{0F5C5E40-8B64-4C5B-9D5A-2B1A7D6F3C02}"};

class PluginTaskTest : public test::TDocumentSetTest {
 protected:
  // Each plug-in is given its task and GUID before registration. afterEdit_ keeps a reference to
  // the first task so that tests can read its counters and swap its image.
  void SetUp() override {
    TDocumentSetTest::SetUp();
    afterEdit_ = Make<TTestTask>(kObjectAfterDefaultEditAnchor);
    auto* a = New<TTaskAfterEdit>();
    a->SetTask(afterEdit_, kAfterEdit);
    ASSERT_TRUE(RegisterObjectPlugin(a));
    auto* b = New<TTaskElsewhere>();
    b->SetTask(Make<TTestTask>("ObjectMenuAnchor"), kElsewhere);
    ASSERT_TRUE(RegisterObjectPlugin(b));
  }
  void TearDown() override {
    // Both classes are unregistered before the base teardown, so the pages and descriptors of this
    // fixture do not reach later tests.
    UnregisterObjectPlugin(TTaskAfterEdit::StaticClass(), true);
    UnregisterObjectPlugin(TTaskElsewhere::StaticClass(), true);
    afterEdit_ = nullptr;
    TDocumentSetTest::TearDown();
  }

  Ref<TTestTask> afterEdit_;
};

// The main window behind the selection service: a bar manager with an image list, or without one.
class TTestBars : public Implements<TInterfacedObject, IBarManager> {
  OST_CLASS(TTestBars, TInterfacedObject)

 public:
  Ref<ISubImageList> Images;
  Ref<ISubImageList> GetImages() override { return Images; }
};

// Implements both the main bar window and the object selection, so one object registered as the
// selection service is also found as the main window. It answers no selected objects.
class TTestMainWindow : public Implements<TInterfacedObject, IMainBarWindow, IObjectSelection> {
  OST_CLASS(TTestMainWindow, TInterfacedObject)

 public:
  Ref<IBarManager> Bars;
  Ref<IBarManager> GetBarManager() override { return Bars; }
  Ref<IInterfaceList> GetSelectedObjects() override { return nullptr; }
};

class PluginTaskImageTest : public PluginTaskTest {
 protected:
  void SetUp() override {
    PluginTaskTest::SetUp();
    // Builds the chain window → bar manager → image list and registers the window as the selection
    // service, which is how the lookups without a context reach the bars. The task gets an 8 x 8
    // image so that a descriptor can add it to the list.
    window_ = Make<TTestMainWindow>();
    bars_ = Make<TTestBars>();
    images_ = Make<TSubImageList>();
    bars_->Images = images_.As<ISubImageList>();
    window_->Bars = bars_.As<IBarManager>();
    GetInterfaceFactory()->RegisterSingleton(kSelectionServiceGUID, window_.As<IInterface>(), HInstance());
    auto image = Make<TBitmap32Imp>();
    image->SetSize(8, 8);
    afterEdit_->Image = image.As<IBitmap32>();
  }

  // Kind 2 of the after-edit task's descriptor.
  TTaskInfoRecord Info() {
    // Creates a new descriptor on each call, so repeated calls show what the image list keeps
    // between descriptors rather than within one.
    auto* plugin = dynamic_cast<TPluginTaskDescriptorPlugin*>(FindObjectPlugin(TTaskAfterEdit::StaticClass()));
    Ref<ITaskDescriptorInfo> info = plugin->CreateTaskDescriptor().As<ITaskDescriptorInfo>();
    TTaskInfoRecord record;
    // 36 is the smallest size the record is accepted with: 35 is refused in the descriptor test.
    record.Size = 36;
    EXPECT_TRUE(info->GetInfo(GUID_NULL, 2, &record));
    return record;
  }

  Ref<TTestMainWindow> window_;
  Ref<TTestBars> bars_;
  Ref<TSubImageList> images_;
};

TEST_F(PluginTaskTest, TasksAfterTheDefaultEditPageArePagesOfEveryObject) {
  TOwned<test::TTestPlayable> obj = MakeOwned<test::TTestPlayable>();
  const Ref<IGUIDList> pages = obj->GetSupportedProperties();
  // Seven pages of the base object, then the after-edit task appended as the eighth, at index 7.
  ASSERT_EQ(pages->GetCount(), 8);
  EXPECT_EQ(pages->GetItem(7), kAfterEdit);
  EXPECT_TRUE(obj->SupportsProperty(kAfterEdit));
  EXPECT_FALSE(obj->SupportsProperty(kElsewhere));

  Ref<IGUIDList> list = obj->GetSupportedProperties();
  const int count = list->GetCount();
  // With flag bit 0 clear, nothing is appended to the list.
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
  // Only the fixed image index is checked here. With no selection service registered in this
  // fixture, the record's own ImageIndex comes out -1.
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
  // Only kind 2 is answered; kind 1 fails with the same record.
  EXPECT_FALSE(info->GetInfo(kAfterEdit, 1, &record));
  EXPECT_TRUE(plugin->Execute());
  EXPECT_EQ(afterEdit_->Runs, 1);
}

TEST_F(PluginTaskImageTest, TheBarManagerIsReachedThroughTheSelectionServiceWithoutAContext) {
  EXPECT_EQ(GetMainBarManager().get(), bars_.As<IBarManager>().get());
  // Passing the window itself as the context yields no bar manager.
  EXPECT_FALSE(GetMainBarManager(window_.As<IInterface>())) << "a context names another window";
  EXPECT_EQ(GetBarImageList().get(), images_.As<ISubImageList>().get());
  EXPECT_EQ(FindBarImageIndex("nothing"), -1);

  // Every missing step answers nil or -1.
  bars_->Images = nullptr;
  EXPECT_FALSE(GetBarImageList());
  EXPECT_EQ(FindBarImageIndex("nothing"), -1);
  window_->Bars = nullptr;
  EXPECT_FALSE(GetMainBarManager());
  GetInterfaceFactory()->Unregister(kSelectionServiceGUID);
  EXPECT_FALSE(GetMainBarManager());
  // A registered service that is a plain interface, not a main bar window, also yields no bar
  // manager.
  GetInterfaceFactory()->RegisterSingleton(kSelectionServiceGUID, Make<TInterfaceImp>().As<IInterface>(),
                                           HInstance());
  EXPECT_FALSE(GetMainBarManager()) << "a selection service that is no main window";
}

TEST_F(PluginTaskImageTest, TheTaskImageIsAddedOnceUnderItsGUIDAndItsIndexReused) {
  const std::string name = kAfterEdit.ToString();
  // With two names already present, the task's image is appended as the third: index 2, count 3.
  images_->SetNames({"Open", "Save"});
  const TTaskInfoRecord first = Info();
  EXPECT_EQ(first.ImageIndex, 2);
  EXPECT_EQ(images_->GetNameCount(), 3);
  EXPECT_EQ(FindBarImageIndex(name), 2);
  // The name matches without regard to case, as image names do.
  EXPECT_EQ(FindBarImageIndex("{0f5c5e40-8b64-4c5b-9d5a-2b1a7d6f3c01}"), 2);
  EXPECT_EQ(first.Caption, "Aufgabe");

  const TTaskInfoRecord second = Info();
  EXPECT_EQ(second.ImageIndex, 2);
  EXPECT_EQ(images_->GetNameCount(), 3) << "nothing added the second time";
  EXPECT_EQ(afterEdit_->ImageRequests, 1);

  // An image put there before under the GUID's name is reused without asking the task.
  images_->SetNames({name});
  EXPECT_EQ(Info().ImageIndex, 0);
  EXPECT_EQ(afterEdit_->ImageRequests, 1);
}

TEST_F(PluginTaskImageTest, WithoutAnImageOrAListTheIndexIsMinusOne) {
  // Without an image, no cell is added and the index is -1. Without a list, the index is -1 as
  // well.
  afterEdit_->Image = nullptr;
  EXPECT_EQ(Info().ImageIndex, -1);
  EXPECT_EQ(images_->GetNameCount(), 0) << "no black cell for a task without an image";
  bars_->Images = nullptr;
  EXPECT_EQ(Info().ImageIndex, -1);
}

}  // namespace
}  // namespace ost
