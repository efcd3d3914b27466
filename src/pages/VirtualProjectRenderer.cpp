/*
 * Lays a page-template structure out over an object tree by walking a private copy of the
 * structure node by node while a cursor moves through the objects. Run drives the walk: events are
 * checked at each node, page nodes become page items whose elements are bound to objects, jumps
 * and jump marks move or record the cursor, and loops repeat their children until their condition
 * ends them. Results go into currentLevel_, which nests under an event node when the event fires
 * and returns to the saved list once the walk leaves that event's subtree. The calendar subclass
 * hooks page and element creation to carry dates.
 */
#include "pages/VirtualProjectRenderer.h"

#include "framework/FileReferencesInt.h"
#include "framework/OwnerTools.h"
#include "framework/TreeTools.h"
#include "pages/CalendarEventTools.h"
#include "pages/PrintWizardElement.h"
#include "persistence/MediaTypeTools.h"
#include "platform/CancelScope.h"
#include "platform/StringUtils.h"

namespace ost {

namespace {

// A null-safe interface query; the helpers below use it to tell structure node kinds apart.
template <class I>
Ref<I> NodeAs(const Ref<ITreeItem>& node) {
  return node ? QueryAs<I>(node.get()) : Ref<I>();
}

bool IsEventNode(const Ref<ITreeItem>& node) { return static_cast<bool>(NodeAs<IStructureElementEvent>(node)); }
bool IsLoopNode(const Ref<ITreeItem>& node) { return static_cast<bool>(NodeAs<IStructureElementLoop>(node)); }

// Compares the objects behind two items, so two interface references to one node count as the
// same; null never matches.
bool SameItem(const Ref<ITreeItem>& a, const Ref<ITreeItem>& b) {
  return a && b && a->GetSelf() == b->GetSelf();
}

// Whether nothing follows Node inside Ancestor's subtree in depth-first order; with AtSibling,
// Node's own children are not counted.
bool IsLastInSubtree(const Ref<ITreeItem>& node, const Ref<ITreeItem>& ancestor, bool atSibling) {
  // Example: in a subtree with children A (having child B) and C, B is last only when C is absent;
  // A is last only with AtSibling set and no C.
  if (!atSibling && node->HasChildren()) return false;
  Ref<ITreeItem> x = node;
  while (x && !SameItem(x, ancestor)) {
    if (TTreeImplement::GetNextSibling(x)) return false;
    x = GetParentItem(x);
  }
  // Running off the top without meeting Ancestor means Node lies outside its subtree: False.
  return static_cast<bool>(x);
}

}  // namespace

// ---- result tree items

std::string TRenderPageTemplateItem::GetCaption() {
  return pageItem_ && pageItem_->PageTemplate() ? GetPageTemplateCaption(*pageItem_->PageTemplate()) : std::string();
}

// ---- TVirtualProjectRenderer

TVirtualProjectRenderer::TVirtualProjectRenderer() = default;
TVirtualProjectRenderer::~TVirtualProjectRenderer() = default;

void TVirtualProjectRenderer::AfterConstruction() {
  TInterfacedPlugin::AfterConstruction();
  SetRefCounted(true);
}

bool TVirtualProjectRenderer::AcceptsObject(const Ref<ITreeItem>& object) { return static_cast<bool>(object); }

Ref<ITree> TVirtualProjectRenderer::RunProject() {
  // Without a project the answer is an empty tree, not null.
  if (!Project) return Make<TInterfacedTree>();
  return Run(Project->Structure(), ObjectTree);
}

TOwned<TRenderPageTemplateList> TVirtualProjectRenderer::Execute() {
  if (!Project) return TOwned<TRenderPageTemplateList>(New<TRenderPageTemplateList>());
  return BuildPageList(Project->Structure(), ObjectTree);
}

TOwned<TRenderPageTemplateList> TVirtualProjectRenderer::BuildPageList(TPageTemplateStructure& structure,
                                                                       const Ref<ITree>& objectTree) {
  const Ref<ITree> result = Run(structure, objectTree);
  TOwned<TRenderPageTemplateList> list(New<TRenderPageTemplateList>());
  ForEachTreeItem(
      result,
      [&list](const Ref<ITreeItem>& item, void*) {
        // Only page nodes carry page items; event nodes are walked through but add nothing.
        if (auto* page = dynamic_cast<TRenderPageTemplateItem*>(item->GetSelf()))
          if (TOwned<TRenderPageTemplateListItem> pageItem = page->ReleasePageItem()) {
            list->Add(pageItem.get());
            // The list owns the item now, so the handle lets go of it without freeing it.
            pageItem.detach();
          }
        return 0;
      },
      true, nullptr);
  // Frees the result nodes, already emptied of their page items, leaving the list as the items'
  // only holder.
  result->GetItems()->Clear();
  return list;
}

void TVirtualProjectRenderer::DeleteThumbPages() {
  // Pages are collected first and deleted after the walk, so the tree does not change under
  // ForEachTreeItem.
  std::vector<Ref<ITreeItem>> doomed;
  ForEachTreeItem(
      structureTree_,
      [&doomed](const Ref<ITreeItem>& item, void*) {
        if (const auto page = NodeAs<IStructureElementPage>(item))
          if (TPageTemplate* tmpl = page->GetPageTemplate())
            if (LowerCase(GetPageTemplateCaption(*tmpl)).find("#thumb") != std::string::npos) doomed.push_back(item);
        return 0;
      },
      true, nullptr);
  // Deepest first is not needed: a page node has no children of its own that matter.
  for (Ref<ITreeItem>& item : doomed) DeleteItem(item);
}

Ref<ITree> TVirtualProjectRenderer::Run(TPageTemplateStructure& structure, const Ref<ITree>& objectTree) {
  const Ref<ITree> result = Make<TInterfacedTree>();
  currentLevel_ = result->GetItems();
  eventStack_.clear();
  resultCount_ = 0;
  LastStepCount = 0;
  LastWalkCapped = false;

  // Thumb pages are deleted from this copy, so the project's own structure stays as it was.
  TOwned<TPageTemplateStructure> copy = CloneStructure(structure);
  // The copy finds the project's templates through its owner, as the original does.
  copy->SetUncountedOwner(structure.GetOwner().get());
  structure_ = copy.get();
  structureTree_ = Ref<ITree>(static_cast<ITree*>(copy.get()));
  walkObjects_ = objectTree;
  if (SkipThumbPages) DeleteThumbPages();

  objectCount_ = objectTree ? CountItems(objectTree) : 0;
  // Example: 10 structure nodes and 40 objects give a base of 51, so the walk stops with more than
  // 5100 result items or more than 51000 steps.
  const std::int64_t limitBase = CountItems(structureTree_) + objectCount_ + 1;

  Ref<ITreeItem> node = TTreeImplement::GetFirst(structureTree_);
  Ref<ITreeItem> lastNode;
  currentObject_ = nullptr;
  first_ = true;
  loops_.clear();
  limits_.clear();
  pendingNode_ = nullptr;
  jumpMarks_ = Make<TInterfaceList>();

  std::int64_t step = 0;
  while (node) {
    // An event that fires moves node into its children; levels of events the walk has left are
    // closed before the node adds results.
    CheckEvents(node, currentObject_);
    PopFinishedEventLevels(lastNode, node);
    if (!node) break;
    Ref<ITreeItem> next;
    if (!IsEventNode(node)) {
      // Until the object cursor has started, a non-loop node first fetches the first acceptable
      // object.
      if (first_ && !IsLoopNode(node)) {
        currentObject_ = nullptr;
        std::uint8_t valid = 1;
        bool outOfLimit = false, jumped = false;
        NextObject(currentObject_, nullptr, valid, outOfLimit, jumped, node);
        // Finishing a loop during the fetch can leave no node to go on with; the walk then ends.
        if (!node) break;
      }
      const bool changed = ProcessNode(node);
      if (pendingNode_) {
        next = pendingNode_;
        pendingNode_ = nullptr;
      } else {
        // When a page's elements moved node (an event fired or a loop ended), the walk goes on
        // from that node instead of past it.
        next = changed ? node : NextNode(node, false, currentObject_);
      }
    } else if (pendingNode_) {
      next = pendingNode_;
      pendingNode_ = nullptr;
    } else {
      // An event node is passed with its subtree, since its children run only when CheckEvents
      // fires it.
      next = NextNode(node, true, currentObject_);
    }
    PopFinishedEventLevels(lastNode, next);
    node = next;
    lastNode = node;
    // A long layout (a large project, a wide range) gives up when its thread's work is cancelled.
    if (ThreadCancelled()) throw ECancelled();
    // The tree built so far is still answered; LastWalkCapped tells the caller it was cut short.
    if (resultCount_ > kResultItemsCap * limitBase || step > kStepsCap * limitBase) {
      LastWalkCapped = true;
      break;
    }
    ++step;
  }
  LastStepCount = step;

  // Walk state is dropped so the copied structure and object tree are not held after Run; the
  // copy's handle frees it on return.
  eventStack_.clear();
  currentLevel_ = nullptr;
  loops_.clear();
  limits_.clear();
  pendingNode_ = nullptr;
  jumpMarks_ = nullptr;
  currentObject_ = nullptr;
  walkObjects_ = nullptr;
  structureTree_ = nullptr;
  structure_ = nullptr;
  return result;
}

// The first child event that fires wins: node moves to its first child, the event and the current
// object become the innermost limit, and current moves one object on. Only a moved node opens a
// result level.
bool TVirtualProjectRenderer::CheckEvents(Ref<ITreeItem>& node, Ref<ITreeItem>& current) {
  if (!node) return false;
  const Ref<ITreeItemList> children = node->GetChildList();
  const Ref<ITreeItem> before = node;
  for (int i = 0; children && i < children->GetCount(); ++i) {
    const Ref<ITreeItem> child = children->GetItem(i);
    const auto event = NodeAs<IStructureElementEvent>(child);
    if (!event) continue;
    std::uint8_t flag = 1;
    if (!event->IsTriggered(current, nullptr, flag, first_, jumpMarks_, Self())) continue;
    node = GetFirstChild(child);
    limits_.push_back({child, current});
    current = current ? TTreeImplement::GetNext(walkObjects_, current, true) : nullptr;
    break;
  }
  if (node.get() == before.get()) return false;
  PushEventLevel();
  return true;
}

// The event node joins the current level; later results go into its children until PopEventLevel
// restores the saved list.
void TVirtualProjectRenderer::PushEventLevel() {
  const Ref<ITreeItem> event = Make<TRenderEventItem>();
  currentLevel_->Add(event);
  ++resultCount_;
  eventStack_.push_back(currentLevel_);
  currentLevel_ = event->GetChildren();
}

void TVirtualProjectRenderer::PopEventLevel() {
  // An empty stack leaves the level as it is.
  if (eventStack_.empty()) return;
  currentLevel_ = eventStack_.back();
  eventStack_.pop_back();
}

void TVirtualProjectRenderer::PopFinishedEventLevels(const Ref<ITreeItem>& previous, const Ref<ITreeItem>& next) {
  if (!previous || !next) return;
  while (!limits_.empty()) {
    const Ref<ITreeItem>& event = limits_.back().EventNode;
    // Levels close innermost first while the step leaves an event's subtree; a step that stays
    // inside it stops the closing.
    if (!IsChildOf(previous, event, true) || IsChildOf(next, event, true)) break;
    limits_.pop_back();
    PopEventLevel();
  }
}

Ref<ITreeItem> TVirtualProjectRenderer::SuccessorObject(const Ref<ITreeItem>& object) {
  Ref<ITreeItem> next = TTreeImplement::GetNext(walkObjects_, object, true);
  // Without wrap-around the end of the object tree gives null, which ends the object walk.
  if (!next && WrapAround) next = TTreeImplement::GetFirst(walkObjects_);
  return next;
}

void TVirtualProjectRenderer::NextObject(Ref<ITreeItem>& current, TPageElement* element, std::uint8_t& objectValid,
                                         bool& outOfLimit, bool& jumped, Ref<ITreeItem>& node) {
  outOfLimit = false;
  jumped = false;
  // Once the cursor has run out after the start, no further object is given.
  if (!current && !first_) return;
  const Ref<IRenderObjectSelector> selector = element ? ObjectAs<IRenderObjectSelector>(element) : nullptr;
  // With wrap-around a list without an acceptable object would be walked round for ever: after one
  // whole round the walk has run out of objects.
  std::int64_t stepped = 0;
  do {
    if (current || !first_) {
      current = selector ? selector->SelectNextObject(walkObjects_, current) : SuccessorObject(current);
    } else {
      first_ = false;
      current = walkObjects_ ? TTreeImplement::GetFirst(walkObjects_) : nullptr;
      if (!current) return;
    }
    // An object outside the subtree of the object that was current when the innermost event fired
    // is out of limit; callers then drop it.
    if (!limits_.empty() && !IsChildOf(current, limits_.back().Object, true)) outOfLimit = true;
    jumped = false;
    if (node) {
      // Each move may fire an event or finish the innermost loop at node, moving node and setting
      // jumped; a finished loop also hands back its ObjectValid.
      if (CheckEvents(node, current)) {
        jumped = true;
      } else if (EvaluateLoop(node, false, current) == kLoopFinished) {
        objectValid = loops_.back().ObjectValid;
        node = FinishLoop(current);
        jumped = true;
        if (node) CheckEvents(node, current);
      }
    }
    // Example: with 5 objects, the 7th move without an acceptable object clears the cursor, ending
    // a wrap-around walk that finds none.
    if (++stepped > objectCount_ + 1 && current && !AcceptsObject(current)) current = nullptr;
  } while (current && !AcceptsObject(current));
}

// Answers True only when a page's elements moved node elsewhere in the structure.
bool TVirtualProjectRenderer::ProcessNode(Ref<ITreeItem>& node) {
  if (const auto page = NodeAs<IStructureElementPage>(node)) {
    const Ref<ITreeItem> before = node;
    if (TPageTemplate* tmpl = page->GetPageTemplate()) AddPage(*tmpl, node);
    return node.get() != before.get();
  }
  if (const auto jump = NodeAs<IStructureElementJump>(node)) {
    Ref<IInterface> moved;
    jump->Jump(walkObjects_, currentObject_, moved, jumpMarks_);
    currentObject_ = moved ? QueryAs<ITreeItem>(moved.get()) : nullptr;
    return false;
  }
  if (const auto mark = NodeAs<IStructureElementJumpMark>(node)) {
    const Ref<IJumpMarkInfo> info = Make<TJumpMarkInfo>();
    mark->FillMarkInfo(walkObjects_, currentObject_, info);
    // Every older mark of the same name is removed first, so a name refers to the latest mark.
    while (DeleteJumpMark(jumpMarks_, info->GetName())) {
    }
    jumpMarks_->Add(info);
    return false;
  }
  if (IsLoopNode(node)) EnterLoop(node);
  return false;
}

void TVirtualProjectRenderer::AddResultPage(TOwned<TRenderPageTemplateListItem> item) {
  const Ref<TRenderPageTemplateItem> result = Make<TRenderPageTemplateItem>();
  result->SetPageItem(std::move(item));
  currentLevel_->Add(Ref<ITreeItem>(result.get()));
  ++resultCount_;
}

void TVirtualProjectRenderer::AddPage(TPageTemplate& page, Ref<ITreeItem>& node) {
  const std::uint8_t position = page.Properties()->PagePosition;
  const int count = currentLevel_->GetCount();
  // Example: a page asking for position 1 when its level holds 4 items gets a blank page first;
  // position 2 does the same after an odd count.
  if (BlankPageOption != 0 && ((position == 1 && count % 2 == 0) || (position == 2 && count % 2 == 1))) {
    TOwned<TPageTemplate> blank(page.Clone());
    if (blank) {
      // The blank copy keeps the template's properties but has no elements.
      blank->Elements().Clear();
      TOwned<TRenderPageTemplateListItem> item = NewPageItem();
      // The blank copy belongs to its item, which frees it with itself.
      item->SetOwnedTemplate(std::move(blank));
      InitPageItem(*item);
      AddResultPage(std::move(item));
    }
  }
  TOwned<TRenderPageTemplateListItem> item = NewPageItem();
  item->SetPageTemplate(&page);
  InitPageItem(*item);
  // Elements take their objects before FinishPageItem, which sees the state they left.
  item->SetElements(CreateElementList(page, node));
  FinishPageItem(*item);
  AddResultPage(std::move(item));
}

TOwned<TRenderPageElementList> TVirtualProjectRenderer::CreateElementList(TPageTemplate& page, Ref<ITreeItem>& node) {
  TOwned<TRenderPageElementList> list(New<TRenderPageElementList>());
  Ref<ITreeItem> object = currentObject_;
  TPageElementList& elements = page.Elements();
  // Each element starts from the object the previous consuming element left; only the first
  // element fetches one when the current object is not acceptable.
  for (int k = 0; k < elements.GetCount(); ++k) {
    TPageElement* element = elements.Element(k);
    if (!element) continue;
    TOwned<TRenderPageElementListItem> owned = NewElementItem();
    TRenderPageElementListItem* item = owned.get();
    list->Add(item);
    // The list owns the item from here; detach keeps the handle from freeing it.
    owned.detach();
    item->Element = element;
    std::uint8_t objectValid = 1;
    bool outOfLimit = false, jumped = false;
    if (k == 0 && !AcceptsObject(object)) NextObject(object, element, objectValid, outOfLimit, jumped, node);
    item->RenderObject = object;
    InitElementItem(*item);
    ProcessElement(*element);
    if (!object) continue;
    const Ref<IRenderObjectConsumer> consumer = ObjectAs<IRenderObjectConsumer>(element);
    // Only elements that consume their object move the cursor on.
    if (!consumer || !consumer->ConsumesObject()) continue;
    const Ref<ITreeItem> remembered = node;
    NextObject(object, element, objectValid, outOfLimit, jumped, node);
    // The page's next element and the following page start from the object after this one.
    currentObject_ = object;
    if (jumped) {
      // The move changed node, so event levels it left close before more results are added; a loop
      // ending with ObjectValid 0 leaves the following elements no object.
      PopFinishedEventLevels(remembered, node);
      if (objectValid == 0) object = nullptr;
    }
    // An object beyond the event's limit is given to no further element.
    if (outOfLimit) object = nullptr;
  }
  return list;
}

// Judged against the innermost loop only: kNoLoop outside it, kInLoop or kLoopEnd inside,
// kLoopFinished when its condition ends it. The condition is tested only at the loop's direct
// children; a trigger ends the loop at once when it stops on trigger or already fired, while a
// counting loop just marks Done so its next check finishes it.
int TVirtualProjectRenderer::EvaluateLoop(const Ref<ITreeItem>& node, bool atSibling, const Ref<ITreeItem>& current) {
  if (loops_.empty()) return kNoLoop;
  TLoopInfo& top = loops_.back();
  if (!top.Node || !top.Loop) return kLoopUnusable;
  if (!node) return kNoLoop;
  if (SameItem(GetParentItem(node), top.Node)) {
    const int answer = IsLastInSubtree(node, top.Node, atSibling) ? kLoopEnd : kInLoop;
    const bool fired =
        top.Done || top.Loop->IsTriggered(current, top.StartObject, top.ObjectValid, first_, jumpMarks_, Self());
    if (fired) {
      if (top.Loop->StopsOnTrigger() || top.Done) {
        top.Done = true;
        return kLoopFinished;
      }
      if (top.Loop->CountsOnTrigger()) top.Done = true;
    }
    return answer;
  }
  if (IsChildOf(node, top.Node, true)) return IsLastInSubtree(node, top.Node, atSibling) ? kLoopEnd : kInLoop;
  return kNoLoop;
}

Ref<ITreeItem> TVirtualProjectRenderer::NextNode(const Ref<ITreeItem>& node, bool atSibling,
                                                 const Ref<ITreeItem>& current) {
  switch (EvaluateLoop(node, atSibling, current)) {
    case kLoopUnusable: return nullptr;
    // At the loop's last node the walk returns to its first child for another pass.
    case kLoopEnd: return GetFirstChild(loops_.back().Node);
    case kLoopFinished: return FinishLoop(current);
    // Otherwise the plain depth-first successor; atSibling skips node's own children.
    default: return TTreeImplement::GetNext(structureTree_, node, !atSibling);
  }
}

void TVirtualProjectRenderer::EnterLoop(Ref<ITreeItem>& node) {
  TLoopInfo info;
  info.Node = node;
  info.Loop = NodeAs<IStructureElementLoop>(node);
  info.StartObject = currentObject_;
  loops_.push_back(info);
  TLoopInfo& entered = loops_.back();
  // A stop-on-trigger loop that fires on entry is marked Done and runs its first child once; the
  // next check at a child finishes it.
  if (entered.Loop->StopsOnTrigger() &&
      entered.Loop->IsTriggered(currentObject_, entered.StartObject, entered.ObjectValid, first_, jumpMarks_, Self())) {
    entered.Done = true;
    if (const Ref<ITreeItem> child = GetFirstChild(node)) node = child;
  }
}

Ref<ITreeItem> TVirtualProjectRenderer::FinishLoop(const Ref<ITreeItem>& current) {
  // Popped first, so the successor is judged against the next outer loop.
  const Ref<ITreeItem> loopNode = loops_.back().Node;
  loops_.pop_back();
  return NextNode(loopNode, true, current);
}

// ---- TSlideShowVirtualProjectRenderer

TOwned<TRenderPageTemplateList> TSlideShowVirtualProjectRenderer::BuildPageList(TPageTemplateStructure& structure,
                                                                                const Ref<ITree>& objectTree) {
  if (Project) {
    const Ref<IInterfaceList> context = Make<TInterfaceList>();
    context->Add(Self());
    // The start date is computed with the renderer in its context list.
    CurrentDate = Project->Settings().StartDate->GetDate(context);
    Project->ObjectTree = objectTree;
  }
  return TVirtualProjectRenderer::BuildPageList(structure, objectTree);
}

bool TSlideShowVirtualProjectRenderer::AcceptsObject(const Ref<ITreeItem>& object) {
  if (!object) return false;
  const Ref<IFileReferences> files = QueryAs<IFileReferences>(object.get());
  if (!files) return false;
  std::string name = files->GetFileName();
  // The stored name is used when the located one is empty; an object with neither is refused.
  if (name.empty()) name = files->GetStoredFileName();
  return !name.empty() && GetMediaTypeOfFile(name) == kMediaTypePicture;
}

void TSlideShowVirtualProjectRenderer::InitPageItem(TRenderPageTemplateListItem& item) {
  if (auto* dated = dynamic_cast<TCalendarRenderPageTemplateListItem*>(&item)) dated->Date = CurrentDate;
}

void TSlideShowVirtualProjectRenderer::InitElementItem(TRenderPageElementListItem& item) {
  if (auto* dated = dynamic_cast<TCalendarRenderPageElementListItem*>(&item)) dated->Date = CurrentDate;
  if (auto* element = dynamic_cast<TPrintWizardElement*>(item.Element)) element->SetCalendarDate(CurrentDate);
}

void TSlideShowVirtualProjectRenderer::ProcessElement(TPageElement& element) {
  if (const Ref<INextCalendarDate> calendar = ObjectAs<INextCalendarDate>(&element)) calendar->GetNextDate(CurrentDate);
}

void TSlideShowVirtualProjectRenderer::FinishPageItem(TRenderPageTemplateListItem& item) {
  if (auto* dated = dynamic_cast<TCalendarRenderPageTemplateListItem*>(&item))
    dated->LastDate = CurrentDate > dated->Date ? CurrentDate - 1 : dated->Date;
}

TOwned<TRenderPageElementList> TSlideShowVirtualProjectRenderer::CreateElementList(TPageTemplate& page,
                                                                                  Ref<ITreeItem>& node) {
  // The print page gets the date before the base builds its elements.
  if (auto* printPage = dynamic_cast<TPrintWizardPageTemplate*>(&page)) printPage->CalendarDate = CurrentDate;
  return TVirtualProjectRenderer::CreateElementList(page, node);
}

Ref<TSlideShowVirtualProjectRenderer> CreateCalendarProjectRenderer() {
  Ref<TSlideShowVirtualProjectRenderer> renderer = Make<TSlideShowVirtualProjectRenderer>();
  // Wrap-around lets the calendar start the picture list again once it runs out.
  renderer->WrapAround = true;
  return renderer;
}

}  // namespace ost
