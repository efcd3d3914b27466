// The program's spin edit, free of any toolkit: numeric entry fields of the settings frames and object
// editors whose value is committed (and whose change event fires) only at the moments the change
// modes choose, instead of on every keystroke. It reads decimals typed with a point or a comma in any
// locale, shows a unit suffix, and tells the user the allowed range when a typed value lies outside
// it. The widget (editing/ui/WexoSpinEditWidget) feeds it the user's keys, text and focus changes and
// shows what it answers; tests drive it directly.
//
// Threads: main thread only, like the widget that owns it.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>


namespace ost {

enum class TOnChangeMode : std::uint8_t { ocmReturn, ocmChange, ocmLooseFocus };

// A set of change modes (of an enumeration of at most eight values).
template <class TMode>
class TChangeModeSet {
 public:
  constexpr TChangeModeSet() = default;
  constexpr TChangeModeSet(std::initializer_list<TMode> modes) {
    for (TMode mode : modes) bits_ |= Bit(mode);
  }
  constexpr bool Has(TMode mode) const { return (bits_ & Bit(mode)) != 0; }
  constexpr bool operator==(const TChangeModeSet&) const = default;

 private:
  static constexpr std::uint8_t Bit(TMode mode) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(mode)); }
  std::uint8_t bits_ = 0;
};
using TOnChangeModes = TChangeModeSet<TOnChangeMode>;

enum class TSpinValueType : std::uint8_t { vtInteger, vtFloat, vtHex };

inline constexpr const char* kSpinEditRangeMessage = "Der einzugebende Wert muß zwischen %d und %d liegen.";

// Reads the text of a decimal field in any locale: blanks and other stray characters (a unit suffix)
// are ignored, a leading "-" makes the value negative, a text without anything else reads 0 and "-"
// alone -0. A single "." or "," is the decimal separator, whatever the locale says; several separators
// are read only as digit grouping in threes, with a last separator of the other kind as the decimal
// one ("1.234,5" and "1,234.5" both read 1234.5). False for text that holds no number so (letters
// only, "1.2.3", "1,2.3,4"); Value is untouched then.
bool ParseDecimalText(std::string_view text, double& value);

// The display pattern of a spin edit: "," then max(IntegerDigits, 1) times "0", ".", Decimals times
// "0", a blank when AddSpace, and Suffix (",0.00 cm" for two decimals and the suffix "cm").
std::string BuildDisplayFormat(std::string_view suffix, int decimals, bool addSpace, int integerDigits);

// The range message for a value type: the bounds rounded to integers, as decimals with two places
// (DecimalSeparator between) for the float type; empty for the hexadecimal type.
std::string SpinEditRangeMessage(TSpinValueType type, double minValue, double maxValue, char decimalSeparator);

class TWexoSpinEdit {
 public:
  TWexoSpinEdit();

  // --- settings ---
  TSpinValueType ValueType = TSpinValueType::vtInteger;
  // MinValue = MaxValue means no range.
  double MinValue = 0;
  double MaxValue = 0;
  double Increment = 1;
  int Decimals = 2;
  // The locale's decimal separator, used for showing values only (reading takes both).
  char DecimalSeparator = '.';
  bool ReadOnly = false;
  bool BeepOnError = false;
  // Kept, not shown (as the control always did).
  std::string Prefix;

  TOnChangeModes GetChangeModes() const { return changeModes_; }
  void SetChangeModes(TOnChangeModes modes) { changeModes_ = modes; }
  const std::string& GetSuffix() const { return suffix_; }
  // Stores the suffix and the display pattern built from it.
  void SetSuffix(const std::string& suffix);
  const std::string& GetDisplayFormat() const { return displayFormat_; }

  // --- events ---
  // The value was committed.
  std::function<void()> OnChange;
  // Answers the value one step up or down from Current; when unset, Increment is added or taken.
  std::function<double(double current, bool up)> OnCustomIncrement;
  // Shows the range (or input) message as a hint at the control's bottom-right corner for 3 s.
  std::function<void(const std::string& message)> OnShowMessage;
  // Asks for DeliverPostedMessage to run once the event queue is served; when unset it runs at once.
  std::function<void()> OnPostMessage;
  // The error beep of a read-only step (only with BeepOnError).
  std::function<void()> OnBeep;
  // The field shows a new text for a value (the widget puts it into its line).
  std::function<void(const std::string& text)> OnTextShown;

  // --- the value ---
  // The value of the text in the field: the last committed value while the text is what the control
  // showed; decimal text that cannot be read gives the least value, other such text the last
  // committed one.
  double GetValue() const;
  // Commits X (clamped to the range): the text shows it; OnChange fires when it differs from the last
  // committed value.
  void SetValue(double x);
  // The same without OnChange; X becomes the last committed value.
  void SetValueSilently(double x);
  double GetLastValue() const { return lastValue_; }
  // The text the field shows (the value with the suffix, or what the user typed).
  const std::string& GetText() const { return text_; }
  // Whether the text reads as a number (the widget shows an unreadable text as it stands).
  bool TextIsValid() const;
  // The text the field shows for Value (the widget sizes itself by the bounds' texts).
  std::string TextFor(double value) const { return ShownText(value); }

  // --- what the user does ---
  // A key was typed (Enter given as '\r') before the text changes.
  void KeyPress(char key);
  // The text changed by typing or pasting.
  void TextEdited(const std::string& text);
  // Enter reached the dialog while the field had the focus (the field did not take it).
  void DialogReturn();
  // An up or down button or arrow key.
  void Step(bool up);
  // The field lost the focus.
  void FocusLost();
  // The posted request of OnPostMessage: shows the waiting message once, however often it was posted.
  void DeliverPostedMessage();

  // Checks the typed value: out of range shows the range message and clamps; an unreadable text shows
  // the message and is taken as GetValue reads it (decimal text as the least value; other text keeps
  // the last value). Commits when the value changed or Force is set.
  virtual void ValidateValue(bool force);
  virtual ~TWexoSpinEdit() = default;

 private:
  bool InRange(double v) const { return MinValue == MaxValue || (v >= MinValue && v <= MaxValue); }
  double Clamp(double v) const;
  bool ReadText(double& value) const;
  std::string ShownText(double value) const;
  std::string RangeMessage() const;
  void ShowMessageNow(const std::string& message);
  void PostMessage(const std::string& message);
  void ShowValue(double value);

  TOnChangeModes changeModes_{TOnChangeMode::ocmReturn, TOnChangeMode::ocmLooseFocus};
  std::string suffix_;
  std::string displayFormat_;
  std::string text_;
  // The text as the control last showed it (a value, not a user's typing).
  std::string shownText_;
  double value_ = 0;
  double lastValue_ = 0;
  bool fireOnChange_ = true;
  bool inSetValue_ = false;
  bool changePending_ = false;
  bool messagePosted_ = false;
  std::string postedMessage_;
};

// Sets a spin edit's value with its change event held back.
inline void SetSpinEditValueSilently(TWexoSpinEdit& spinEdit, double value) { spinEdit.SetValueSilently(value); }

}  // namespace ost
