/*
 * Wraps an interface-based property object in the program's settings type: saving and loading
 * write the base class's data first, then the wrapped object's own stream form, and the settings
 * page is offered only when the wrapped object names a property page. The month and weekday
 * wrapper creates its own names object and wraps it at construction, and drops that reference at
 * destruction.
 */
#include "desktop/IPropertyToTPropertiesWrapper.h"

#include "framework/DisplayText.h"
#include "persistence/ZirpStreamImp.h"

namespace ost {

void TIPropertyWrapper::SetWrapped(const Ref<IProperty>& wrapped) {
  if (wrapped.get() == wrapped_.get()) return;
  wrapped_ = wrapped;
}

bool TIPropertyWrapper::SaveToZirpStream(TZirpStream& stream) {
  // Loading reads in this same order, so a base-class failure stops before the wrapped object's
  // part.
  if (!TProperties::SaveToZirpStream(stream)) return false;
  if (!wrapped_) return true;
  return wrapped_->SaveToZirpStream(static_cast<IZirpStream&>(stream));
}

bool TIPropertyWrapper::LoadFromZirpStream(TZirpStream& stream) {
  if (!TProperties::LoadFromZirpStream(stream)) return false;
  if (!wrapped_) return true;
  return wrapped_->LoadFromZirpStream(static_cast<IZirpStream&>(stream));
}

void TIPropertyWrapper::ResetToDefaults() {
  if (wrapped_) wrapped_->ResetToDefaults();
}

std::string TIPropertyWrapper::GetEditorCaption() const { return GetDisplayText(wrapped_.As<IInterface>()); }

std::string TIPropertyWrapper::GetEditorFrameClassNames() const {
  const std::string inherited = TProperties::GetEditorFrameClassNames();
  TGUID page = GUID_NULL;
  // Without a page GUID from the wrapped object, only the inherited frames are offered.
  if (!GetFirstPropertyGUID(wrapped_, page)) return inherited;
  return AppendEditorFrameNames(inherited, {"TIPropertySheetWrapper"});
}

TAlbumLanguagePropertiesWrapper::TAlbumLanguagePropertiesWrapper() : own_(MakeOwned<TAlbumLanguageProperties>()) {
  SetWrapped(Ref<IProperty>(own_.get()));
}

TAlbumLanguagePropertiesWrapper::~TAlbumLanguagePropertiesWrapper() {
  // The own names go before the base class lets go of its reference.
  SetWrapped(nullptr);
}

TAlbumLanguageProperties* TAlbumLanguagePropertiesWrapper::GetNames() const {
  const Ref<IProperty> wrapped = GetWrapped();
  // After SetWrapped has pointed it at another kind of object, the cast yields nullptr.
  return wrapped ? dynamic_cast<TAlbumLanguageProperties*>(wrapped.get()) : nullptr;
}

std::string TAlbumLanguagePropertiesWrapper::GetEditorCaption() const {
  std::string caption = TIPropertyWrapper::GetEditorCaption();
  return caption.empty() ? SAlbumLanguageNamesCaption : caption;
}

}  // namespace ost
