// Printable page elements: a visible element tied to its page template and project. It finds them
// through the owner chain, expands "%" placeholders in its texts with a variable context made of the
// element, its page and its project, resolves the file names it stores against the project, knows
// the resolution to draw at and the date of the page it is drawn on, and loads its own icon. Every
// element kind of the calendar pages derives from it.
//
// Threads: none of their own: an element is read, changed and drawn by one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "pages/CalendarEventTree.h"
#include "pages/VisiblePageElement.h"
#include "platform/FloatTypes.h"
#include "platform/InterfaceList.h"
#include "platform/Localizer.h"

namespace ost {

class TPrintWizardPageTemplate;
class TPrintWizardPageTemplateProject;

// Render modes: drawing for the screen, for output (set by the render engine before it draws), and
// for the screen without any effect trees.
inline constexpr std::uint8_t kRenderModePreview = 0, kRenderModeOutput = 1, kRenderModeNoEffects = 3;
// The resolution an element draws at when neither it nor its page names one.
inline constexpr double kDefaultElementResolution = 96;

// Marks printable elements; it has no methods.
class IPrintWizardElementMarker : public IInterface {
  OST_INTERFACE(IInterface, "{60714FFB-8A2D-4C6E-B1F4-2D93E07A5C18}")
};

class TPrintWizardElement : public Implements<TVisiblePageElement, IPrintWizardElement, IPrintWizardElementMarker> {
  OST_CLASS(TPrintWizardElement, TVisiblePageElement)

 public:
  TPrintWizardElement();

  // Dots per inch to draw at; -1 takes the page's.
  double Resolution = -1;
  // kRenderModePreview, kRenderModeOutput or kRenderModeNoEffects.
  std::uint8_t RenderMode = kRenderModePreview;

  // Result := Text with the "%" placeholders that the program's variables answer in Context
  // expanded; Context (a new list when nil) grows by the element's own context items. Text stays as
  // it is when no variable list is registered.
  virtual void ResolveVariables(const std::string& text, Ref<IInterfaceList> context, std::string& result);
  // Appends the element, its page template and its project when there are any, and the render
  // object of an element that needs one.
  virtual void GetVariableContext(const Ref<IInterfaceList>& list);
  virtual std::string GetIconName() { return ClassName(); }
  // IPrintWizardElement: the PNG resource named GetIconName; nullptr when there is none.
  Ref<IBitmap32> CreateIcon() override;
  // The nearest owner that is a print-wizard page or project; nullptr when there is none.
  virtual TPrintWizardPageTemplate* GetPageTemplate();
  virtual TPrintWizardPageTemplateProject* GetProject();
  // The project's calendar event trees; nullptr without project.
  virtual TCalendarEventTreeList* GetCalendarEventTrees();
  // Set on a render's copy of the element: the trees GetCalendarEventTrees answers instead of the
  // project's (not owned, not copied).
  TCalendarEventTreeList* RenderEventTrees = nullptr;
  // The language of the texts drawn (the render's, German by default), whose hyphenation breaks them.
  std::int32_t RenderTextLanguage = kLanguageGerman;
  // Resolution when set, else the page's when it has one, else 96.
  virtual double GetResolution();

  // The date of the page the element is drawn on; today until the renderer sets it.
  TDateTime GetCalendarDate() const { return calendarDate_; }
  void SetCalendarDate(TDateTime date) { calendarDate_ = date; }
  // The file name of the nearest owner that names its document file (the project); '' when none.
  std::string GetProjectFileName();
  // FileName looked up in the template search folders of the project; '' when not found.
  std::string ResolveFileName(const std::string& fileName);

 private:
  TDateTime calendarDate_;
};

// Sets a setting of an element (its render mode, resolution, text alignment) for one call and gives
// the old value back when the scope ends, also on errors.
template <class T>
class TSettingScope {
 public:
  TSettingScope(T& setting, T value) : setting_(setting), saved_(setting) { setting = value; }
  ~TSettingScope() { setting_ = saved_; }
  TSettingScope(const TSettingScope&) = delete;
  TSettingScope& operator=(const TSettingScope&) = delete;

 private:
  T& setting_;
  const T saved_;
};

// The raw-data resource Name of Module read as a PNG picture; nullptr on any failure.
Ref<IBitmap32> LoadPNGResourceBitmap(HMODULE module, const std::string& name);

}  // namespace ost
