/*
 * Implements the project text variables. Each variable looks for its object in the variable
 * context of the element being drawn and returns an empty string when it is absent. Project
 * variables take the calendar renderer's project when the renderer has one, and otherwise the
 * object behind the print-wizard project marker. The dynamic variable lists the project's user
 * variables under lower-cased names and looks them up the same way. Registration waits until the
 * after-initialization procedures run, then adds eight variables to the program's variable list.
 */
#include "pages/ProjectVariables.h"

#include "framework/AfterInitialization.h"
#include "framework/DisplayText.h"
#include "framework/GUIDListImp.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/OwnerTools.h"
#include "framework/TreeTools.h"
#include "pages/PageTemplateInt.h"
#include "platform/StringUtils.h"
#include "slideshow/SlideShowObjectInt.h"

namespace ost {

namespace {

// Builds a list for GetRequiredInterfaces, in the order given.
Ref<IGUIDList> GUIDs(std::initializer_list<TGUID> iids) {
  Ref<IGUIDList> list = Make<TGUIDList>();
  for (const TGUID& iid : iids) list->Add(iid);
  return list;
}

// Gives nullptr both when the context has no interface for Iid and when the object behind it is
// not a T.
template <class T>
T* ContextObject(const Ref<IInterfaceList>& context, const TGUID& iid) {
  Ref<IInterface> found;
  if (!TVariable::FindContextInterface(context, iid, found)) return nullptr;
  return dynamic_cast<T*>(GetObjectOfInterface(found));
}

}  // namespace

// The base class's names come first, then the subclass's fixed German and English pair.
Ref<IStringList> TNamedVariable::GetNames(const Ref<IInterfaceList>& context) {
  Ref<IStringList> names = TVariable::GetNames(context);
  for (const std::string& name : GetNameList()) names->Add(name);
  return names;
}

Ref<IGUIDList> TPageTemplateProjectVariable::GetRequiredInterfaces() { return GUIDs({IPageCursor::IID}); }

Ref<IGUIDList> TPrintWizardPageTemplateProjectVariable::GetRequiredInterfaces() {
  return GUIDs({IPrintWizardProject::IID, ICalendarProjectRenderer::IID});
}

TPrintWizardPageTemplateProject* TPrintWizardPageTemplateProjectVariable::FindProject(
    const Ref<IInterfaceList>& context) {
  Ref<ICalendarProjectRenderer> renderer;
  // The renderer's project is used only when it is set and is a TPrintWizardPageTemplateProject;
  // otherwise the project marker is tried.
  if (FindContextInterface(context, renderer))
    if (auto* project = dynamic_cast<TPrintWizardPageTemplateProject*>(renderer->GetProjectObject())) return project;
  return ContextObject<TPrintWizardPageTemplateProject>(context, IPrintWizardProject::IID);
}

std::string TPrintWizardPageTemplateProjectVariable::GetValue(const std::string& name,
                                                              const Ref<IInterfaceList>& context) {
  TPrintWizardPageTemplateProject* project = FindProject(context);
  return project ? GetValueFor(name, *project, context) : std::string();
}

Ref<IGUIDList> TPrintWizardPageTemplateVariable::GetRequiredInterfaces() {
  return GUIDs({IPrintWizardPageTemplate::IID});
}

std::string TPrintWizardPageTemplateVariable::GetValue(const std::string& name, const Ref<IInterfaceList>& context) {
  auto* page = ContextObject<TPrintWizardPageTemplate>(context, IPrintWizardPageTemplate::IID);
  return page ? GetValueFor(name, *page, context) : std::string();
}

Ref<IGUIDList> TRenderObjectVariable::GetRequiredInterfaces() { return GUIDs({ITreeItem::IID}); }

std::string TRenderObjectVariable::GetValue(const std::string& name, const Ref<IInterfaceList>& context) {
  Ref<ITreeItem> object;
  return FindContextInterface(context, object) ? GetValueFor(name, object, context) : std::string();
}

std::string TPageTemplateProjectPageCountVariable::GetValue(const std::string&, const Ref<IInterfaceList>& context) {
  Ref<IPageCursor> cursor;
  // A cursor over 12 pages gives "12" on every page.
  return FindContextInterface(context, cursor) ? std::to_string(cursor->GetPageCount()) : std::string();
}

std::string TRenderObjectChapterNameVariable::GetValueFor(const std::string&, const Ref<ITreeItem>& object,
                                                          const Ref<IInterfaceList>&) {
  std::string value;
  // Up to the top of the object tree: the outermost named chapter gives the value.
  for (Ref<ITreeItem> item = object; item; item = GetParentItem(item)) {
    // Items that are not chapters are skipped, but the walk still goes on to their parents.
    if (!QueryAs<IChapter>(item.get())) continue;
    // Each outer named chapter overwrites the value, so a picture in "Summer" inside "Year" gives
    // "Year". A chapter with an empty text keeps the name already found.
    if (const Ref<IStringText> text = QueryAs<IStringText>(item.get()))
      if (std::string name = text->GetTextString(); !name.empty()) value = std::move(name);
  }
  return value;
}

Ref<IStringList> TPageTemplateProjectDynamicVariable::GetNames(const Ref<IInterfaceList>& context) {
  Ref<IStringList> names = TVariable::GetNames(context);
  if (TPrintWizardPageTemplateProject* project = FindProject(context))
    if (const auto& variables = project->Settings().Variables->Variables)
      for (int i = 0; i < variables->GetCount(); ++i) names->Add(LowerCase(variables->Variable(i)->Name));
  return names;
}

std::string TPageTemplateProjectDynamicVariable::GetValueFor(const std::string& name,
                                                             TPrintWizardPageTemplateProject& project,
                                                             const Ref<IInterfaceList>&) {
  std::string value;
  // An unknown name leaves the value empty.
  if (const TPageTemplateVariable* variable = project.Settings().Variables->FindByName(LowerCase(name)))
    variable->GetContent(value);
  return value;
}

Ref<IVariableList> FindProgramVariableList() {
  // Returns nil when no interface factory is assigned or no variable list is registered with it.
  return InterfaceFactoryAssigned() ? GetInterfaceFactory()->TryGet<IVariableList>() : nullptr;
}

void RegisterProjectVariables() {
  const Ref<IVariableList> list = FindProgramVariableList();
  // Without a list nothing is registered, and no error is raised.
  if (!list) return;
  list->Add(Make<TPageTemplateProjectPageCountVariable>());
  list->Add(Make<TPageTemplateProjectTitleVariable>());
  list->Add(Make<TPageTemplateProjectAuthorVariable>());
  list->Add(Make<TPageTemplateProjectDescriptionVariable>());
  list->Add(Make<TPageTemplateProjectDynamicVariable>());
  list->Add(Make<TPageTemplatePageNrVariable>());
  list->Add(Make<TRenderObjectChapterNrVariable>());
  list->Add(Make<TRenderObjectChapterNameVariable>());
}

// Queueing the registration lets the program's variable list be registered before
// RegisterProjectVariables looks for it.
void InitProjectVariablesModule() { GetAfterInitialization()->AddProc(&RegisterProjectVariables); }

}  // namespace ost
