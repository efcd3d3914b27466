// The property objects through which property pages and multi-object editing reach a text object:
// its text (TTextProperty, made by text objects as TSlideShowTextProperty) and its animated
// transparency (TSlideShowObjectTransparencyProperty). They keep no values of their own: each reads
// and writes its controller, the object it lives in.
//
// Stored after the property header: the text property one sub-chunk holding the controller's text
// (wide string); the transparency property nothing of its own.
//
// Threads: the thread that owns the show.
#pragma once

#include "persistence/PropertyImp.h"
#include "persistence/PropertyInt.h"

namespace ost {

class TTextProperty : public Implements<TContainedProperty, IComparableProperty> {
  OST_CLASS(TTextProperty, TContainedProperty)

 public:
  static constexpr TGUID kItemGUID{"{521E03D0-47D7-4176-AB6B-9DD0FE5BC075}"};
  // What every text property depends on besides the inherited kinds.
  static constexpr TGUID kTextDependency{"{7E72EB16-D061-45C7-9147-5DE7F34E37A6}"};

  TTextProperty() = default;
  // Controller: an object with IWideText (read) and IEditableText (written).
  explicit TTextProperty(IInterface* controller) : Implements(controller, controller) {}

  TGUID GetItemGUID() override { return kItemGUID; }
  Ref<IGUIDList> GetDependencies() override;
  // True when Other shows a text (IWideText) equal to the controller's, letter case counting.
  bool Compare(const Ref<IInterface>& other) override;
  // The stored text becomes the controller's text; False after any error.
  bool LoadData(IZirpStream& stream, TPropertyHeader& header) override;
  bool SaveData(IZirpStream& stream, TPropertyHeader& header) override;
};

// The text property of the slide-show text objects: a change is signalled on the object (kind
// 0x1000, Param, when given, the TObject that changed it) instead of the property's own notifier.
class TSlideShowTextProperty : public TTextProperty {
  OST_CLASS(TSlideShowTextProperty, TTextProperty)

 public:
  TSlideShowTextProperty() = default;
  explicit TSlideShowTextProperty(IInterface* controller) : TTextProperty(controller) {}

  void NotifyChanged(void* param, const Ref<IInterface>& sender) override;
};

// The transparency of an object with ITransparency, for the transparency page.
class TSlideShowObjectTransparencyProperty : public Implements<TContainedProperty, IComparableProperty> {
  OST_CLASS(TSlideShowObjectTransparencyProperty, TContainedProperty)

 public:
  static constexpr TGUID kItemGUID{"{CFCA61E2-5E20-44EE-9DBF-9EAA9BB68C1C}"};

  TSlideShowObjectTransparencyProperty() = default;
  explicit TSlideShowObjectTransparencyProperty(IInterface* controller, const TGUID& pageID = TGUID{})
      : Implements(controller, controller), pageID_(pageID) {}

  TGUID GetItemGUID() override { return kItemGUID; }
  const TGUID& GetPageID() const { return pageID_; }
  // The inherited kinds, and the page identifier when it is not null.
  Ref<IGUIDList> GetDependencies() override;
  // The same controller and page identifier.
  Ref<IProperty> Clone() override;
  // True when Other has a transparency, the same stay-visible flag as the controller, and curves of
  // as many keys with the same times and edge types (an object without a curve has none).
  bool Compare(const Ref<IInterface>& other) override;

 private:
  TGUID pageID_{};
};

}  // namespace ost
