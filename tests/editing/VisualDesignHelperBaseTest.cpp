#include <gtest/gtest.h>

#include "editing/EditingTestTools.h"
#include "editing/MoveableVisualDesignHelper.h"
#include "editing/VisualDesignHelperBase.h"
#include "imaging/Bitmap32Imp.h"

namespace ost {
namespace {

using test::ViewAt;

// Records the drag operations in the order the state machine calls them.
class TProbe : public TVisualDesignHelperBase {
  OST_CLASS(TProbe, TVisualDesignHelperBase)
 public:
  std::string Calls;
  TPoint LastOffset;
  using TVisualDesignHelperBase::NotifyKindChange;
  using TVisualDesignHelperBase::PaintIcons;

 protected:
  void BeginEdit(TVisualDesignView& view) override {
    TVisualDesignHelperBase::BeginEdit(view);
    Calls += "B";
  }
  void EndEdit() override { Calls += "E"; }
  void CancelEdit() override { Calls += "C"; }
  void EndDrag() override {
    TVisualDesignHelperBase::EndDrag();
    Calls += "D";
  }
  void DragTo(TVisualDesignView& /*view*/) override {
    Calls += "T";
    LastOffset = dragOffset_;
  }
};

class VisualDesignHelperBaseTest : public testing::Test {
 protected:
  test::TEditingServices services;
  TOwned<TProbe> probe{New<TProbe>()};
  Ref<test::TUndoRecorder> undo = Make<test::TUndoRecorder>();

  void SetUp() override { probe->SetEditedObject(undo.As<IInterface>().get()); }

  // Runs "d x y" (press), "m x y" (move), "u x y" (release) steps; an "r" after the letter holds the
  // right button, otherwise the left one is held.
  void Run(const std::vector<std::string>& steps) {
    for (const std::string& step : steps) {
      int x = 0, y = 0;
      char op = 0, button = 0;
      std::sscanf(step.c_str(), "%c%c %d %d", &op, &button, &x, &y);
      TVisualDesignView view = ViewAt(x, y, button == 'r' ? ssRight : ssLeft);
      if (op == 'd') probe->MouseDown(view);
      if (op == 'm') probe->MouseMove(view);
      if (op == 'u') probe->MouseUp(view);
    }
  }
};

TEST_F(VisualDesignHelperBaseTest, DragStates) {
  const struct {
    std::vector<std::string> steps;
    const char* calls;
    std::size_t undoSteps;
    const char* why;
  } cases[] = {
      {{"dl 10 10", "ml 15 12", "ml 20 30", "ul 20 30"}, "BTTED", 1, "a left drag: one undo step, one BeginEdit"},
      {{"dl 10 10", "ul 10 10"}, "ED", 0, "a click: EndEdit and EndDrag without BeginEdit or undo step"},
      {{"dr 10 10", "mr 20 20", "ur 20 20"}, "", 0, "a right press starts no drag"},
      {{"dl 10 10", "ml 12 12", "mr 14 14", "ml 20 20"}, "BTCD", 1, "the right button during a move cancels"},
      {{"dl 10 10", "ml 12 12", "ur 12 12"}, "BTCD", 1, "a release with the right button cancels"},
      {{"ml 10 10", "ul 10 10"}, "", 0, "moves and releases without a press do nothing"},
  };
  for (const auto& c : cases) {
    probe->Calls.clear();
    undo->Steps.clear();
    Run(c.steps);
    EXPECT_EQ(probe->Calls, c.calls) << c.why;
    EXPECT_EQ(undo->Steps.size(), c.undoSteps) << c.why;
  }
  probe->Calls.clear();
  Run({"dl 10 10", "ml 25 4"});
  EXPECT_EQ(probe->LastOffset, (TPoint{15, -6}));
  EXPECT_EQ(undo->Steps.back(), "Bearbeiten im Layout-Designer");
  EXPECT_EQ(undo->LastObject, undo.As<IInterface>().get());
}

// A change outside a drag is one step however its brackets nest; inside a drag it belongs to the
// drag's step; every step opened is closed again (which drops it when the change changed nothing).
TEST_F(VisualDesignHelperBaseTest, EachChangeOpensAndClosesOneStep) {
  probe->BeginEndUpdate([&] { probe->BeginEndUpdate([] {}); });
  EXPECT_EQ(undo->Steps.size(), 1u) << "nested brackets";
  EXPECT_EQ(undo->Ended, 1);
  EXPECT_THROW(probe->BeginEndUpdate([] { throw Exception("failed"); }), Exception);
  EXPECT_EQ(undo->Steps.size(), 2u);
  EXPECT_EQ(undo->Ended, 2) << "closed also when the change raised";

  Run({"dl 10 10", "ml 15 12"});
  probe->BeginEndUpdate([] {});
  Run({"ul 15 12"});
  EXPECT_EQ(undo->Steps.size(), 3u) << "the drag's step alone";
  EXPECT_EQ(undo->Ended, 3);
  probe->BeginEndUpdate([] {});
  EXPECT_EQ(undo->Steps.size(), 4u) << "after the drag, a step again";
}

TEST_F(VisualDesignHelperBaseTest, ObjectWithoutUndoIsEditedWithoutStep) {
  const Ref<IInterface> plain = Make<TInterfaceImp>().As<IInterface>();
  probe->SetEditedObject(plain.get());
  Run({"dl 1 1", "ml 5 5", "ul 5 5"});
  EXPECT_EQ(probe->Calls, "BTED");
}

struct TListener {
  std::vector<std::uint16_t> kinds;
  int freed = 0;
  void Changed(const Ref<IInterface>& /*sender*/, void* param, std::int32_t /*data*/) {
    kinds.push_back(static_cast<TVisualDesignChange*>(param)->Kind);
  }
  void Freed(const Ref<IInterface>& sender, void* param, std::int32_t /*data*/) {
    EXPECT_TRUE(sender);
    EXPECT_EQ(param, nullptr);
    ++freed;
  }
};

TEST_F(VisualDesignHelperBaseTest, NotifiersTellChangesAndDestruction) {
  TListener listener;
  probe->GetChangeNotifier()->AddListener(0, TChangeNotifyEvent::Of<&TListener::Changed>(&listener));
  probe->GetFreeNotifier()->AddListener(0, TChangeNotifyEvent::Of<&TListener::Freed>(&listener));
  probe->NotifyKindChange(vdcPoints, true, 2);
  EXPECT_EQ(listener.kinds, std::vector<std::uint16_t>{vdcPoints});
  EXPECT_EQ(listener.freed, 0);
  probe = nullptr;
  EXPECT_EQ(listener.freed, 1);

  // A counted overlay freed by its last reference tells its listeners once, too.
  Ref<IVisualDesignHelper> counted = Make<TProbe>().As<IVisualDesignHelper>();
  counted->GetFreeNotifier()->AddListener(0, TChangeNotifyEvent::Of<&TListener::Freed>(&listener));
  counted.As<ISwitchableReference>()->EnableRefCounting();
  counted = nullptr;
  EXPECT_EQ(listener.freed, 2);
}

TEST_F(VisualDesignHelperBaseTest, PaintIconsSkipsMissingNamesWithoutGap) {
  const Ref<IBaseImageList> images = GetService<IBaseImageList>();
  auto icon = [](TColor32 color) { return test::SolidBitmap(4, 3, color).As<IInterface>(); };
  images->Add(icon(Color32(255, 0, 0)), "Red");
  images->Add(icon(Color32(0, 0, 255)), "Blue");
  Ref<IBitmap32> target = test::SolidBitmap(40, 20, Color32(0, 0, 0));
  const std::string names[] = {"Red", "", "NoSuchIcon", "Blue"};
  probe->PaintIcons(target, {10, 5}, names);
  EXPECT_EQ(target->GetPixel(11, 7), Color32(0, 0, 0));
  EXPECT_EQ(target->GetPixel(12, 7), Color32(255, 0, 0));  // first icon at Pos + (2, 2)
  EXPECT_EQ(target->GetPixel(15, 9), Color32(255, 0, 0));
  EXPECT_EQ(target->GetPixel(17, 7), Color32(0, 0, 0));    // 2 pixels apart
  EXPECT_EQ(target->GetPixel(18, 7), Color32(0, 0, 255));  // no gap for the missing names
}

// The popup proxy the widget layer installs on the form.
class TMenuProbe : public Implements<TInterfacedObject, IVisualDesignPopupMenu> {
  OST_CLASS(TMenuProbe, TInterfacedObject)
 public:
  void Popup(std::int32_t, std::int32_t) override {}
};

TEST(VisualDesignDummyForm, SharedFormServesTheLastOverlayAndNobodyKeepsAFreedOne) {
  test::TEditingServices services;
  TOwned<TProbe> a(New<TProbe>()), b(New<TProbe>());
  EXPECT_EQ(a->GetPopupMenu(), nullptr) << "the base overlay offers no menu";
  a->UpdatePopupMenu();
  TVisualDesignHelperDummyForm* form = &GetVisualDesignDummyForm();
  EXPECT_EQ(form->GetOverlay(), static_cast<IVisualDesignHelper*>(a.get()));
  b->UpdatePopupMenu();
  EXPECT_EQ(form->GetOverlay(), static_cast<IVisualDesignHelper*>(b.get())) << "one form for all, serving the last";
  b = nullptr;  // an overlay that goes detaches the form
  EXPECT_EQ(form->GetOverlay(), nullptr);
  a->UpdatePopupMenu();
  EXPECT_EQ(form->GetOverlay(), static_cast<IVisualDesignHelper*>(a.get())) << "a detached overlay attaches again";
  FreeVisualDesignDummyForm();  // the overlay keeps no pointer to the freed form: a new one serves it
  a->UpdatePopupMenu();
  EXPECT_EQ(GetVisualDesignDummyForm().GetOverlay(), static_cast<IVisualDesignHelper*>(a.get()));
  a = nullptr;
  EXPECT_EQ(GetVisualDesignDummyForm().GetOverlay(), nullptr);
  FreeVisualDesignDummyForm();
}

// A path overlay's popup hook answers the proxy the widget layer installed, serving that overlay.
TEST(VisualDesignDummyForm, APathOverlaysMenuIsTheInstalledProxy) {
  test::TEditingServices services;
  TOwned<TMoveableVisualDesignHelper> overlay(New<TMoveableVisualDesignHelper>());
  EXPECT_EQ(overlay->GetPopupMenu(), nullptr) << "no menu before the widget layer installs one";
  const Ref<IVisualDesignPopupMenu> proxy = Make<TMenuProbe>();
  GetVisualDesignDummyForm().SetPopupProxy(proxy);
  EXPECT_EQ(overlay->GetPopupMenu(), proxy);
  EXPECT_EQ(GetVisualDesignDummyForm().GetOverlay(), static_cast<IVisualDesignHelper*>(overlay.get()));
  overlay = nullptr;
  FreeVisualDesignDummyForm();
}

}  // namespace
}  // namespace ost
