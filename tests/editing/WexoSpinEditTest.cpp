// The spin edit's reading of typed text and its commit model: when the change event fires, what the
// field shows, and which message the user sees for values outside the range or text that holds no
// number, in a German (decimal comma) and an English (decimal point) locale.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editing/WexoSpinEdit.h"

namespace ost {
namespace {

TEST(ParseDecimalTextTest, PointAndCommaAreDecimalSeparatorsAndGroupingIsReadOnlyInThrees) {
  struct Case {
    const char* Text;
    bool Reads;
    double Value;
  };
  const Case cases[] = {
      {"2.5", true, 2.5},  // the fault: read as 25 where "." groups digits
      {"2,5", true, 2.5},
      {" 2,5 cm ", true, 2.5},  // blanks and a unit are ignored
      {"-2,5", true, -2.5},
      {",5", true, 0.5},
      {"7.", true, 7},
      {"1.234", true, 1.234},  // a single separator is always the decimal one
      {"1.234,5", true, 1234.5},
      {"1,234.5", true, 1234.5},
      {"1.234.567", true, 1234567},
      {"12.345.678,25", true, 12345678.25},
      {"", true, 0},
      {"   ", true, 0},
      {"-", true, -0.0},
      {"abc", false, 0},
      {"cm", false, 0},
      {".", false, 0},
      {"1.2.3", false, 0},     // groups of one digit
      {"1,2.3,4", false, 0},   // two decimal separators
      {"1.2345,6", false, 0},  // a group of four
  };
  for (const Case& c : cases) {
    double value = 99;
    EXPECT_EQ(ParseDecimalText(c.Text, value), c.Reads) << c.Text;
    EXPECT_EQ(value, c.Reads ? c.Value : 99) << c.Text;
  }
  double negativeZero = 1;
  ASSERT_TRUE(ParseDecimalText("-", negativeZero));
  EXPECT_TRUE(std::signbit(negativeZero));
}

TEST(BuildDisplayFormatTest, PatternOfGroupingDigitsDecimalsAndSuffix) {
  EXPECT_EQ(BuildDisplayFormat("cm", 2, true, 0), ",0.00 cm");
  EXPECT_EQ(BuildDisplayFormat("", 0, false, 3), ",000.");
  EXPECT_EQ(BuildDisplayFormat("%", 1, false, -4), ",0.0%");
}

TEST(SpinEditRangeMessageTest, BoundsByValueType) {
  EXPECT_EQ(SpinEditRangeMessage(TSpinValueType::vtInteger, 0, 100, ','),
            "Der einzugebende Wert muß zwischen 0 und 100 liegen.");
  EXPECT_EQ(SpinEditRangeMessage(TSpinValueType::vtInteger, 0.5, 2.5, ','),
            "Der einzugebende Wert muß zwischen 0 und 2 liegen.");  // rounded, halves to even
  EXPECT_EQ(SpinEditRangeMessage(TSpinValueType::vtFloat, 0.5, 10, ','),
            "Der einzugebende Wert muß zwischen 0,50 und 10,00 liegen.");
  EXPECT_EQ(SpinEditRangeMessage(TSpinValueType::vtFloat, -1, 1, '.'),
            "Der einzugebende Wert muß zwischen -1.00 und 1.00 liegen.");
  EXPECT_EQ(SpinEditRangeMessage(TSpinValueType::vtHex, 0, 255, '.'), "");
}

// A spin edit that records its change events and messages.
struct TRecordedSpinEdit : TWexoSpinEdit {
  TRecordedSpinEdit() {
    OnChange = [this] { changes.push_back(GetValue()); };
    OnShowMessage = [this](const std::string& message) { messages.push_back(message); };
  }
  void Type(const std::string& text) {
    for (char c : text) KeyPress(c);
    TextEdited(text);
  }
  std::vector<double> changes;
  std::vector<std::string> messages;
};

struct TLocale {
  const char* Name;
  char DecimalSeparator;
};
const TLocale kLocales[] = {{"German", ','}, {"English", '.'}};

TEST(WexoSpinEditTest, DefaultModesCommitOnEnterAndOnLeavingNotWhileTyping) {
  for (const TLocale& locale : kLocales) {
    SCOPED_TRACE(locale.Name);
    TRecordedSpinEdit edit;
    edit.DecimalSeparator = locale.DecimalSeparator;
    edit.ValueType = TSpinValueType::vtFloat;
    edit.MinValue = 0;
    edit.MaxValue = 100;
    edit.SetSuffix("cm");
    edit.SetValueSilently(1);
    EXPECT_EQ(edit.GetText(), std::string("1") + locale.DecimalSeparator + "00 cm");

    // Both separators read two and a half in both locales.
    for (const char* typed : {"2.5", "2,5"}) {
      edit.Type(typed);
      EXPECT_TRUE(edit.changes.empty()) << "typing commits nothing";
      edit.KeyPress('\r');
      ASSERT_EQ(edit.changes.size(), 1u) << typed;
      EXPECT_EQ(edit.changes[0], 2.5);
      EXPECT_EQ(edit.GetLastValue(), 2.5);
      EXPECT_EQ(edit.GetText(), std::string("2") + locale.DecimalSeparator + "50 cm");
      edit.changes.clear();
      edit.SetValueSilently(1);
    }

    // Leaving fires only when the value changed.
    edit.FocusLost();
    EXPECT_TRUE(edit.changes.empty());
    edit.Type("7");
    edit.FocusLost();
    EXPECT_EQ(edit.changes, std::vector<double>{7});
    EXPECT_TRUE(edit.messages.empty());
  }
}

TEST(WexoSpinEditTest, OutOfRangeIsClampedAndTellsTheRange) {
  TRecordedSpinEdit edit;
  edit.MinValue = 0;
  edit.MaxValue = 100;
  edit.SetValueSilently(40);
  edit.Type("150");
  edit.KeyPress('\r');
  EXPECT_EQ(edit.changes, std::vector<double>{100});
  EXPECT_EQ(edit.GetText(), "100");
  EXPECT_EQ(edit.messages, std::vector<std::string>{"Der einzugebende Wert muß zwischen 0 und 100 liegen."});

  // On leaving, the message waits for the queue: however many come before it is served, one shows.
  int posted = 0;
  edit.OnPostMessage = [&] { ++posted; };
  edit.messages.clear();
  edit.Type("-5");
  edit.FocusLost();
  edit.Type("500");
  edit.FocusLost();
  EXPECT_EQ(posted, 1);
  EXPECT_TRUE(edit.messages.empty());
  edit.DeliverPostedMessage();
  edit.DeliverPostedMessage();
  EXPECT_EQ(edit.messages.size(), 1u);
  EXPECT_EQ(edit.GetLastValue(), 100);
}

TEST(WexoSpinEditTest, DecimalTextWithoutANumberReadsAsTheLeastValueAndShowsTheRange) {
  // "abc" and "1,2,3" do not convert: a decimal field reads them as its least value, which Enter or
  // leaving the field commits; an integer field keeps its last value.
  struct TCase {
    TSpinValueType type;
    const char* typed;
    bool leave;
    double value;
    std::vector<double> committed;
    const char* shown;
  };
  const TCase cases[] = {
      {TSpinValueType::vtFloat, "abc", false, 5, {5}, "5,00"},
      {TSpinValueType::vtFloat, "abc", true, 5, {5}, "5,00"},
      {TSpinValueType::vtFloat, "1,2,3", true, 5, {5}, "5,00"},
      {TSpinValueType::vtInteger, "abc", false, 30, {}, "30"},
      {TSpinValueType::vtInteger, "abc", true, 30, {}, "30"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.leave ? " leaving" : " Enter") +
                 (c.type == TSpinValueType::vtFloat ? " decimal" : " integer"));
    TRecordedSpinEdit edit;
    edit.ValueType = c.type;
    edit.DecimalSeparator = ',';
    edit.MinValue = 5;
    edit.MaxValue = 60;
    edit.SetValueSilently(30);
    edit.Type(c.typed);
    EXPECT_FALSE(edit.TextIsValid());
    EXPECT_EQ(edit.GetValue(), c.value);
    if (c.leave) {
      edit.FocusLost();
      edit.DeliverPostedMessage();
    } else {
      edit.KeyPress('\r');
    }
    EXPECT_EQ(edit.changes, c.committed);
    EXPECT_EQ(edit.GetLastValue(), c.value);
    EXPECT_EQ(edit.GetText(), c.shown);
    ASSERT_EQ(edit.messages.size(), 1u);
  }
}

TEST(WexoSpinEditTest, ChangeModeCommitsWhileTyping) {
  TRecordedSpinEdit edit;
  edit.SetChangeModes({TOnChangeMode::ocmChange});
  edit.MinValue = 0;
  edit.MaxValue = 100;
  edit.KeyPress('4');
  edit.TextEdited("4");
  edit.KeyPress('2');
  edit.TextEdited("42");
  EXPECT_EQ(edit.changes, (std::vector<double>{4, 42}));
  // Enter without the Return mode reaches the dialog, which commits what the field holds.
  edit.DialogReturn();
  EXPECT_EQ(edit.changes.size(), 3u);
  edit.KeyPress('0');
  edit.TextEdited("420");
  EXPECT_EQ(edit.changes.back(), 100);
  EXPECT_EQ(edit.messages.size(), 1u);
}

TEST(WexoSpinEditTest, SetValueFiresOncePerChangeAndSilentlyNever) {
  TRecordedSpinEdit edit;
  edit.SetValue(3);
  edit.SetValue(3);
  EXPECT_EQ(edit.changes, std::vector<double>{3});
  SetSpinEditValueSilently(edit, 9);
  EXPECT_EQ(edit.changes.size(), 1u);
  EXPECT_EQ(edit.GetLastValue(), 9);
  EXPECT_EQ(edit.GetText(), "9");
}

TEST(WexoSpinEditTest, StepsUseTheIncrementOrTheCustomStepAndRespectReadOnly) {
  TRecordedSpinEdit edit;
  edit.MinValue = 0;
  edit.MaxValue = 10;
  edit.Increment = 4;
  edit.Step(true);
  edit.Step(true);
  edit.Step(true);
  EXPECT_EQ(edit.changes, (std::vector<double>{4, 8, 10}));
  edit.OnCustomIncrement = [](double current, bool up) { return up ? current * 2 : current / 2; };
  edit.Step(false);
  EXPECT_EQ(edit.changes.back(), 5);

  int beeps = 0;
  edit.OnBeep = [&] { ++beeps; };
  edit.ReadOnly = true;
  edit.Step(true);
  EXPECT_EQ(beeps, 0);
  edit.BeepOnError = true;
  edit.Step(true);
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(edit.GetValue(), 5);
}

TEST(WexoSpinEditTest, HexFieldsReadHexDigitsAndShowNoRangeMessage) {
  TRecordedSpinEdit edit;
  edit.ValueType = TSpinValueType::vtHex;
  edit.MinValue = 0;
  edit.MaxValue = 255;
  edit.Type("1f");
  edit.KeyPress('\r');
  EXPECT_EQ(edit.changes, std::vector<double>{31});
  EXPECT_EQ(edit.GetText(), "1F");
  edit.Type("FFF");
  edit.KeyPress('\r');
  EXPECT_EQ(edit.GetLastValue(), 255);
  EXPECT_TRUE(edit.messages.empty());
}

}  // namespace
}  // namespace ost
