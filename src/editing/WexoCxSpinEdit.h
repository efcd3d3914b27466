// The second spin edit of the object editors, free of any toolkit: a spin edit whose value-changed
// event fires at the moments its change modes choose: after a step of a spin button (ocmStep), on every
// change of the text (ocmChange), or when the edit commits its value on Enter (ocmReturn) or on
// leaving the field (ocmLooseFocus) with a value other than the one last reported. Typing alone fires
// nothing with the default modes. A widget feeds it the edit's notifications; tests drive it directly.
//
// Threads: main thread only, like the widget that owns it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "editing/WexoSpinEdit.h"

namespace ost {

enum class TCxOnChangeMode : std::uint8_t { ocmReturn, ocmChange, ocmLooseFocus, ocmStep };

using TCxOnChangeModes = TChangeModeSet<TCxOnChangeMode>;

// The spin buttons; steps by the first four (the small and the large steps both ways) count as steps.
enum class TCxSpinButton : std::uint8_t { Up, Down, FastUp, FastDown, Other };

class TWexoCxSpinEdit {
 public:
  bool IsFloat = false;
  double MinValue = 0;
  double MaxValue = 0;  // MinValue = MaxValue means no range

  TCxOnChangeModes GetChangeModes() const { return changeModes_; }
  void SetChangeModes(TCxOnChangeModes modes) { changeModes_ = modes; }
  double GetValue() const { return value_; }
  // Sets the value as the edit does while the user works in it: no event of its own.
  void SetValue(double value);
  // Sets the value and takes it as the one last reported; fires no event, also none the edit's own
  // notifications would (they are detached for the call, and back after an exception).
  void SetValueSilently(double value);

  // What the edit tells its logic: a change of its value or text; the commit of its value (Enter or
  // the focus leaving); a step by a spin button.
  void Change();
  void EditValueChanged();
  void SpinStep(TCxSpinButton button);

  // The display pattern: "," then max(IntegerDigits, 1) times "0", for the float type "." and
  // Decimals times "0", a blank when AddSpace, and Suffix.
  std::string BuildDisplayFormat(std::string_view suffix, int decimals, bool addSpace, int integerDigits) const;

  // The value-changed event (the properties' OnValueChanged).
  std::function<void()> OnValueChanged;
  // The edit's own change notifications, passed on after the logic's handling.
  std::function<void()> OnChange;
  std::function<void()> OnEditValueChanged;

 private:
  void FireValueChanged();

  TCxOnChangeModes changeModes_{TCxOnChangeMode::ocmReturn, TCxOnChangeMode::ocmLooseFocus, TCxOnChangeMode::ocmStep};
  double value_ = 0;
  double lastValue_ = 0;
  bool stepPending_ = false;
  bool silent_ = false;
};

}  // namespace ost
