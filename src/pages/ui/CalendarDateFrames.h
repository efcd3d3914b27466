// The editor frames of calendar dates: TCalendarValuePropertyEditorFrame edits one TCalendarValue (a
// kind chosen from a list, beside it an edit control that fits the kind: a date edit for a date, a
// spin edit for an amount, a line for a placeholder text), and TCalendarDatePropertyEditorFrame edits
// a TCalendarDate (the value frame, the choice of a date function and, below, the function's own
// frame). The date frame is registered by name, so TCalendarDate finds it as its editor frame.
//
// The lists the frames show are worked out by the toolkit-free functions below.
//
// Threads: main thread only, after the toolkit's application object exists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editing/ui/PropertyEditorFrame.h"
#include "pages/CalendarDate.h"

class QComboBox;
class QWidget;

namespace ost {

// --- toolkit-free ---

struct TCalendarKindItem {
  std::uint8_t Kind = 0;
  std::string Caption;
  friend bool operator==(const TCalendarKindItem&, const TCalendarKindItem&) = default;
};

// The kinds of AllowedKinds with their captions in the current language, sorted by caption without
// regard to case.
std::vector<TCalendarKindItem> CalendarValueKindItems(std::uint16_t allowedKinds);

// The control that edits a kind's field.
enum class TCalendarValueEditKind : std::uint8_t { DateEdit, SpinEdit, LineEdit, None };
TCalendarValueEditKind CalendarValueEditKindOf(std::uint8_t kind);

// The date functions a user may choose, captions in the current language: "Keine" (no class) first,
// then every registered object plug-in that is a date function, and Kept (the function a date came
// with, so that the user sees it and it stays unless another entry is chosen) where no plug-in
// offers it, sorted by caption. The program registers no date function as a plug-in: a date offers
// "Keine" and the function it has.
struct TCalendarFunctionItem {
  TClass Class = nullptr;
  std::string Caption;
};
inline constexpr const char* kNoCalendarDateFunction = "Keine";
std::vector<TCalendarFunctionItem> CalendarDateFunctionItems(TClass kept = nullptr);

// Date-time numbers (days since 1899-12-30) and the days of the toolkit's date edit, as whole days.
std::int64_t CalendarDayOf(TDateTime date);

// --- the frames ---

class TCalendarValuePropertyEditorFrame : public TPropertyEditorFrame {
  OST_CLASS(TCalendarValuePropertyEditorFrame, TPropertyEditorFrame)

 public:
  TCalendarValuePropertyEditorFrame();
  ~TCalendarValuePropertyEditorFrame() override;

  void SetProperties(TProperties* properties) override;
  void UpdateControls() override;

  TCalendarValue* GetValue() const { return dynamic_cast<TCalendarValue*>(GetProperties()); }
  // The edit control shown now (nullptr when none).
  QWidget* GetEditControl() const;
  TCalendarValueEditKind GetEditKind() const;
  // What keeps the edits from being taken: the date field's message while its text is no date (the
  // value keeps its date then); '' otherwise.
  std::string GetInputProblem() const;
  bool IsValid() override { return GetInputProblem().empty(); }

 protected:
  QWidget* CreateWidget(QWidget* parent) override;

 private:
  struct TControls;
  void FormatComboBoxChange(int index);
  void EnsureEditControl();
  void FreeEditControl();
  void EditChanged();
  std::unique_ptr<TControls> controls_;
};

class TCalendarDatePropertyEditorFrame : public TPropertyEditorFrame {
  OST_CLASS(TCalendarDatePropertyEditorFrame, TPropertyEditorFrame)

 public:
  TCalendarDatePropertyEditorFrame();
  ~TCalendarDatePropertyEditorFrame() override;

  void SetProperties(TProperties* properties) override;
  void UpdateControls() override;

  TCalendarDate* GetDate() const { return dynamic_cast<TCalendarDate*>(GetProperties()); }
  TCalendarValuePropertyEditorFrame& GetValueFrame() { return *valueFrame_; }
  // The frame of the chosen function (nullptr when none).
  TPropertyEditorFrame* GetFunctionEditor() const { return functionEditor_.get(); }
  // The value frame's problem (see there).
  std::string GetInputProblem() const { return valueFrame_->GetInputProblem(); }
  bool IsValid() override;

 protected:
  QWidget* CreateWidget(QWidget* parent) override;

 private:
  void FillFunctionList();
  // Selects the date's function in the list (listing it first when it is not).
  void SelectFunction();
  void FunctionComboBoxChange(int index);
  void RemoveFunction();
  void EnsureFunctionEditor();

  TOwned<TCalendarValuePropertyEditorFrame> valueFrame_;
  TOwned<TPropertyEditorFrame> functionEditor_;
  QComboBox* functions_ = nullptr;
  QWidget* functionPanel_ = nullptr;
};

// Enters the date frame in the class registry (and takes it out).
void RegisterCalendarDateFrames();
void UnregisterCalendarDateFrames();

}  // namespace ost
