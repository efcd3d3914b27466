/*
 * Tests the shared base of print-wizard elements. It checks their defaults off a page, variable
 * resolution with a context list, and how the page, project and resolution are found through the
 * owner chain. It also checks that render objects survive a copy of the page. TContextVariable
 * answers "fest" with a fixed value and "kontext" with the class names of the context's objects,
 * so a test can read which objects the element put into its context and in what order.
 */
#include "pages/PrintWizardElement.h"

#include <gtest/gtest.h>

#include "framework/InterfaceFactoryInt.h"
#include "framework/OwnerTools.h"
#include "pages/CalendarEventTools.h"
#include "framework/StringListImp.h"
#include "framework/VariableImp.h"
#include "pages/ElementTestTools.h"
#include "pages/PrintWizardPageTemplate.h"
#include "pages/PagesTestTools.h"

namespace ost {
namespace {

// Answers to "kontext" with the class names of the context's objects, separated by "+".
class TContextVariable : public TVariable {
  OST_CLASS(TContextVariable, TVariable)

 public:
  Ref<IStringList> GetNames(const Ref<IInterfaceList>&) override {
    Ref<IStringList> list(Make<TInterfacedStringList>());
    list->Add("kontext");
    list->Add("fest");
    return list;
  }
  // Any name other than "fest" is answered as "kontext". A null context gives an empty value, and
  // an item that is not a TObject shows as "?".
  bool TryGetValue(const std::string& name, const Ref<IInterfaceList>& context, std::string& value) override {
    value.clear();
    if (name == "fest") {
      value = "Wert";
      return true;
    }
    for (int i = 0; context && i < context->GetCount(); ++i) {
      TObject* obj = GetObjectOfInterface(context->Get(i));
      value += (i ? "+" : "") + (obj ? obj->ClassName() : std::string("?"));
    }
    return true;
  }
};

class PrintWizardElementTest : public test::TPagesServicesTest {
 protected:
  // Installs the variable list service; until a test calls this, ResolveVariables finds no
  // variables and answers the text unchanged.
  void RegisterVariables() {
    Ref<IVariableList> list = Make<TVariableList>();
    list->Add(Make<TContextVariable>());
    ReplaceService<IVariableList>(list);
  }
};

TEST_F(PrintWizardElementTest, AnElementOffThePageHasDefaultsAndNoOwners) {
  TOwned<test::TFillElement> element(New<test::TFillElement>());
  EXPECT_EQ(element->GetResolution(), 96);
  EXPECT_EQ(element->GetPageTemplate(), nullptr);
  EXPECT_EQ(element->GetProject(), nullptr);
  EXPECT_EQ(element->GetProjectFileName(), "");
  EXPECT_EQ(element->RenderMode, kRenderModePreview);
  EXPECT_EQ(element->GetCalendarDate(), TodayDate());
  EXPECT_EQ(element->CreateIcon(), nullptr);
  element->Resolution = 300;
  EXPECT_EQ(element->GetResolution(), 300);
}

TEST_F(PrintWizardElementTest, ResolvesVariablesOffThePageWithItselfAsContext) {
  TOwned<test::TFillElement> element(New<test::TFillElement>());
  std::string result;
  element->ResolveVariables("%fest% %kontext%", nullptr, result);
  EXPECT_EQ(result, "%fest% %kontext%") << "no variable list: the text stays";

  RegisterVariables();
  // "%%" resolves to a single percent sign, and the element alone is the context when none is
  // passed.
  element->ResolveVariables("%fest% %kontext% 100%%", nullptr, result);
  EXPECT_EQ(result, "Wert TFillElement 100%");
  // A list passed in keeps its items and grows by the element's own.
  Ref<IInterfaceList> context = Make<TInterfaceList>();
  TOwned<test::TFillElement> other(New<test::TFillElement>());
  context->Add(other->ObjectInterface());
  element->ResolveVariables("%kontext%", context, result);
  EXPECT_EQ(result, "TFillElement+TFillElement");
  // The element appended itself to the caller's list, which now holds two items.
  EXPECT_EQ(context->GetCount(), 2);
}

// A page added to the project's first print page finds the page, the project, the project's event
// trees and its file name by climbing its owners. The context is listed as element, page, project,
// then the picture tree only while the project has one, then the render object.
TEST_F(PrintWizardElementTest, FindsItsPageAndProjectThroughTheOwnerChain) {
  test::TRegisteredFillElements registered;
  RegisterVariables();
  TOwned<TPrintWizardPageTemplateProject> project(New<TPrintWizardPageTemplateProject>());
  project->SetFileName("/nowhere/kalender.pwt");
  TPrintWizardPageTemplate* page = project->PrintPage(0);
  ASSERT_NE(page, nullptr);
  auto* element = New<test::TObjectElement>();
  page->Elements().Add(element);
  EXPECT_EQ(element->GetPageTemplate(), page);
  EXPECT_EQ(element->GetProject(), project.get());
  EXPECT_EQ(element->GetCalendarEventTrees(), &project->Settings().CalendarEventTrees);
  EXPECT_EQ(element->GetProjectFileName(), "/nowhere/kalender.pwt");

  // The page's resolution once the render engine set one; the element's own before it.
  EXPECT_EQ(element->GetResolution(), 96) << "a page never rendered";
  page->Settings().Resolution = 300;
  EXPECT_EQ(element->GetResolution(), 300);
  // Once the element has its own Resolution, that value wins over the page's.
  element->Resolution = 150;
  EXPECT_EQ(element->GetResolution(), 150);

  element->SetRenderObject(Make<TCustomTreeItem>());
  std::string result;
  element->ResolveVariables("%kontext%", nullptr, result);
  EXPECT_EQ(result, "TObjectElement+TPrintWizardPageTemplate+TPrintWizardPageTemplateProject+TCustomTreeItem");
  // While the renderer lays the project out, its picture list follows the project.
  project->ObjectTree = Make<TInterfacedTree>();
  element->ResolveVariables("%kontext%", nullptr, result);
  EXPECT_EQ(result,
            "TObjectElement+TPrintWizardPageTemplate+TPrintWizardPageTemplateProject+TInterfacedTree+TCustomTreeItem");
  element->SetRenderObject(nullptr);
}

// Cloning the page carries each element's render object to the copy at the same position; the
// plain element between them has none.
TEST_F(PrintWizardElementTest, CopiesOfAPageCarryTheRenderObjectsOfItsElements) {
  test::TRegisteredFillElements registered;
  TOwned<TPageTemplate> page(New<TPageTemplate>());
  auto* first = New<test::TObjectElement>();
  auto* plain = New<test::TFillElement>();
  auto* second = New<test::TObjectElement>();
  page->Elements().Add(first);
  page->Elements().Add(plain);
  page->Elements().Add(second);
  const Ref<ITreeItem> a = Make<TCustomTreeItem>();
  const Ref<ITreeItem> b = Make<TCustomTreeItem>();
  first->SetRenderObject(a);
  second->SetRenderObject(b);

  TOwned<TPageTemplate> copy(page->Clone());
  ASSERT_EQ(copy->Elements().GetCount(), 3);
  auto object = [&](int i) { return ObjectAs<INeedRenderObject>(copy->Elements().Element(i))->GetRenderObject(); };
  EXPECT_EQ(object(0), a);
  EXPECT_EQ(object(2), b);
  // The copy is destroyed first, then the originals clear their objects.
  copy.reset();
  first->SetRenderObject(nullptr);
  second->SetRenderObject(nullptr);
}

}  // namespace
}  // namespace ost
