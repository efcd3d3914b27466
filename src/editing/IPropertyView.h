// The property view: finds the property sheet for the shown property object, embeds it into the
// view's window and feeds it the object (or the whole object list), rebuilding when the objects
// change. Requests to rebuild are coalesced: however many arrive before the event loop turns, the
// sheet is rebuilt once. The window comes from the toolkit layer through IPropertyViewHost; the
// view's answers to its window (client rectangle, queried value) are direct calls.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "editing/BaseMultiPropEditorSrcListInt.h"
#include "editing/PropertySheetInt.h"
#include "framework/ChangeNotifier.h"
#include "persistence/PropertyInt.h"

namespace ost {

// What the view needs of its window.
class IPropertyViewHost {
 public:
  virtual ~IPropertyViewHost() = default;
  // The window; nullptr while there is none.
  virtual TWindowHandle GetWindow() = 0;
  virtual TRect GetClientRect() = 0;
  virtual TAlign GetAlign() = 0;
  // Sets the view's bounds (AutoSize and a sheet's preferred size).
  virtual void SetBounds(const TRect& bounds) = 0;
  virtual TRect GetBounds() = 0;
  // Runs Call once the event loop turns, unless the window is gone by then.
  virtual void Post(std::function<void()> call) = 0;
  virtual void Invalidate() = 0;
  // Sizes a sheet's embedded control to the view and gives it the view's background.
  virtual void FitEmbeddedControl(TWindowHandle control) = 0;
};

class TIPropertyView {
 public:
  explicit TIPropertyView(IPropertyViewHost* host = nullptr) : host_(host) {}
  ~TIPropertyView();
  TIPropertyView(const TIPropertyView&) = delete;
  TIPropertyView& operator=(const TIPropertyView&) = delete;

  // When not null and the shown object lists it among its dependencies, it wins over the first.
  TGUID PreferredSheetGUID = GUID_NULL;
  // Rebuilds wait for the event loop (coalesced) instead of running at once.
  bool DecoupledEmbedding = true;

  std::function<void()> OnPropertiesChanged;
  std::function<void(const Ref<IPropertySheet>& sheet)> OnPropertySheetCreated;
  std::function<void()> OnObjectsChanged;
  std::function<std::int32_t()> OnQueryValue;

  // P replaces the shown object (or is appended when the index lies past the list); nil removes the
  // shown object, and the index goes back to 0 when it no longer points into the list.
  void SetProperties(const Ref<IInterface>& p);
  void ClearProperties() { SetProperties(nullptr); }
  // Shows Objects[Index]; nil drops the sheet and the objects.
  void SetPropertyList(const Ref<IInterfaceList>& objects, std::int32_t index);
  // Objects[ObjectIndex] as a property object; nil when there is none.
  Ref<IProperty> GetCurrentProperty() const;

  Ref<IPropertySheet> GetSheet() const { return sheet_; }
  TGUID GetSheetGUID() const { return sheetGUID_; }
  Ref<IInterfaceList> GetObjects() const { return objects_; }
  std::int32_t GetObjectIndex() const { return objectIndex_; }
  std::int32_t GetRebuildCount() const { return rebuilds_; }

  bool GetAutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);

  // --- what the window tells the view ---
  // The window was resized: the sheet gets the client rectangle.
  void Resized();
  // The queued rebuild.
  void HandleRebuild();
  // The window's client rectangle and the value OnQueryValue answers (0 when unset).
  TRect GetClientRect() const { return host_ ? host_->GetClientRect() : TRect{}; }
  std::int32_t QueryValue() const { return OnQueryValue ? OnQueryValue() : 0; }

 private:
  Ref<IInterface> ShownObject() const;
  void Subscribe();
  void Unsubscribe();
  void DoPropertiesChanged(const Ref<IInterface>& sender, void* param, std::int32_t userData);
  void RequestRebuild();
  void RebuildSheet();
  void ShowSheetFor(const Ref<IInterface>& p, const TGUID& guid);
  void HandObjects(const Ref<IInterface>& p);
  void ReleaseSheet();
  void EmbedSized();
  void ApplyAutoSize();
  static Ref<IPropertySheet> FindSheet(const TGUID& guid);

  IPropertyViewHost* host_;
  Ref<IPropertySheet> sheet_;
  TGUID sheetGUID_ = GUID_NULL;
  Ref<IInterfaceList> objects_;
  std::int32_t objectIndex_ = 0;
  // The notifier the view listens to (of the shown object).
  Ref<IChangeNotifier> subscribed_;
  bool autoSize_ = false;
  bool rebuildPosted_ = false;
  std::int32_t rebuilds_ = 0;
};

}  // namespace ost
