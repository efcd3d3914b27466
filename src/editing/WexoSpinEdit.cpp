/*
 * Parses and formats a spin edit's text and keeps the field's text, its value and the last value
 * reported in step. Text the control showed reads back exactly; edited text goes through
 * ParseDecimalText or through hex digits. KeyPress decides whether the next TextEdited may report.
 * ValidateValue and FocusLost commit the text through SetValue, which shows the value and calls
 * OnChange when it differs. Range messages are shown at once or, from FocusLost, through a single
 * pending post that DeliverPostedMessage shows later.
 */
#include "editing/WexoSpinEdit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/SysUtils.h"

namespace ost {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSeparator(char c) { return c == '.' || c == ','; }

std::string_view Trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Digit groups between grouping separators: the first of one to three digits, every later one of
// exactly three.
bool GroupsInThrees(std::string_view digits, char separator) {
  std::size_t start = 0;
  bool first = true;
  for (;;) {
    const std::size_t end = digits.find(separator, start);
    // For example, "1,234,567" gives lengths 1, 3, 3 and passes, while "12,34" fails on its second
    // group.
    const std::size_t length = (end == std::string_view::npos ? digits.size() : end) - start;
    if (first ? (length < 1 || length > 3) : length != 3) return false;
    first = false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool ToDouble(const std::string& plain, double& value) {
  double result = 0;
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), result);
  if (error != std::errc() || end != plain.data() + plain.size()) return false;
  value = result;
  return true;
}

std::string FixedText(double value, int decimals, char decimalSeparator) {
  decimals = std::clamp(decimals, 0, 15);
  char buffer[128];
  // Locale-independent: the toolkit sets the process's locale, which would change a printf's point.
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value + 0.0, std::chars_format::fixed, decimals);
  if (error != std::errc()) return "0";
  std::string text(buffer, end);
  // A value that rounds to zero loses its sign: -0.001 with 2 decimals gives "-0.00", which
  // becomes "0.00".
  if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("0.-") == std::string::npos) text.erase(0, 1);
  std::replace(text.begin(), text.end(), '.', decimalSeparator);
  return text;
}

}  // namespace

bool ParseDecimalText(std::string_view text, double& value) {
  text = Trim(text);
  // Only a leading minus makes the number negative. Characters other than digits and separators
  // are dropped, so "12 px" reads 12.
  const bool negative = !text.empty() && text.front() == '-';
  std::string kept;
  for (char c : text)
    if (IsDigit(c) || IsSeparator(c)) kept += c;
  if (kept.empty()) {
    // An empty field reads 0 and "-" alone -0; anything else without digits is no number.
    if (text.empty() || text == "-") {
      value = negative ? -0.0 : 0.0;
      return true;
    }
    return false;
  }
  // Separators without any digit, such as ".", are no number.
  if (std::none_of(kept.begin(), kept.end(), IsDigit)) return false;

  const std::size_t separators = static_cast<std::size_t>(std::count_if(kept.begin(), kept.end(), IsSeparator));
  std::string integer, fraction;
  // A single separator is always the decimal one, whichever kind it is: "3,5" and "3.5" both read
  // 3.5.
  if (separators <= 1) {
    const std::size_t at = kept.find_first_of(".,");
    integer = kept.substr(0, at);
    if (at != std::string::npos) fraction = kept.substr(at + 1);
  } else {
    const std::size_t last = kept.find_last_of(".,");
    const char lastKind = kept[last];
    const std::size_t firstOther = kept.find_first_of(".,");
    const char groupKind = kept[firstOther];
    std::string_view before(kept.data(), last);
    // For example, in "1.234,5" the last separator is ',' and the first is '.', so it is grouping
    // then a decimal part, giving 1234.5. "1,234,567" is grouping only and gives 1234567.
    if (lastKind == groupKind && before.find(lastKind == '.' ? ',' : '.') == std::string_view::npos) {
      // Every separator of one kind: digit grouping only.
      if (!GroupsInThrees(kept, groupKind)) return false;
    } else {
      // Grouping of one kind, then the decimal separator of the other.
      if (before.find(lastKind) != std::string_view::npos) return false;
      if (!GroupsInThrees(before, groupKind)) return false;
      fraction = kept.substr(last + 1);
      kept.resize(last);
    }
    for (char c : kept)
      if (IsDigit(c)) integer += c;
  }
  // An empty integer part becomes 0, so ".5" reads 0.5.
  std::string plain = (negative ? "-" : "") + (integer.empty() ? std::string("0") : integer);
  if (!fraction.empty()) plain += "." + fraction;
  return ToDouble(plain, value);
}

std::string BuildDisplayFormat(std::string_view suffix, int decimals, bool addSpace, int integerDigits) {
  std::string format = ",";
  format.append(static_cast<std::size_t>(std::max(integerDigits, 1)), '0');
  format += '.';
  format.append(static_cast<std::size_t>(std::max(decimals, 0)), '0');
  if (addSpace) format += ' ';
  format += suffix;
  return format;
}

std::string SpinEditRangeMessage(TSpinValueType type, double minValue, double maxValue, char decimalSeparator) {
  switch (type) {
    case TSpinValueType::vtInteger:
      return Format(kSpinEditRangeMessage, {std::to_string(Round(minValue)), std::to_string(Round(maxValue))});
    case TSpinValueType::vtFloat:
      return Format(kSpinEditRangeMessage,
                    {FixedText(minValue, 2, decimalSeparator), FixedText(maxValue, 2, decimalSeparator)});
    // Hex has no message; ShowMessageNow and PostMessage skip the empty string.
    case TSpinValueType::vtHex:
      break;
  }
  return {};
}

TWexoSpinEdit::TWexoSpinEdit() {
  SetSuffix({});
  ShowValue(0);
}

void TWexoSpinEdit::SetSuffix(const std::string& suffix) {
  suffix_ = suffix;
  // Integer digits of 0 become one. With Decimals 2 and no suffix, the format is ",0.00 ", the
  // blank included.
  displayFormat_ = BuildDisplayFormat(suffix_, Decimals, true, 0);
  ShowValue(value_);
}

double TWexoSpinEdit::Clamp(double v) const {
  // Equal bounds mean no range; otherwise the bounds may come in either order.
  if (MinValue == MaxValue) return v;
  return std::clamp(v, std::min(MinValue, MaxValue), std::max(MinValue, MaxValue));
}

bool TWexoSpinEdit::ReadText(double& value) const {
  // The text as the control showed it stands for the value exactly (no rounding through the text).
  if (text_ == shownText_) {
    value = value_;
    return true;
  }
  switch (ValueType) {
    case TSpinValueType::vtFloat:
      return ParseDecimalText(text_, value);
    case TSpinValueType::vtInteger: {
      double read = 0;
      if (!ParseDecimalText(text_, read)) return false;
      value = static_cast<double>(Round(read));
      return true;
    }
    case TSpinValueType::vtHex: {
      std::string digits;
      for (char c : Trim(text_))
        if (IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) digits += c;
      std::uint32_t read = 0;
      if (digits.empty()) {
        value = 0;
        // Text without hex digits reads 0, but it counts as read only when it is blank.
        return Trim(text_).empty();
      }
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), read, 16);
      // A number wider than 32 bits makes from_chars fail, so the text counts as unreadable.
      if (error != std::errc() || end != digits.data() + digits.size()) return false;
      value = read;
      return true;
    }
  }
  return false;
}

bool TWexoSpinEdit::TextIsValid() const {
  double value = 0;
  return ReadText(value);
}

double TWexoSpinEdit::GetValue() const {
  double value = 0;
  if (ReadText(value)) return value;
  // Decimal text that does not convert reads as the least value; the other kinds keep the last one.
  return ValueType == TSpinValueType::vtFloat ? MinValue : lastValue_;
}

std::string TWexoSpinEdit::ShownText(double value) const {
  std::string text;
  switch (ValueType) {
    case TSpinValueType::vtInteger:
      text = std::to_string(Round(value));
      break;
    case TSpinValueType::vtFloat:
      // Without digit grouping, so that the field's own text reads back as the same value.
      text = FixedText(value, Decimals, DecimalSeparator);
      break;
    case TSpinValueType::vtHex: {
      char buffer[32];
      // Hex text is the rounded value floored at 0, in capitals, and it never gets the suffix.
      std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(std::max<std::int64_t>(0, Round(value))));
      return buffer;
    }
  }
  if (!suffix_.empty()) text += " " + suffix_;
  return text;
}

void TWexoSpinEdit::ShowValue(double value) {
  value_ = value;
  // Both texts take the same string, so ReadText returns value_ itself until the user edits.
  text_ = shownText_ = ShownText(value);
  if (OnTextShown) OnTextShown(text_);
}

std::string TWexoSpinEdit::RangeMessage() const {
  return SpinEditRangeMessage(ValueType, std::min(MinValue, MaxValue), std::max(MinValue, MaxValue), DecimalSeparator);
}

void TWexoSpinEdit::ShowMessageNow(const std::string& message) {
  if (!message.empty() && OnShowMessage) OnShowMessage(message);
}

void TWexoSpinEdit::PostMessage(const std::string& message) {
  if (message.empty()) return;
  postedMessage_ = message;
  // While a post is pending, a new message replaces the stored text without a second post.
  if (messagePosted_) return;
  messagePosted_ = true;
  if (OnPostMessage)
    OnPostMessage();
  else
    DeliverPostedMessage();
}

void TWexoSpinEdit::DeliverPostedMessage() {
  if (!messagePosted_) return;
  messagePosted_ = false;
  ShowMessageNow(postedMessage_);
}

void TWexoSpinEdit::SetValue(double x) {
  // Re-entry is ignored, and TextEdited checks the same flag, so a TextEdited arriving during the
  // call is ignored too. TReset clears both flags on every exit.
  if (inSetValue_) return;
  struct TReset {
    TWexoSpinEdit& Edit;
    ~TReset() {
      Edit.inSetValue_ = false;
      Edit.changePending_ = false;
    }
  } reset{*this};
  inSetValue_ = true;
  x = Clamp(x);
  // GetValue still reads the old text at this point. A value that matches lastValue_ but not the
  // field's reading therefore also reports, and a change already made pending by ValidateValue's
  // force stays pending.
  if (x != lastValue_ || x != GetValue()) changePending_ = true;
  ShowValue(x);
  if (changePending_) {
    changePending_ = false;
    if (OnChange) OnChange();
    lastValue_ = value_;
  }
}

void TWexoSpinEdit::SetValueSilently(double x) {
  x = Clamp(x);
  ShowValue(x);
  lastValue_ = x;
}

void TWexoSpinEdit::ValidateValue(bool force) {
  double v = 0;
  if (!ReadText(v)) {
    ShowMessageNow(RangeMessage());
    // Decimal text that holds no number is taken as the least value; other text keeps the last
    // value, which the field shows again.
    if (ValueType != TSpinValueType::vtFloat) return ShowValue(lastValue_);
    v = MinValue;
  }
  if (!InRange(v)) {
    ShowMessageNow(RangeMessage());
    v = Clamp(v);
  }
  // A force also sets changePending_, so SetValue calls OnChange even for an unchanged value.
  if (v != GetValue() || force) {
    if (force) changePending_ = true;
    SetValue(v);
  }
}

void TWexoSpinEdit::KeyPress(char key) {
  const bool enter = key == '\r' || key == '\n';
  // Enter under ocmReturn, or any key under ocmChange, lets the following TextEdited report; only
  // Enter forces the validation.
  if ((enter && changeModes_.Has(TOnChangeMode::ocmReturn)) || changeModes_.Has(TOnChangeMode::ocmChange)) {
    fireOnChange_ = true;
    ValidateValue(enter);
  } else {
    // Typing alone commits nothing.
    fireOnChange_ = false;
  }
}

void TWexoSpinEdit::TextEdited(const std::string& text) {
  if (inSetValue_) return;
  text_ = text;
  // Reports only after a KeyPress allowed it and while ocmChange is set; the text is stored either
  // way.
  if (!fireOnChange_ || !changeModes_.Has(TOnChangeMode::ocmChange)) return;
  double v = 0;
  if (!ReadText(v)) {
    ShowMessageNow(RangeMessage());
    return;
  }
  if (!InRange(v)) {
    ShowMessageNow(RangeMessage());
    // SetValue clamps the out-of-range value and reports through OnChange.
    SetValue(v);
    return;
  }
  if (v == lastValue_) return;
  lastValue_ = v;
  if (OnChange) OnChange();
}

void TWexoSpinEdit::DialogReturn() {
  // The dialog's return forces a validation only when ocmReturn is off; when it is on, KeyPress
  // handles Enter.
  if (!changeModes_.Has(TOnChangeMode::ocmReturn)) ValidateValue(true);
}

void TWexoSpinEdit::Step(bool up) {
  if (ReadOnly) {
    if (BeepOnError && OnBeep) OnBeep();
    return;
  }
  // fireOnChange_ is off while the step runs, and TRestore puts back its earlier value on any
  // exit, including an exception.
  const bool fire = fireOnChange_;
  fireOnChange_ = false;
  struct TRestore {
    bool& Flag;
    bool Value;
    ~TRestore() { Flag = Value; }
  } restore{fireOnChange_, fire};
  const double current = GetValue();
  // OnCustomIncrement, when set, replaces the fixed Increment; it receives the current value and
  // the direction.
  SetValue(OnCustomIncrement ? OnCustomIncrement(current, up) : up ? current + Increment : current - Increment);
}

void TWexoSpinEdit::FocusLost() {
  double v = 0;
  if (!ReadText(v)) {
    // Unlike ValidateValue, this posts its messages instead of showing them at once.
    PostMessage(RangeMessage());
    if (ValueType != TSpinValueType::vtFloat) return ShowValue(lastValue_);
    v = MinValue;
  } else if (!InRange(v)) {
    PostMessage(RangeMessage());
  }
  SetValue(v);
}

}  // namespace ost
