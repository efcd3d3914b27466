// When the second spin edit reports a changed value: after spin steps, on commit with a new value,
// on every change with ocmChange, never while typing with the default modes, never for a silent set.
#include <gtest/gtest.h>

#include <stdexcept>

#include "editing/WexoCxSpinEdit.h"

namespace ost {
namespace {

struct TCounted {
  TWexoCxSpinEdit edit;
  int fired = 0;
  TCounted() {
    edit.OnValueChanged = [this] { ++fired; };
  }
  // What a typed text does: the value changes, the edit notifies a change.
  void Type(double value) { edit.SetValue(value); }
  void Step(TCxSpinButton button, double delta) {
    edit.SpinStep(button);
    edit.SetValue(edit.GetValue() + delta);
  }
};

TEST(WexoCxSpinEditTest, DefaultModesFireAfterStepsAndOnCommitWithANewValueButNotWhileTyping) {
  TCounted c;
  c.Type(1);
  c.Type(12);
  EXPECT_EQ(c.fired, 0) << "typing";
  c.edit.EditValueChanged();  // Enter or focus loss
  EXPECT_EQ(c.fired, 1);
  c.edit.EditValueChanged();  // the same value committed again
  EXPECT_EQ(c.fired, 1);
  c.Step(TCxSpinButton::Up, 1);
  c.Step(TCxSpinButton::FastDown, -10);
  EXPECT_EQ(c.fired, 3) << "each step";
  c.edit.EditValueChanged();  // the steps were reported already
  EXPECT_EQ(c.fired, 3);
  c.Step(TCxSpinButton::Other, 1);  // not a spin step
  EXPECT_EQ(c.fired, 3);
}

TEST(WexoCxSpinEditTest, ChangeModesChooseTheMoments) {
  struct Case {
    TCxOnChangeModes Modes;
    int AfterTyping, AfterCommit, AfterStep;
  };
  using M = TCxOnChangeMode;
  const Case cases[] = {
      {{M::ocmChange}, 1, 1, 2},  // every change, a step too; a commit of the reported value not
      {{M::ocmReturn}, 0, 1, 2},  // a step is a change of value, reported at the next commit
      {{M::ocmStep}, 0, 0, 1},
      {{}, 0, 0, 0},
  };
  for (const Case& k : cases) {
    TCounted c;
    c.edit.SetChangeModes(k.Modes);
    c.Type(5);
    EXPECT_EQ(c.fired, k.AfterTyping);
    c.edit.EditValueChanged();
    EXPECT_EQ(c.fired, k.AfterCommit);
    c.Step(TCxSpinButton::Up, 1);
    if (k.Modes == TCxOnChangeModes{M::ocmReturn}) c.edit.EditValueChanged();
    EXPECT_EQ(c.fired, k.AfterStep);
  }
}

TEST(WexoCxSpinEditTest, ASilentSetFiresNothingAndIsTheReferenceForTheNextCommit) {
  TCounted c;
  int changes = 0;
  c.edit.OnChange = [&changes] { ++changes; };
  c.edit.SetChangeModes({TCxOnChangeMode::ocmChange, TCxOnChangeMode::ocmReturn});
  c.edit.SetValueSilently(7);
  EXPECT_EQ(c.fired, 0);
  EXPECT_EQ(changes, 0);
  c.edit.EditValueChanged();
  EXPECT_EQ(c.fired, 0) << "7 counts as reported";
  // The events are back after a set whose handler throws.
  c.edit.OnChange = [] { throw std::runtime_error("x"); };
  EXPECT_NO_THROW(c.edit.SetValueSilently(8));
  c.edit.OnChange = nullptr;
  c.Type(9);
  EXPECT_EQ(c.fired, 1);
}

TEST(WexoCxSpinEditTest, RangeAndDisplayFormat) {
  TWexoCxSpinEdit edit;
  edit.MinValue = 0;
  edit.MaxValue = 100;
  edit.SetValue(150);
  EXPECT_EQ(edit.GetValue(), 100);
  EXPECT_EQ(edit.BuildDisplayFormat("px", 2, true, 0), ",0 px");
  edit.IsFloat = true;
  EXPECT_EQ(edit.BuildDisplayFormat("cm", 2, true, 0), ",0.00 cm");
  EXPECT_EQ(edit.BuildDisplayFormat("%", 1, false, 3), ",000.0%");
}

}  // namespace
}  // namespace ost
