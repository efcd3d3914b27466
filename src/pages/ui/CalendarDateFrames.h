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

// The kinds of AllowedKinds with their captions, sorted by caption without regard to case.
std::vector<TCalendarKindItem> CalendarValueKindItems(std::uint16_t allowedKinds);

// The control that edits a kind's field.
enum class TCalendarValueEditKind : std::uint8_t { DateEdit, SpinEdit, LineEdit, None };
TCalendarValueEditKind CalendarValueEditKindOf(std::uint8_t kind);

// The date functions a user may choose: "Keine" (no class) first, then every registered object
// plug-in that is a date function, sorted by caption.
struct TCalendarFunctionItem {
  TClass Class = nullptr;
  std::string Caption;
};
inline constexpr const char* kNoCalendarDateFunction = "Keine";
std::vector<TCalendarFunctionItem> CalendarDateFunctionItems();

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

 protected:
  QWidget* CreateWidget(QWidget* parent) override;

 private:
  void FillFunctionList();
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
