#include "pages/RenderPageTemplateList.h"

#include <vector>

#include "framework/OwnerTools.h"
#include "pages/CalendarGridInt.h"
#include "pages/CalendarEventTools.h"
#include "pages/PrintWizardElement.h"
#include "pages/PrintWizardPageTemplate.h"

namespace ost {

TCalendarRenderPageElementListItem::TCalendarRenderPageElementListItem() : Date(TodayDate()) {}

// ---- TRenderPageTemplateListItem

TRenderPageTemplateListItem::TRenderPageTemplateListItem()
    : elements_(TOwned<TRenderPageElementList>(New<TRenderPageElementList>())) {}

TRenderPageTemplateListItem::~TRenderPageTemplateListItem() {
  // The element items point into the template: they go first.
  elements_.reset();
  ownedTemplate_.reset();
}

void TRenderPageTemplateListItem::SetPageTemplate(TPageTemplate* page) {
  ownedTemplate_.reset();
  pageTemplate_ = page;
}

void TRenderPageTemplateListItem::SetOwnedTemplate(TOwned<TPageTemplate> page) {
  pageTemplate_ = page.get();
  ownedTemplate_ = std::move(page);
}

void TRenderPageTemplateListItem::SetElements(TOwned<TRenderPageElementList> elements) {
  elements_ = elements ? std::move(elements) : TOwned<TRenderPageElementList>(New<TRenderPageElementList>());
}

void TRenderPageTemplateListItem::PrepareElement(TPageElement& element, TRenderPageElementListItem& item) {
  if (const Ref<INeedRenderObject> needs = ObjectAs<INeedRenderObject>(&element))
    needs->SetRenderObject(Ref<IInterface>(item.RenderObject.get()));
}

void TRenderPageTemplateListItem::PreparePage(TPageTemplate& page) { page.PageNumber = Index + 1; }

namespace {

// Whether Copy's elements stand where Original's do, of the same classes (a class the stream form
// cannot make again is left out of a copy, which moves the ones after it).
bool ElementsInStep(TPageElementList& original, TPageElementList& copy) {
  if (original.GetCount() != copy.GetCount()) return false;
  for (int k = 0; k < original.GetCount(); ++k) {
    const TPageElement* a = original.Element(k);
    const TPageElement* b = copy.Element(k);
    if (!a != !b || (a && a->ClassType() != b->ClassType())) return false;
  }
  return true;
}

}  // namespace

TOwned<TPageTemplate> TRenderPageTemplateListItem::CreatePage(const TRenderContext& context) {
  if (!pageTemplate_) return {};
  TOwned<TPageTemplate> page(pageTemplate_->Clone());
  if (!page) return {};
  // The copy hangs below the template's own owner (not owned by it), so that its elements find the
  // project, its event trees and its file name the way the template's elements do.
  page->SetOwner(pageTemplate_->GetOwner());
  TPageElementList& originals = pageTemplate_->Elements();
  TPageElementList& copies = page->Elements();
  // The item of each element of the copy, in the copy's order.
  std::vector<TRenderPageElementListItem*> items;
  if (ElementsInStep(originals, copies)) {
    // The page was copied with its elements: each copy element finds its item through the template
    // element at the same place, and copy elements without an item go.
    items.assign(static_cast<std::size_t>(copies.GetCount()), nullptr);
    for (int i = 0; i < elements_->GetCount(); ++i) {
      TRenderPageElementListItem* item = elements_->Item(i);
      if (!item || !item->Element) continue;
      for (int k = 0; k < originals.GetCount(); ++k)
        if (originals.Element(k) == item->Element) {
          items[static_cast<std::size_t>(k)] = item;
          break;
        }
    }
    for (int k = copies.GetCount(); k-- > 0;)
      if (!items[static_cast<std::size_t>(k)]) {
        items.erase(items.begin() + k);
        copies.Delete(k);
      }
  } else {
    copies.Clear();
    for (int i = 0; i < elements_->GetCount(); ++i) {
      TRenderPageElementListItem* item = elements_->Item(i);
      if (!item || !item->Element) continue;
      TOwned<TPageElement> element(item->Element->Clone());
      if (!element) continue;
      copies.Add(element.get());
      element.detach();
      items.push_back(item);
    }
  }
  PreparePage(*page);
  for (int k = 0; k < copies.GetCount(); ++k) {
    TPageElement& element = *copies.Element(k);
    PrepareElement(element, *items[static_cast<std::size_t>(k)]);
    if (auto* printElement = dynamic_cast<TPrintWizardElement*>(&element)) {
      if (context.EventTrees) printElement->RenderEventTrees = context.EventTrees;
      printElement->RenderTextLanguage = context.TextLanguage;
    }
    if (!context.Today) continue;
    if (const Ref<ICalendarHighlight> highlight = ObjectAs<ICalendarHighlight>(&element)) {
      highlight->SetHighlightEnabled(true);
      highlight->SetHighlightDate(*context.Today);
    }
  }
  if (auto* printPage = dynamic_cast<TPrintWizardPageTemplate*>(page.get()); printPage && context.Resolution > 0)
    printPage->Settings().Resolution = context.Resolution;
  return page;
}

// ---- TCalendarRenderPageTemplateListItem

TCalendarRenderPageTemplateListItem::TCalendarRenderPageTemplateListItem() : Date(TodayDate()), LastDate(Date) {}

void TCalendarRenderPageTemplateListItem::PrepareElement(TPageElement& element, TRenderPageElementListItem& item) {
  TRenderPageTemplateListItem::PrepareElement(element, item);
  auto* dated = dynamic_cast<TCalendarRenderPageElementListItem*>(&item);
  if (!dated) return;
  if (auto* printElement = dynamic_cast<TPrintWizardElement*>(&element)) printElement->SetCalendarDate(dated->Date);
}

void TCalendarRenderPageTemplateListItem::PreparePage(TPageTemplate& page) {
  TRenderPageTemplateListItem::PreparePage(page);
  if (auto* printPage = dynamic_cast<TPrintWizardPageTemplate*>(&page)) printPage->CalendarDate = Date;
}

// ---- TRenderPageTemplateList

int TRenderPageTemplateList::Add(TObject* obj) {
  const int index = TObjectList::Add(obj);
  if (auto* item = dynamic_cast<TRenderPageTemplateListItem*>(obj)) item->Index = index;
  return index;
}

}  // namespace ost
