// Text variables about the page-template project, the page and the picture an element shows: page
// count, template title, author and description, page number, chapter name and number, and the
// project's own user variables. Each answers to a German and an English name (compared without
// regard to case) and finds its object in the variable context of the element being drawn; when the
// object is missing the value is empty.
//
// Threads: the variables hold no state; they read their context on the calling thread.
#pragma once

#include <string>

#include "framework/VariableImp.h"
#include "pages/PrintWizardPageTemplate.h"

namespace ost {

// A variable with a fixed pair of names.
class TNamedVariable : public TVariable {
  OST_CLASS(TNamedVariable, TVariable)

 public:
  Ref<IStringList> GetNames(const Ref<IInterfaceList>& context) override;
  // The names, German first.
  virtual std::vector<std::string> GetNameList() const { return {}; }
  // Empty when the needed object is missing, rather than leaving the placeholder.
  bool CanGetValue(const std::string&, const Ref<IInterfaceList>&) override { return true; }
};

// Needs the project's page cursor.
class TPageTemplateProjectVariable : public TNamedVariable {
  OST_CLASS(TPageTemplateProjectVariable, TNamedVariable)

 public:
  Ref<IGUIDList> GetRequiredInterfaces() override;
};

// Needs the print-wizard project, or the calendar renderer, whose project wins.
class TPrintWizardPageTemplateProjectVariable : public TNamedVariable {
  OST_CLASS(TPrintWizardPageTemplateProjectVariable, TNamedVariable)

 public:
  Ref<IGUIDList> GetRequiredInterfaces() override;
  std::string GetValue(const std::string& name, const Ref<IInterfaceList>& context) override;
  virtual std::string GetValueFor(const std::string& name, TPrintWizardPageTemplateProject& project,
                                  const Ref<IInterfaceList>& context) = 0;
  // The project of Context as above; nullptr when there is none.
  static TPrintWizardPageTemplateProject* FindProject(const Ref<IInterfaceList>& context);
};

// Needs a print-wizard page.
class TPrintWizardPageTemplateVariable : public TNamedVariable {
  OST_CLASS(TPrintWizardPageTemplateVariable, TNamedVariable)

 public:
  Ref<IGUIDList> GetRequiredInterfaces() override;
  std::string GetValue(const std::string& name, const Ref<IInterfaceList>& context) override;
  virtual std::string GetValueFor(const std::string& name, TPrintWizardPageTemplate& page,
                                  const Ref<IInterfaceList>& context) = 0;
};

// Needs the picture-list object the element shows.
class TRenderObjectVariable : public TNamedVariable {
  OST_CLASS(TRenderObjectVariable, TNamedVariable)

 public:
  Ref<IGUIDList> GetRequiredInterfaces() override;
  std::string GetValue(const std::string& name, const Ref<IInterfaceList>& context) override;
  virtual std::string GetValueFor(const std::string& name, const Ref<ITreeItem>& object,
                                  const Ref<IInterfaceList>& context) = 0;
};

// The number of pages of the project's page cursor. Deliberately the count and not the cursor's
// current page index: the desktop program never moves the cursor, so the index would print 0 on
// every page, while a text that asks for "%seitenanzahl%" ("pagecount") wants the page count.
class TPageTemplateProjectPageCountVariable : public TPageTemplateProjectVariable {
  OST_CLASS(TPageTemplateProjectPageCountVariable, TPageTemplateProjectVariable)

 public:
  std::vector<std::string> GetNameList() const override { return {"seitenanzahl", "pagecount"}; }
  std::string GetValue(const std::string& name, const Ref<IInterfaceList>& context) override;
};

class TPageTemplateProjectTitleVariable : public TPrintWizardPageTemplateProjectVariable {
  OST_CLASS(TPageTemplateProjectTitleVariable, TPrintWizardPageTemplateProjectVariable)

 public:
  std::vector<std::string> GetNameList() const override { return {"vorlagentitel", "templatetitle"}; }
  std::string GetValueFor(const std::string&, TPrintWizardPageTemplateProject& project,
                          const Ref<IInterfaceList>&) override {
    return project.Settings().Caption;
  }
};

class TPageTemplateProjectAuthorVariable : public TPrintWizardPageTemplateProjectVariable {
  OST_CLASS(TPageTemplateProjectAuthorVariable, TPrintWizardPageTemplateProjectVariable)

 public:
  std::vector<std::string> GetNameList() const override { return {"vorlagenautor", "templateauthor"}; }
  std::string GetValueFor(const std::string&, TPrintWizardPageTemplateProject& project,
                          const Ref<IInterfaceList>&) override {
    return project.Settings().Author;
  }
};

class TPageTemplateProjectDescriptionVariable : public TPrintWizardPageTemplateProjectVariable {
  OST_CLASS(TPageTemplateProjectDescriptionVariable, TPrintWizardPageTemplateProjectVariable)

 public:
  std::vector<std::string> GetNameList() const override { return {"vorlagenbeschreibung", "templatedescription"}; }
  std::string GetValueFor(const std::string&, TPrintWizardPageTemplateProject& project,
                          const Ref<IInterfaceList>&) override {
    return project.Settings().Description;
  }
};

// The page's number (its output position + 1).
class TPageTemplatePageNrVariable : public TPrintWizardPageTemplateVariable {
  OST_CLASS(TPageTemplatePageNrVariable, TPrintWizardPageTemplateVariable)

 public:
  std::vector<std::string> GetNameList() const override { return {"seitennr", "pagenr"}; }
  std::string GetValueFor(const std::string&, TPrintWizardPageTemplate& page, const Ref<IInterfaceList>&) override {
    return std::to_string(page.PageNumber);
  }
};

class TRenderObjectChapterNrVariable : public TPrintWizardPageTemplateVariable {
  OST_CLASS(TRenderObjectChapterNrVariable, TPrintWizardPageTemplateVariable)

 public:
  std::vector<std::string> GetNameList() const override { return {"kapitelnr", "chapternr"}; }
  std::string GetValueFor(const std::string&, TPrintWizardPageTemplate& page, const Ref<IInterfaceList>&) override {
    return page.ChapterNumberText;
  }
};

// The text of the outermost named chapter above the picture.
class TRenderObjectChapterNameVariable : public TRenderObjectVariable {
  OST_CLASS(TRenderObjectChapterNameVariable, TRenderObjectVariable)

 public:
  std::vector<std::string> GetNameList() const override { return {"kapitelname", "chaptername"}; }
  std::string GetValueFor(const std::string& name, const Ref<ITreeItem>& object,
                          const Ref<IInterfaceList>& context) override;
};

// The project's user variables, by their lower-cased names.
class TPageTemplateProjectDynamicVariable : public TPrintWizardPageTemplateProjectVariable {
  OST_CLASS(TPageTemplateProjectDynamicVariable, TPrintWizardPageTemplateProjectVariable)

 public:
  bool HasDynamicNames() override { return true; }
  Ref<IStringList> GetNames(const Ref<IInterfaceList>& context) override;
  std::string GetValueFor(const std::string& name, TPrintWizardPageTemplateProject& project,
                          const Ref<IInterfaceList>& context) override;
};

// The program's variable list from the interface factory; nil when none is registered.
Ref<IVariableList> FindProgramVariableList();

// Queues the registration of the variables (page count, title, author, description, user variables,
// page number, chapter number, chapter name) in the program's variable list, when one is
// registered, among the after-initialization procedures.
void InitProjectVariablesModule();
// The registration itself.
void RegisterProjectVariables();

}  // namespace ost
