#include "pages/RenderPageTemplateList.h"

#include "framework/OwnerTools.h"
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

TOwned<TPageTemplate> TRenderPageTemplateListItem::CreatePage() {
  if (!pageTemplate_) return {};
  TOwned<TPageTemplate> page(pageTemplate_->Clone());
  if (!page) return {};
  // The copy stays in its project: its elements find the project's month names, event trees and
  // files through their owner chain.
  page->SetOwner(pageTemplate_->GetOwner());
  page->Elements().Clear();
  PreparePage(*page);
  for (int i = 0; i < elements_->GetCount(); ++i) {
    TRenderPageElementListItem* item = elements_->Item(i);
    if (!item || !item->Element) continue;
    TOwned<TPageElement> element(item->Element->Clone());
    if (!element) continue;
    PrepareElement(*element, *item);
    page->Elements().Add(element.detach());
  }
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
