// The output pages of a laid-out project: for every page, the template to use and, for each of its
// elements, the element and the picture-list object assigned to it. The calendar forms add the date
// each page and element stands for. The project renderer makes the list; the render engine draws
// each item through a prepared copy of its page (CreatePage), to which the render's context is
// applied; the project's templates are only read.
//
// Items refer to the project's own templates and elements, so a list must not outlive its project;
// only the blank pages the renderer inserts are copies, and their items own them.
//
// Threads: a list is built by one thread; CreatePage only reads the item and the project's template,
// so several threads may make copies of the project's pages at once.
#pragma once

#include <cstdint>

#include "pages/PageTemplate.h"
#include "pages/RenderContext.h"
#include "pages/RenderObjectInt.h"
#include "platform/FloatTypes.h"
#include "platform/ObjectList.h"

namespace ost {

class TRenderPageElementListItem : public TObject {
  OST_CLASS(TRenderPageElementListItem, TObject)

 public:
  // The template's element (not owned).
  TPageElement* Element = nullptr;
  // The picture-list object shown by the element; nil when it gets none.
  Ref<ITreeItem> RenderObject;
};

class TCalendarRenderPageElementListItem : public TRenderPageElementListItem {
  OST_CLASS(TCalendarRenderPageElementListItem, TRenderPageElementListItem)

 public:
  TCalendarRenderPageElementListItem();
  TDateTime Date = 0;
};

// Owns its items; in the order of the template's elements.
class TRenderPageElementList : public TObjectList {
  OST_CLASS(TRenderPageElementList, TObjectList)

 public:
  TRenderPageElementList() : TObjectList(true) {}
  TRenderPageElementListItem* Item(int index) const {
    return static_cast<TRenderPageElementListItem*>(GetItem(index));
  }
};

class TRenderPageTemplateListItem : public TObject {
  OST_CLASS(TRenderPageTemplateListItem, TObject)

 public:
  TRenderPageTemplateListItem();
  ~TRenderPageTemplateListItem() override;

  // A copy of the template holding copies of the items' elements, page and elements prepared for
  // their items, then set up for Context: its resolution (when given) on the page, its day as the
  // highlighted day of the calendar grids that allow a highlight. Copy elements without an item are
  // dropped.
  virtual TOwned<TPageTemplate> CreatePage(const TRenderContext& context);
  TOwned<TPageTemplate> CreatePage() { return CreatePage(TRenderContext{}); }
  // An element that shows a picture-list object receives the item's object.
  virtual void PrepareElement(TPageElement& element, TRenderPageElementListItem& item);
  // The page's number := Index + 1.
  virtual void PreparePage(TPageTemplate& page);

  // The project's own template (not owned) ...
  void SetPageTemplate(TPageTemplate* page);
  // ... or a copy the item owns (OwnsTemplate).
  void SetOwnedTemplate(TOwned<TPageTemplate> page);
  TPageTemplate* PageTemplate() const { return pageTemplate_; }
  bool OwnsTemplate() const { return static_cast<bool>(ownedTemplate_); }
  TRenderPageElementList& Elements() const { return *elements_; }
  void SetElements(TOwned<TRenderPageElementList> elements);

  // The position in its page list; -1 until it is added to one.
  std::int32_t Index = -1;

 private:
  TPageTemplate* pageTemplate_ = nullptr;
  TOwned<TPageTemplate> ownedTemplate_;
  TOwned<TRenderPageElementList> elements_;
};

class TCalendarRenderPageTemplateListItem : public TRenderPageTemplateListItem {
  OST_CLASS(TCalendarRenderPageTemplateListItem, TRenderPageTemplateListItem)

 public:
  TCalendarRenderPageTemplateListItem();
  // Also the element item's date for an element that carries one.
  void PrepareElement(TPageElement& element, TRenderPageElementListItem& item) override;
  // Also the item's date for a print-wizard page.
  void PreparePage(TPageTemplate& page) override;

  TDateTime Date = 0;
  // The last day the page shows; its own date unless an element on it moved the date on.
  TDateTime LastDate = 0;
};

// Owns its items; adding one sets its Index to its position.
class TRenderPageTemplateList : public TObjectList {
  OST_CLASS(TRenderPageTemplateList, TObjectList)

 public:
  TRenderPageTemplateList() : TObjectList(true) {}
  int Add(TObject* obj) override;
  TRenderPageTemplateListItem* Item(int index) const {
    return static_cast<TRenderPageTemplateListItem*>(GetItem(index));
  }
};

}  // namespace ost
