/*
 * Decides when a spin edit reports its value as changed. Change reports on a pending spin step or
 * under ocmChange. EditValueChanged reports on a commit whose value differs from the last one
 * reported. SpinStep only marks a step for the next Change.
 */
#include "editing/WexoCxSpinEdit.h"

#include <algorithm>

namespace ost {

void TWexoCxSpinEdit::SetValue(double value) {
  // Only a real range clamps; equal bounds, or MinValue above MaxValue, leave the value as given.
  if (MinValue < MaxValue) value = std::clamp(value, MinValue, MaxValue);
  if (value == value_) return;
  value_ = value;
  Change();
}

void TWexoCxSpinEdit::SetValueSilently(double value) {
  struct TRestore {
    bool& flag;
    bool old;
    ~TRestore() { flag = old; }
  } restore{silent_, silent_};
  silent_ = true;
  SetValue(value);
  lastValue_ = value_;
}

void TWexoCxSpinEdit::Change() {
  if (silent_) return;
  if ((changeModes_.Has(TCxOnChangeMode::ocmStep) && stepPending_) || changeModes_.Has(TCxOnChangeMode::ocmChange))
    FireValueChanged();
  stepPending_ = false;
  if (OnChange) OnChange();
}

void TWexoCxSpinEdit::EditValueChanged() {
  if (silent_) return;
  if ((changeModes_.Has(TCxOnChangeMode::ocmLooseFocus) || changeModes_.Has(TCxOnChangeMode::ocmReturn)) &&
      value_ != lastValue_)
    FireValueChanged();
  if (OnEditValueChanged) OnEditValueChanged();
}

void TWexoCxSpinEdit::SpinStep(TCxSpinButton button) {
  if (button != TCxSpinButton::Other) stepPending_ = true;
}

void TWexoCxSpinEdit::FireValueChanged() {
  if (!OnValueChanged) return;
  lastValue_ = value_;
  OnValueChanged();
}

std::string TWexoCxSpinEdit::BuildDisplayFormat(std::string_view suffix, int decimals, bool addSpace,
                                                int integerDigits) const {
  // The float type's pattern is the first spin edit's; the others have no decimal part.
  if (IsFloat) return ost::BuildDisplayFormat(suffix, decimals, addSpace, integerDigits);
  std::string format = "," + std::string(static_cast<std::size_t>(std::max(integerDigits, 1)), '0');
  if (addSpace) format += ' ';
  format += suffix;
  return format;
}

}  // namespace ost
