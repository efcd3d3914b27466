// Settings objects that stand for interface-based property objects, so that such an object joins
// the program property list, is stored with it and gets a page in the settings dialog. Storing passes
// the chunked stream to the wrapped object's own stream form; the page is the property view of the
// wrapped object (the frame "TIPropertySheetWrapper", registered by the user interface), offered when
// the wrapped object names a property page.
//
// Threads: main thread only.
#pragma once

#include <string>

#include "pages/AlbumLanguageProperties.h"
#include "persistence/PropertyInt.h"
#include "persistence/Properties.h"

namespace ost {

class TIPropertyWrapper : public TProperties {
  OST_CLASS(TIPropertyWrapper, TProperties)

 public:
  Ref<IProperty> GetWrapped() const { return wrapped_; }
  // Replaces the wrapped object only when it differs.
  virtual void SetWrapped(const Ref<IProperty>& wrapped);

  // The inherited data, then the wrapped object's stream form (nothing without one).
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;
  // Resets the wrapped object.
  void ResetToDefaults() override;
  // The wrapped object's display text.
  std::string GetEditorCaption() const override;
  // The base class's frames, plus "TIPropertySheetWrapper" when the wrapped object names a page.
  std::string GetEditorFrameClassNames() const override;

 private:
  Ref<IProperty> wrapped_;
};

// The month and weekday names. A new wrapper holds names of its own (so the settings dialog's copy
// has an object to edit); the form points it at the names it keeps with SetWrapped.
class TAlbumLanguagePropertiesWrapper : public TIPropertyWrapper {
  OST_CLASS(TAlbumLanguagePropertiesWrapper, TIPropertyWrapper)

 public:
  TAlbumLanguagePropertiesWrapper();
  ~TAlbumLanguagePropertiesWrapper() override;
  // The wrapped names; nullptr when something else is wrapped.
  TAlbumLanguageProperties* GetNames() const;
  // The wrapped object's display text, or "Monats- und Wochentagsnamen" when it has none.
  std::string GetEditorCaption() const override;

 private:
  TOwned<TAlbumLanguageProperties> own_;
};

inline constexpr const char* SAlbumLanguageNamesCaption = "Monats- und Wochentagsnamen";

}  // namespace ost
