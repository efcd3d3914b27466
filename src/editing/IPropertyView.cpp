/*
 * Finds, embeds and feeds the property sheet for the currently shown object of an object list.
 * Changing the objects unsubscribes from the old object's change notifier, updates the list and
 * index, subscribes to the new object, and requests a rebuild. The rebuild runs at once or is
 * posted through the host once. A rebuild picks a sheet by the dependency GUIDs of the shown
 * object. It reuses the current sheet when the GUID is the same, and otherwise releases it and
 * looks up a new one. All window work goes through the host, and a missing host turns sizing and
 * embedding into no-ops.
 */
#include "editing/IPropertyView.h"

#include <exception>

#include "framework/GUIDListInt.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/StartupModules.h"

namespace ost {

// Guid is set to null first, so it is null whenever the result is false.
bool GetFirstPropertyGUID(const Ref<IInterface>& property, TGUID& guid) {
  guid = GUID_NULL;
  const Ref<IProperty> p = property ? property.As<IProperty>() : nullptr;
  if (!p) return false;
  const Ref<IGUIDList> list = p->GetDependencies();
  if (!list || list->GetCount() == 0) return false;
  guid = list->GetItem(0);
  return true;
}

namespace {

// Used by RebuildSheet so that PreferredSheetGUID applies only to objects that list it.
bool ListsGUID(const Ref<IInterface>& property, const TGUID& guid) {
  const Ref<IProperty> p = property ? property.As<IProperty>() : nullptr;
  if (!p) return false;
  const Ref<IGUIDList> list = p->GetDependencies();
  return list && list->IndexOf(guid) >= 0;
}

// A lookup list yields a sheet only through its first entry.
Ref<IPropertySheet> AsSheet(const Ref<IInterfaceList>& list) {
  if (!list || list->GetCount() == 0) return nullptr;
  const Ref<IInterface> first = list->Get(0);
  return first ? first.As<IPropertySheet>() : nullptr;
}

}  // namespace

TIPropertyView::~TIPropertyView() {
  Unsubscribe();
  objects_ = nullptr;
  try {
    ReleaseSheet();
  } catch (const std::exception&) {
    // Destructor: the sheet goes with the view, and nothing may leave it.
  }
}

// An index outside the list, including a stale one, yields nil rather than failing.
Ref<IInterface> TIPropertyView::ShownObject() const {
  if (!objects_ || objectIndex_ < 0 || objectIndex_ >= objects_->GetCount()) return nullptr;
  return objects_->Get(objectIndex_);
}

Ref<IProperty> TIPropertyView::GetCurrentProperty() const {
  const Ref<IInterface> shown = ShownObject();
  return shown ? shown.As<IProperty>() : nullptr;
}

void TIPropertyView::Subscribe() {
  Unsubscribe();
  const Ref<IProperty> p = GetCurrentProperty();
  if (!p) return;
  subscribed_ = p->GetChangeNotifier();
  // The same bound callback is used in Unsubscribe to remove it, so the two must stay identical.
  if (subscribed_) subscribed_->AddListener(0, TChangeNotifyEvent::Of<&TIPropertyView::DoPropertiesChanged>(this));
}

void TIPropertyView::Unsubscribe() {
  if (!subscribed_) return;
  subscribed_->RemoveListener(TChangeNotifyEvent::Of<&TIPropertyView::DoPropertiesChanged>(this));
  subscribed_ = nullptr;
}

void TIPropertyView::DoPropertiesChanged(const Ref<IInterface>&, void*, std::int32_t) {
  if (OnPropertiesChanged) OnPropertiesChanged();
}

// Unsubscribing first keeps the view from hearing from an object it no longer shows.
void TIPropertyView::SetProperties(const Ref<IInterface>& p) {
  Unsubscribe();
  if (p) {
    if (!objects_) objects_ = Make<TInterfaceList>().As<IInterfaceList>();
    // An index past the list appends the object, and the index then points at the new entry.
    if (objectIndex_ >= 0 && objectIndex_ < objects_->GetCount())
      objects_->Put(objectIndex_, p);
    else
      objectIndex_ = objects_->Add(p);
  } else {
    ReleaseSheet();
    if (objects_ && objectIndex_ >= 0 && objectIndex_ < objects_->GetCount()) objects_->Delete(objectIndex_);
    // An emptied list is dropped altogether and the index returns to 0.
    if (objects_ && objects_->GetCount() == 0) {
      objects_ = nullptr;
      objectIndex_ = 0;
    }
    // An index that no longer points into the list (the last entry went) starts again at the first.
    if (objects_ && objectIndex_ >= objects_->GetCount()) objectIndex_ = 0;
  }
  Subscribe();
  if (OnObjectsChanged) OnObjectsChanged();
  RequestRebuild();
}

// The index is not checked here; ShownObject turns an out-of-range index into no object. A nil
// list neither calls OnObjectsChanged nor requests a rebuild.
void TIPropertyView::SetPropertyList(const Ref<IInterfaceList>& objects, std::int32_t index) {
  Unsubscribe();
  if (!objects) {
    ReleaseSheet();
    objects_ = nullptr;
    objectIndex_ = 0;
    return;
  }
  objects_ = objects;
  objectIndex_ = index;
  Subscribe();
  if (OnObjectsChanged) OnObjectsChanged();
  RequestRebuild();
}

// Without a host there is nothing to post to, so the rebuild runs synchronously.
void TIPropertyView::RequestRebuild() {
  if (!DecoupledEmbedding || !host_) {
    RebuildSheet();
    return;
  }
  // While a rebuild is pending, later requests add nothing, so many changes cost one rebuild.
  if (rebuildPosted_) return;
  rebuildPosted_ = true;
  host_->Post([this] { HandleRebuild(); });
}

// The flag check makes a call with no pending request do nothing.
void TIPropertyView::HandleRebuild() {
  if (!rebuildPosted_) return;
  rebuildPosted_ = false;
  RebuildSheet();
}

void TIPropertyView::RebuildSheet() {
  // Counts every actual rebuild, for GetRebuildCount.
  ++rebuilds_;
  const Ref<IInterface> shown = ShownObject();
  TGUID guid = GUID_NULL;
  GetFirstPropertyGUID(shown, guid);
  // Without a listed preferred GUID, the first dependency is used, which may be null and then
  // gives no sheet.
  if (!(PreferredSheetGUID == GUID_NULL) && ListsGUID(shown, PreferredSheetGUID)) guid = PreferredSheetGUID;
  ShowSheetFor(shown, guid);
}

// Looks in the plug-in on-demand list first, then the plug-in singleton list, then the interface
// factory; the first hit wins.
Ref<IPropertySheet> TIPropertyView::FindSheet(const TGUID& guid) {
  if (guid == GUID_NULL) return nullptr;
  if (Ref<IPluginInterfaceFactory> plugins = GetPluginFactory()) {
    if (Ref<IPropertySheet> sheet = AsSheet(plugins->GetModuleOnDemandList(guid, HInstance()))) return sheet;
    if (Ref<IPropertySheet> sheet = AsSheet(plugins->GetModuleSingletonList(guid, HInstance()))) return sheet;
  }
  if (Ref<IInterfaceFactory> factory = GetInterfaceFactory()) {
    // A property kind need not have a sheet: the lookup is keyed by the object's data.
    const TDataKeyedLookup byData;
    if (Ref<IInterface> found = factory->FindInstance(guid, HInstance())) return found.As<IPropertySheet>();
  }
  return nullptr;
}

// Sheets that accept object lists get the whole list and the index; others get only the shown
// object. Callers make sure sheet_ is set.
void TIPropertyView::HandObjects(const Ref<IInterface>& p) {
  if (Ref<IPropertySheetObjects> objects = sheet_.As<IPropertySheetObjects>())
    objects->SetPropertyList(objects_, objectIndex_);
  else
    sheet_->SetProperty(p);
}

void TIPropertyView::ShowSheetFor(const Ref<IInterface>& p, const TGUID& guid) {
  // Same GUID: the existing sheet is re-embedded and refed, without a new OnPropertySheetCreated.
  if (sheet_ && guid == sheetGUID_) {
    sheet_->Embed(host_ ? host_->GetWindow() : nullptr, TRect{});
    HandObjects(p);
    return;
  }
  ReleaseSheet();
  sheet_ = FindSheet(guid);
  // The GUID is kept even when no sheet is found, so GetSheetGUID reports what was asked for.
  sheetGUID_ = guid;
  if (!sheet_) return;
  HandObjects(p);
  // The callback captures this; ReleaseSheet clears it before the sheet is let go.
  sheet_->SetEmbeddingCallback([this](TWindowHandle control) {
    if (host_) host_->FitEmbeddedControl(control);
  });
  if (OnPropertySheetCreated) OnPropertySheetCreated(sheet_);
  // The sheet is sized and embedded before it is prepared.
  EmbedSized();
  if (Ref<IPropertySheetSizing> sizing = sheet_.As<IPropertySheetSizing>())
    if (!sizing->IsPrepared()) sizing->Prepare();
}

// Even with no sheet, the GUID is reset so that the next ShowSheetFor does not take the reuse
// path.
void TIPropertyView::ReleaseSheet() {
  if (!sheet_) {
    sheetGUID_ = GUID_NULL;
    return;
  }
  const Ref<IPropertySheet> sheet = sheet_;
  // The callback is cleared first, so that the sheet cannot call back into the view while it is
  // being taken down.
  sheet->SetEmbeddingCallback(nullptr);
  if (Ref<IPropertySheetSizing> sizing = sheet.As<IPropertySheetSizing>()) sizing->Release();
  sheet->Embed(nullptr, TRect{});
  sheet_ = nullptr;
  sheetGUID_ = GUID_NULL;
  // Repaints the area the detached sheet leaves behind.
  if (host_) host_->Invalidate();
}

void TIPropertyView::EmbedSized() {
  if (!sheet_ || !host_) return;
  if (Ref<IPropertySheetSizing> sizing = sheet_.As<IPropertySheetSizing>()) {
    if (sizing->HasPreferredRect()) {
      TRect preferred;
      sizing->GetPreferredRect(preferred);
      TRect bounds = host_->GetBounds();
      // With no alignment the whole preferred rectangle is taken. Top and bottom alignment take
      // only its height, and left and right alignment take only its width. Other alignments keep
      // the current bounds.
      switch (host_->GetAlign()) {
        case alNone:
          bounds = {preferred.Left, preferred.Top, preferred.Left + preferred.Width(), preferred.Top + preferred.Height()};
          break;
        case alTop:
        case alBottom:
          bounds.Bottom = bounds.Top + preferred.Height();
          break;
        case alLeft:
        case alRight:
          bounds.Right = bounds.Left + preferred.Width();
          break;
        default:
          break;
      }
      host_->SetBounds(bounds);
    }
  }
  sheet_->Embed(host_->GetWindow(), host_->GetClientRect());
}

void TIPropertyView::SetAutoSize(bool value) {
  if (value == autoSize_) return;
  autoSize_ = value;
  ApplyAutoSize();
}

// Sizes the host to the sheet's content size, keeping its top-left corner.
void TIPropertyView::ApplyAutoSize() {
  if (!sheet_ || !autoSize_ || !host_) return;
  const Ref<IPropertySheetSizing> sizing = sheet_.As<IPropertySheetSizing>();
  if (!sizing) return;
  TRect content;
  sizing->GetContentRect(content);
  TRect bounds = host_->GetBounds();
  bounds.Right = bounds.Left + content.Width();
  bounds.Bottom = bounds.Top + content.Height();
  host_->SetBounds(bounds);
}

// A sheet with sizing support gets the new client rectangle; every sheet is then re-embedded in
// the window.
void TIPropertyView::Resized() {
  if (!sheet_ || !host_) return;
  if (Ref<IPropertySheetSizing> sizing = sheet_.As<IPropertySheetSizing>()) sizing->SetBoundsRect(host_->GetClientRect(), true);
  sheet_->Embed(host_->GetWindow(), TRect{});
}

}  // namespace ost
