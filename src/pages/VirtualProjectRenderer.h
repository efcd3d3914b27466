// The project renderer lays a page-template project out into its output pages. It walks a copy of
// the project's structure (pages, events, jumps, jump marks, loops) over the picture list's object
// tree and makes, for every page node it passes, a page item: the template and, for each of its
// elements, the picture-list object assigned to it. Picture elements that use up a picture move the
// walk on in the list. The calendar renderer also dates every page: a page takes the current date
// when it begins, and a calendar element on it (INextCalendarDate) moves the date on to the day
// after the days it shows.
//
// Walks that would not end (a loop whose condition never fires, jumps back to the list's start with
// wrap-around) stop when the result holds more than 100 x (S + O + 1) items or after 1000 x (S + O + 1)
// steps, where S counts the structure's nodes and O the object tree's items.
//
// Threads: a renderer is made for one layout and used by one thread; the page list it answers
// belongs to the caller and refers to the project's templates (it must not outlive the project).
#pragma once

#include <cstdint>
#include <vector>

#include "framework/CustomTree.h"
#include "pages/PageTemplateStructure.h"
#include "pages/PageTemplateStructureElements.h"
#include "pages/PrintWizardPageTemplate.h"
#include "pages/RenderPageTemplateList.h"

namespace ost {

// A node of the result tree standing for one output page; holds its page item until the page list
// takes it.
class TRenderPageTemplateItem : public Implements<TCustomTreeItem, IRenderPageTemplateItem> {
  OST_CLASS(TRenderPageTemplateItem, TCustomTreeItem)

 public:
  TRenderPageTemplateListItem* GetPageItem() override { return pageItem_.get(); }
  void SetPageItem(TOwned<TRenderPageTemplateListItem> item) { pageItem_ = std::move(item); }
  // Hands the page item to the caller.
  TOwned<TRenderPageTemplateListItem> ReleasePageItem() { return std::move(pageItem_); }
  // The page template's caption (the template's own, or "Seite ID:" and its ID).
  std::string GetCaption();

 private:
  TOwned<TRenderPageTemplateListItem> pageItem_;
};

// A node of the result tree standing for an event that fired; the pages made while its nodes ran
// lie below it.
class TRenderEventItem : public TCustomTreeItem {
  OST_CLASS(TRenderEventItem, TCustomTreeItem)

 public:
  static std::string GetCaption() { return "Event"; }
};

class TVirtualProjectRenderer : public TInterfacedPlugin {
  OST_CLASS(TVirtualProjectRenderer, TInterfacedPlugin)

 public:
  // The two caps on a walk, in units of S + O + 1.
  static constexpr std::int64_t kResultItemsCap = 100;
  static constexpr std::int64_t kStepsCap = 1000;

  TVirtualProjectRenderer();
  ~TVirtualProjectRenderer() override;
  // Renderers are counted: the last reference frees them.
  void AfterConstruction() override;

  void SetProject(TPrintWizardPageTemplateProject* project) { Project = project; }
  // The walk over a copy of Structure; the result tree holds the page and event nodes.
  virtual Ref<ITree> Run(TPageTemplateStructure& structure, const Ref<ITree>& objectTree);
  virtual Ref<ITree> RunProject();
  // Run, then the page items of the result tree in depth-first order; the caller owns the list.
  virtual TOwned<TRenderPageTemplateList> BuildPageList(TPageTemplateStructure& structure,
                                                        const Ref<ITree>& objectTree);
  // BuildPageList for the project's structure and ObjectTree; an empty list without a project.
  virtual TOwned<TRenderPageTemplateList> Execute();
  // Whether an object of the object tree may be given to elements: here any object.
  virtual bool AcceptsObject(const Ref<ITreeItem>& object);

  TPrintWizardPageTemplateProject* Project = nullptr;
  Ref<ITree> ObjectTree;
  // 0 off; else a blank page keeps pages that ask for an even or odd position there.
  std::uint8_t BlankPageOption = 0;
  bool WrapAround = false;
  bool SkipThumbPages = true;
  // How many steps the last walk took and whether one of the caps ended it.
  std::int64_t LastStepCount = 0;
  bool LastWalkCapped = false;

 protected:
  virtual TOwned<TRenderPageTemplateListItem> NewPageItem() { return MakeOwned<TRenderPageTemplateListItem>(); }
  virtual TOwned<TRenderPageElementListItem> NewElementItem() { return MakeOwned<TRenderPageElementListItem>(); }
  virtual void InitElementItem(TRenderPageElementListItem&) {}
  virtual void InitPageItem(TRenderPageTemplateListItem&) {}
  virtual void ProcessElement(TPageElement&) {}
  // After the page's elements took their objects.
  virtual void FinishPageItem(TRenderPageTemplateListItem&) {}
  virtual TOwned<TRenderPageElementList> CreateElementList(TPageTemplate& page, Ref<ITreeItem>& node);
  // The renderer as handed to conditions.
  Ref<IInterface> Self() { return Ref<IInterface>(static_cast<IInterface*>(this)); }

 private:
  struct TLoopInfo {
    Ref<ITreeItem> Node;
    Ref<IStructureElementLoop> Loop;
    Ref<ITreeItem> StartObject;
    bool Done = false;
    std::uint8_t ObjectValid = 1;
  };
  struct TLimitInfo {
    Ref<ITreeItem> EventNode;
    Ref<ITreeItem> Object;
  };
  enum TLoopAnswer { kLoopUnusable = 0, kNoLoop = 1, kInLoop = 2, kLoopEnd = 3, kLoopFinished = 4 };

  bool CheckEvents(Ref<ITreeItem>& node, Ref<ITreeItem>& current);
  void PopFinishedEventLevels(const Ref<ITreeItem>& previous, const Ref<ITreeItem>& next);
  void PushEventLevel();
  void PopEventLevel();
  void NextObject(Ref<ITreeItem>& current, TPageElement* element, std::uint8_t& objectValid, bool& outOfLimit,
                  bool& jumped, Ref<ITreeItem>& node);
  Ref<ITreeItem> SuccessorObject(const Ref<ITreeItem>& object);
  bool ProcessNode(Ref<ITreeItem>& node);
  void AddPage(TPageTemplate& page, Ref<ITreeItem>& node);
  void AddResultPage(TOwned<TRenderPageTemplateListItem> item);
  int EvaluateLoop(const Ref<ITreeItem>& node, bool atSibling, const Ref<ITreeItem>& current);
  Ref<ITreeItem> NextNode(const Ref<ITreeItem>& node, bool atSibling, const Ref<ITreeItem>& current);
  void EnterLoop(Ref<ITreeItem>& node);
  Ref<ITreeItem> FinishLoop(const Ref<ITreeItem>& current);
  void DeleteThumbPages();

  // Walk state, alive during Run only.
  TPageTemplateStructure* structure_ = nullptr;
  Ref<ITree> structureTree_;
  Ref<ITree> walkObjects_;
  Ref<ITreeItem> currentObject_;
  bool first_ = true;
  std::vector<TLoopInfo> loops_;
  Ref<ITreeItem> pendingNode_;
  Ref<IInterfaceList> jumpMarks_;
  std::vector<TLimitInfo> limits_;
  std::int64_t objectCount_ = 0;
  std::int64_t resultCount_ = 0;
  Ref<ITreeItemList> currentLevel_;
  std::vector<Ref<ITreeItemList>> eventStack_;
};

// The calendar renderer: pages and elements carry the date they stand for.
class TSlideShowVirtualProjectRenderer : public Implements<TVirtualProjectRenderer, ICalendarProjectRenderer> {
  OST_CLASS(TSlideShowVirtualProjectRenderer, TVirtualProjectRenderer)

 public:
  // Starts at the project's calendar start date; the project is told the object tree.
  TOwned<TRenderPageTemplateList> BuildPageList(TPageTemplateStructure& structure,
                                                const Ref<ITree>& objectTree) override;
  // Also: the object names a picture file (its located name, else its stored one).
  bool AcceptsObject(const Ref<ITreeItem>& object) override;

  TDateTime GetCurrentDate() override { return CurrentDate; }
  TObject* GetProjectObject() override { return Project; }

  TDateTime CurrentDate = 0;

 protected:
  TOwned<TRenderPageTemplateListItem> NewPageItem() override {
    return MakeOwned<TCalendarRenderPageTemplateListItem>();
  }
  TOwned<TRenderPageElementListItem> NewElementItem() override {
    return MakeOwned<TCalendarRenderPageElementListItem>();
  }
  void InitElementItem(TRenderPageElementListItem& item) override;
  void InitPageItem(TRenderPageTemplateListItem& item) override;
  void ProcessElement(TPageElement& element) override;
  // The page's last day: the day before the date its elements moved on to, else its own date.
  void FinishPageItem(TRenderPageTemplateListItem& item) override;
  TOwned<TRenderPageElementList> CreateElementList(TPageTemplate& page, Ref<ITreeItem>& node) override;
};

// A new calendar renderer with wrap-around on; every layout of the program is made by one.
Ref<TSlideShowVirtualProjectRenderer> CreateCalendarProjectRenderer();

}  // namespace ost
