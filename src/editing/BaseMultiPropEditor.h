// The multi-object property editor: one property view per source item, each on a panel placed as the
// item says (with a splitter beside it when asked), stacked in the editor's scroll box. When new
// sources describe the same objects (same count, same item GUIDs) the views are kept and only handed
// the new objects. The toolkit layer makes the panels, splitters and view windows (IMultiPropEditorHost).
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "editing/BaseMultiPropEditorSrcListInt.h"
#include "editing/IPropertyView.h"

namespace ost {

// One part of the editor's layout, in docking order.
struct TMultiPropEditorPart {
  enum TKind : std::uint8_t { Panel, Splitter };
  TKind Kind = Panel;
  TAlign Align = alNone;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  TSizeConstraints Constraints;
  bool AlignWithMargins = false;
  bool AutoSize = false;
  // The panel's view (its index among the views); -1 for a splitter.
  std::int32_t ViewIndex = -1;
  friend bool operator==(const TMultiPropEditorPart&, const TMultiPropEditorPart&) = default;
};

inline constexpr std::int32_t kMultiPropSplitterSize = 4;

// The parts for Sources: a panel per item, followed by a 4-pixel splitter of the same alignment when
// the item asks for one and is aligned to a side (so it lies below a top panel, above a bottom one,
// right of a left one and left of a right one).
std::vector<TMultiPropEditorPart> PlanMultiPropEditor(const Ref<IInterfaceList>& sources);

// Whether views showing Shown (one per view; nil for a view without an object) can take Sources:
// as many sources as views, and each source's object at its index and the view's object carrying
// equal item GUIDs.
bool CanReuseViews(const Ref<IInterfaceList>& sources, const std::vector<Ref<IInterface>>& shown);

class IMultiPropEditorHost {
 public:
  virtual ~IMultiPropEditorHost() = default;
  // Removes and frees every part.
  virtual void ClearParts() = 0;
  // Adds a part; for a panel, answers the window of its view.
  virtual IPropertyViewHost* AddPart(const TMultiPropEditorPart& part) = 0;
  virtual void ShowFrame() = 0;
};

class TBaseMultiPropEditor {
 public:
  explicit TBaseMultiPropEditor(IMultiPropEditorHost* host) : host_(host) {}
  virtual ~TBaseMultiPropEditor() { ClearViews(); }

  std::function<void()> OnPropertiesChanged;
  std::function<void(TIPropertyView& view, const Ref<IBaseMultiPropEditorSrcListItem>& item)> OnInitPropertyView;

  // Keeps OnChanged for the views and builds them.
  void SetSources(const Ref<IInterfaceList>& sources, std::function<void()> onChanged);
  // Hands the views the new sources when they can be kept (True); otherwise builds them anew and
  // shows the frame (False).
  bool UpdateSources(const Ref<IInterfaceList>& sources);
  bool IsUpdating() const { return updating_; }

  virtual bool CanReuseViews(const Ref<IInterfaceList>& sources) const;
  virtual void BuildViews(const Ref<IInterfaceList>& sources);
  virtual void ClearViews();

  std::size_t GetViewCount() const { return views_.size(); }
  TIPropertyView& GetView(std::size_t index) { return *views_[index]; }
  std::int32_t GetBuildCount() const { return builds_; }

 private:
  IMultiPropEditorHost* host_;
  std::vector<std::unique_ptr<TIPropertyView>> views_;
  bool updating_ = false;
  std::int32_t builds_ = 0;
};

}  // namespace ost
