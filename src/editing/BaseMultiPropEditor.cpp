/*
 * Turns a list of editor source items into panels and splitters and keeps one TIPropertyView per
 * panel. PlanMultiPropEditor gives the parts in order; BuildViews asks the host for each part's
 * window and hands each panel's view its item's objects. UpdateSources keeps the views when
 * CanReuseViews finds matching item GUIDs and otherwise clears and rebuilds them. ClearViews
 * empties the views before the host frees their windows.
 */
#include "editing/BaseMultiPropEditor.h"

#include <exception>

namespace ost {

namespace {

Ref<IBaseMultiPropEditorSrcListItem> ItemAt(const Ref<IInterfaceList>& sources, int index) {
  const Ref<IInterface> item = sources->Get(index);
  return item ? item.As<IBaseMultiPropEditorSrcListItem>() : nullptr;
}

// A GUID getter that throws counts as having no GUID, so the comparison fails and the views are
// rebuilt instead of the exception escaping.
bool ItemGUIDOf(const Ref<IInterface>& object, TGUID& guid) {
  const Ref<IItemGUID> item = object ? object.As<IItemGUID>() : nullptr;
  if (!item) return false;
  try {
    guid = item->GetItemGUID();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// A missing list or an out-of-range index gives nil; e.g. index 2 over two objects yields nil, so
// reuse is refused.
Ref<IInterface> ShownObjectOf(const Ref<IBaseMultiPropEditorSrcListItem>& item) {
  if (!item) return nullptr;
  const Ref<IInterfaceList> objects = item->GetObjects();
  const std::int32_t index = item->GetIndex();
  if (!objects || index < 0 || index >= objects->GetCount()) return nullptr;
  return objects->Get(index);
}

}  // namespace

std::vector<TMultiPropEditorPart> PlanMultiPropEditor(const Ref<IInterfaceList>& sources) {
  std::vector<TMultiPropEditorPart> parts;
  if (!sources) return parts;
  std::int32_t view = 0;
  for (int i = 0; i < sources->GetCount(); ++i) {
    const Ref<IBaseMultiPropEditorSrcListItem> item = ItemAt(sources, i);
    // Entries that are not source items get no part and use up no view index.
    if (!item) continue;
    TMultiPropEditorPart panel;
    panel.Align = item->GetAlign();
    panel.Width = item->GetWidth();
    panel.Height = item->GetHeight();
    panel.Constraints = item->GetConstraints();
    panel.AlignWithMargins = item->GetAlignWithMargins();
    panel.AutoSize = item->GetAutoSize();
    // Only panels count here, so items A (top, with splitter) and B give A:0, splitter:-1, B:1.
    panel.ViewIndex = view++;
    parts.push_back(panel);
    const TAlign align = item->GetAlign();
    if (item->GetSplitter() && (align == alTop || align == alBottom || align == alLeft || align == alRight)) {
      TMultiPropEditorPart splitter;
      splitter.Kind = TMultiPropEditorPart::Splitter;
      splitter.Align = align;
      splitter.Width = kMultiPropSplitterSize;
      splitter.Height = kMultiPropSplitterSize;
      parts.push_back(splitter);
    }
  }
  return parts;
}

bool CanReuseViews(const Ref<IInterfaceList>& sources, const std::vector<Ref<IInterface>>& shown) {
  const int count = sources ? sources->GetCount() : 0;
  if (count != static_cast<int>(shown.size())) return false;
  for (int i = 0; i < count; ++i) {
    // A view showing nothing can't be matched, so any empty view forces a rebuild.
    if (!shown[static_cast<std::size_t>(i)]) return false;
    TGUID wanted, showing;
    if (!ItemGUIDOf(ShownObjectOf(ItemAt(sources, i)), wanted)) return false;
    if (!ItemGUIDOf(shown[static_cast<std::size_t>(i)], showing)) return false;
    if (!(wanted == showing)) return false;
  }
  return true;
}

void TBaseMultiPropEditor::SetSources(const Ref<IInterfaceList>& sources, std::function<void()> onChanged) {
  OnPropertiesChanged = std::move(onChanged);
  BuildViews(sources);
}

bool TBaseMultiPropEditor::CanReuseViews(const Ref<IInterfaceList>& sources) const {
  std::vector<Ref<IInterface>> shown;
  for (const auto& view : views_) {
    const Ref<IProperty> p = view->GetCurrentProperty();
    shown.push_back(p ? p.As<IInterface>() : nullptr);
  }
  return ost::CanReuseViews(sources, shown);
}

bool TBaseMultiPropEditor::UpdateSources(const Ref<IInterfaceList>& sources) {
  updating_ = true;
  // Clears updating_ on every exit, including an exception thrown during a rebuild.
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{updating_};
  if (CanReuseViews(sources)) {
    for (std::size_t i = 0; i < views_.size(); ++i) {
      const Ref<IBaseMultiPropEditorSrcListItem> item = ItemAt(sources, static_cast<int>(i));
      // The item is non-nil here, because CanReuseViews fails for any index whose entry is not a
      // source item.
      views_[i]->SetPropertyList(item->GetObjects(), item->GetIndex());
    }
    return true;
  }
  ClearViews();
  BuildViews(sources);
  if (host_) host_->ShowFrame();
  return false;
}

void TBaseMultiPropEditor::BuildViews(const Ref<IInterfaceList>& sources) {
  ClearViews();
  ++builds_;
  for (const TMultiPropEditorPart& part : PlanMultiPropEditor(sources)) {
    // The host also receives the splitters, so its docking order matches the plan; without a host
    // the views get a nil window.
    IPropertyViewHost* window = host_ ? host_->AddPart(part) : nullptr;
    if (part.Kind != TMultiPropEditorPart::Panel) continue;
    auto view = std::make_unique<TIPropertyView>(window);
    if (OnPropertiesChanged) view->OnPropertiesChanged = OnPropertiesChanged;
    const Ref<IBaseMultiPropEditorSrcListItem> item = ItemAt(sources, part.ViewIndex);
    views_.push_back(std::move(view));
    TIPropertyView& added = *views_.back();
    // The hook runs before the view gets its objects, so it can prepare the view first.
    if (OnInitPropertyView) OnInitPropertyView(added, item);
    if (item) added.SetPropertyList(item->GetObjects(), item->GetIndex());
  }
}

void TBaseMultiPropEditor::ClearViews() {
  // The views let go of their sheets and objects before their windows go.
  for (auto& view : views_) view->SetPropertyList(nullptr, 0);
  views_.clear();
  if (host_) host_->ClearParts();
}

}  // namespace ost
