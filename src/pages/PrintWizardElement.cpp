#include "pages/PrintWizardElement.h"

#include "framework/OwnerTools.h"
#include "framework/VariableInt.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/effects/BitmapFXInt.h"
#include "pages/CalendarEventTools.h"
#include "pages/PageTemplate.h"
#include "pages/PageTemplateProject.h"
#include "pages/PageTemplateTools.h"

namespace ost {

TPrintWizardElement::TPrintWizardElement() : calendarDate_(TodayDate()) {}

void TPrintWizardElement::ResolveVariables(const std::string& text, Ref<IInterfaceList> context,
                                           std::string& result) {
  result = text;
  if (!InterfaceFactoryAssigned()) return;
  const Ref<IVariableList> variables = GetInterfaceFactory()->TryGet<IVariableList>();
  if (!variables) return;
  if (!context) context = Make<TInterfaceList>();
  GetVariableContext(context);
  std::string expanded;
  ReplaceVariables(variables, result, context, true, expanded);
  result = expanded;
}

void TPrintWizardElement::GetVariableContext(const Ref<IInterfaceList>& list) {
  if (!list) return;
  list->Add(ObjectInterface());
  if (TPageTemplate* page = GetPageTemplate()) list->Add(page->ObjectInterface());
  if (TPageTemplateProject* project = GetProject()) list->Add(project->ObjectInterface());
  if (const Ref<INeedRenderObject> need = ObjectAs<INeedRenderObject>(this))
    if (const Ref<IInterface> obj = need->GetRenderObject()) list->Add(obj);
}

Ref<IBitmap32> TPrintWizardElement::CreateIcon() { return LoadPNGResourceBitmap(HInstance(), GetIconName()); }

TPageTemplate* TPrintWizardElement::GetPageTemplate() {
  return dynamic_cast<TPageTemplate*>(FindOwnerObjectOfClass(ObjectInterface(), TPageTemplate::StaticClass()));
}

TPageTemplateProject* TPrintWizardElement::GetProject() {
  return dynamic_cast<TPageTemplateProject*>(
      FindOwnerObjectOfClass(ObjectInterface(), TPageTemplateProject::StaticClass()));
}

double TPrintWizardElement::GetResolution() {
  if (Resolution != -1) return Resolution;
  return kDefaultElementResolution;
}

std::string TPrintWizardElement::GetProjectFileName() {
  Ref<IDocumentFileName> document;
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
    return nullptr;
  }
}

}  // namespace ost
