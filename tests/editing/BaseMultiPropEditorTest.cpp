// The multi-object property editor: the parts it lays out for its sources (splitters beside side
// panels), when new sources keep the views, and how often it builds them.
#include <gtest/gtest.h>

#include <deque>

#include "editing/BaseMultiPropEditor.h"
#include "editing/BaseMultiPropEditorSrcListImp.h"
#include "editing/EditingTestTools.h"
#include "editing/GuidProperty.h"
#include "persistence/PropertyImp.h"

namespace ost {
namespace {

using test::ObjectWith;

// Two item GUIDs that differ in their last digit; ObjectWith makes property objects that carry
// them.
constexpr const char* kA = "{7D0E9A10-0000-4000-8000-00000000000A}";
constexpr const char* kB = "{7D0E9A10-0000-4000-8000-00000000000B}";

// Each object gets its own item, all with the same alignment and splitter flag and a size of 120
// by 80, so a plan's panel width can be checked against 120.
Ref<IInterfaceList> Sources(std::initializer_list<Ref<IInterface>> objects, TAlign align = alTop, bool splitter = false) {
  Ref<IInterfaceList> list = Make<TIBaseMultiPropEditorSrcList>().As<IInterfaceList>();
  for (const Ref<IInterface>& object : objects)
    list->Add(CreateMultiPropEditorSrcItemForObject(object, align, false, 120, 80, false, splitter).As<IInterface>());
  return list;
}

// Host for the editor and for every view. It records the planned parts, counts frame shows, hands
// itself out as the view host for each part, and reports a fixed 100 by 100 area.
class TPartsHost : public IMultiPropEditorHost, public IPropertyViewHost {
 public:
  void ClearParts() override { Parts.clear(); }
  IPropertyViewHost* AddPart(const TMultiPropEditorPart& part) override {
    Parts.push_back(part);
    return this;
  }
  void ShowFrame() override { ++Shown; }
  TWindowHandle GetWindow() override { return this; }
  TRect GetClientRect() override { return {0, 0, 100, 100}; }
  TAlign GetAlign() override { return alTop; }
  void SetBounds(const TRect&) override {}
  TRect GetBounds() override { return {0, 0, 100, 100}; }
  // Posted calls run at once, so work the editor defers happens before the next assertion.
  void Post(std::function<void()> call) override { call(); }
  void Invalidate() override {}
  void FitEmbeddedControl(TWindowHandle) override {}

  std::vector<TMultiPropEditorPart> Parts;
  int Shown = 0;
};

TEST(MultiPropEditorPlanTest, SidePanelsGetASplitterBesideThem) {
  struct Case {
    TAlign Align;
    bool Splitter;
    std::size_t Parts;
  };
  // With the splitter flag, each side alignment gives a panel followed by a splitter. Client and
  // none give only the panel, and so does a left panel without the flag.
  const Case cases[] = {
      {alLeft, true, 2}, {alRight, true, 2}, {alTop, true, 2}, {alBottom, true, 2},
      {alClient, true, 1},  // no side to split against
      {alNone, true, 1},    {alLeft, false, 1},
  };
  test::TEditingServices services;
  for (const Case& c : cases) {
    // With a single object, part 0 is always its panel and shows view 0.
    const std::vector<TMultiPropEditorPart> parts = PlanMultiPropEditor(Sources({ObjectWith(kA)}, c.Align, c.Splitter));
    ASSERT_EQ(parts.size(), c.Parts) << int(c.Align);
    EXPECT_EQ(parts[0].Kind, TMultiPropEditorPart::Panel);
    EXPECT_EQ(parts[0].Width, 120);
    EXPECT_EQ(parts[0].ViewIndex, 0);
    if (c.Parts == 2) {
      // Docked after the panel with the same alignment: right of a left panel, below a top one.
      EXPECT_EQ(parts[1].Kind, TMultiPropEditorPart::Splitter);
      EXPECT_EQ(parts[1].Align, c.Align);
      EXPECT_EQ(parts[1].Width, 4);
      EXPECT_EQ(parts[1].Height, 4);
      // A splitter has no view of its own, so its index is -1; it is 4 pixels in both directions.
      EXPECT_EQ(parts[1].ViewIndex, -1);
    }
  }
}

TEST(MultiPropEditorTest, SameObjectsKeepTheViewsOtherwiseTheyAreBuiltAnew) {
  test::TEditingServices services;
  TPartsHost host;
  TBaseMultiPropEditor editor(&host);
  int changes = 0;
  // The first SetSources builds once and makes one view per object; the callback counts the
  // changes the editor hears.
  editor.SetSources(Sources({ObjectWith(kA), ObjectWith(kB)}), [&] { ++changes; });
  EXPECT_EQ(editor.GetBuildCount(), 1);
  ASSERT_EQ(editor.GetViewCount(), 2u);
  TIPropertyView* first = &editor.GetView(0);

  // Other objects with the same item GUIDs: the views stay and show the new objects.
  const Ref<IInterface> a2 = ObjectWith(kA);
  // A true result means the views were kept: the count is the same and the item GUIDs match in
  // order, while the objects themselves are new.
  EXPECT_TRUE(editor.UpdateSources(Sources({a2, ObjectWith(kB)})));
  EXPECT_EQ(editor.GetBuildCount(), 1);
  EXPECT_EQ(&editor.GetView(0), first);
  EXPECT_EQ(editor.GetView(0).GetCurrentProperty().As<IInterface>().get(), a2.get());
  // A change on the new object still reaches the callback given to SetSources, so the kept views
  // were rewired to a2.
  a2.As<IProperty>()->Changed();
  EXPECT_EQ(changes, 1);

  struct Case {
    const char* What;
    Ref<IInterfaceList> Sources;
  };
  // Going from 2 sources to 1, then keeping the count but changing the GUID from kA to kB, each
  // returns false and adds one build.
  const Case rebuilds[] = {
      {"another count", Sources({ObjectWith(kA)})},
      {"another item GUID", Sources({ObjectWith(kB)})},
  };
  int builds = 1;
  for (const Case& c : rebuilds) {
    EXPECT_FALSE(editor.UpdateSources(c.Sources)) << c.What;
    EXPECT_EQ(editor.GetBuildCount(), ++builds) << c.What;
    EXPECT_FALSE(editor.IsUpdating());
  }
  EXPECT_EQ(host.Shown, 2);
  // Parts holds only the last build's parts, since the host clears them on ClearParts; one top
  // panel without a splitter.
  EXPECT_EQ(host.Parts.size(), 1u);

  // Objects without item GUIDs are never taken for the same.
  editor.SetSources(Sources({Make<TCustomProperty>().As<IInterface>()}), nullptr);
  // Objects without an item GUID cannot match, so even a one-for-one update builds the views anew.
  EXPECT_FALSE(editor.UpdateSources(Sources({Make<TCustomProperty>().As<IInterface>()})));
}

}  // namespace
}  // namespace ost
