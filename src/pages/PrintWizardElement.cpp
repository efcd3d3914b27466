/*
 * Implements the printable element base: it finds its page template and project through the owner
 * chain, expands placeholders with a context built from them, chooses a resolution, resolves
 * stored file names against the project file and loads its icon. ResolveVariables fills the
 * context through GetVariableContext before ReplaceVariables runs, so an override of
 * GetVariableContext changes what the placeholders can see.
 */
#include "pages/PrintWizardElement.h"

#include "framework/OwnerTools.h"
#include "framework/VariableInt.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/effects/BitmapFXInt.h"
#include "pages/CalendarEventTools.h"
#include "pages/PrintWizardPageTemplate.h"
#include "pages/PageTemplateTools.h"
#include "pages/ProjectVariables.h"

namespace ost {

// Starts at today, so an element drawn outside a renderer still has a date.
TPrintWizardElement::TPrintWizardElement() : calendarDate_(TodayDate()) {}

void TPrintWizardElement::ResolveVariables(const std::string& text, Ref<IInterfaceList> context,
                                           std::string& result) {
  result = text;
  const Ref<IVariableList> variables = FindProgramVariableList();
  // Without a registered variable list, result keeps the text unexpanded.
  if (!variables) return;
  if (!context) context = Make<TInterfaceList>();
  GetVariableContext(context);
  std::string expanded;
  // The expansion goes into a separate string and then replaces result.
  ReplaceVariables(variables, result, context, true, expanded);
  result = expanded;
}

void TPrintWizardElement::GetVariableContext(const Ref<IInterfaceList>& list) {
  if (!list) return;
  list->Add(ObjectInterface());
  if (TPrintWizardPageTemplate* page = GetPageTemplate()) list->Add(page->ObjectInterface());
  if (TPrintWizardPageTemplateProject* project = GetProject()) {
    list->Add(project->ObjectInterface());
    // The picture list the renderer lays out, while it does.
    if (project->ObjectTree) list->Add(project->ObjectTree);
  }
  // Only an element implementing INeedRenderObject adds its object, and only when one is set.
  if (const Ref<INeedRenderObject> need = ObjectAs<INeedRenderObject>(this))
    if (const Ref<IInterface> obj = need->GetRenderObject()) list->Add(obj);
}

Ref<IBitmap32> TPrintWizardElement::CreateIcon() { return LoadPNGResourceBitmap(HInstance(), GetIconName()); }

TPrintWizardPageTemplate* TPrintWizardElement::GetPageTemplate() {
  return dynamic_cast<TPrintWizardPageTemplate*>(
      FindOwnerObjectOfClass(ObjectInterface(), TPrintWizardPageTemplate::StaticClass()));
}

TPrintWizardPageTemplateProject* TPrintWizardElement::GetProject() {
  return dynamic_cast<TPrintWizardPageTemplateProject*>(
      FindOwnerObjectOfClass(ObjectInterface(), TPrintWizardPageTemplateProject::StaticClass()));
}

TCalendarEventTreeList* TPrintWizardElement::GetCalendarEventTrees() {
  // The trees set on a render's copy take precedence over the project's.
  if (RenderEventTrees) return RenderEventTrees;
  TPrintWizardPageTemplateProject* project = GetProject();
  return project ? &project->Settings().CalendarEventTrees : nullptr;
}

double TPrintWizardElement::GetResolution() {
  // -1 means unset; any other value, 0 too, is returned as it is.
  if (Resolution != -1) return Resolution;
  // A page that was never rendered has no resolution yet (0): the screen's stands in.
  if (TPrintWizardPageTemplate* page = GetPageTemplate())
    if (page->Settings().Resolution > 0) return page->Settings().Resolution;
  return kDefaultElementResolution;
}

std::string TPrintWizardElement::GetProjectFileName() {
  Ref<IDocumentFileName> document;
  // The first owner up the chain that supports IDocumentFileName; an element without owners gives
  // ''.
  if (FindOwnerSupporting(Ref<IHasOwner>(ObjectAs<IHasOwner>(this)), document)) return document->GetFileName();
  return {};
}

std::string TPrintWizardElement::ResolveFileName(const std::string& fileName) {
  std::string result;
  ResolveTemplateFileName(fileName, GetProjectFileName(), result);
  return result;
}

Ref<IBitmap32> LoadPNGResourceBitmap(HMODULE module, const std::string& name) {
  try {
    return LoadBitmap32FromResource(module, name, ".png", dmBlend);
  } catch (...) {
    // A built-in picture that cannot be had: the element draws without it.
    return nullptr;
  }
}

}  // namespace ost
