// The text part of a composite object (the picture object that unites a picture, a caption and a
// sound). TTextSlideShowObjectComponent is the caption inside its owner: it takes its duration from
// the owner, lets free placement only when the owner's text placement is free, and expands its text
// variables in the owner's context, so a caption's variables name the picture. The owner is reached
// only through its interfaces (IDuration, ISlideShowTextAlignment, ISlideShowObject), so any
// composite can hold one. TTextSlideShowObjectPlayerComponent is the copy the owner puts into the
// chapter it expands into for playing: its position variables still report the owner's place.
//
// Threads: the thread that owns the show.
#pragma once

#include "slideshow/ObjectTextVariables.h"
#include "slideshow/TextSlideShowObject.h"

namespace ost {

class TTextSlideShowObjectComponent : public Implements<TTextSlideShowObject, IObjectComponent> {
  OST_CLASS(TTextSlideShowObjectComponent, TTextSlideShowObject)

 public:
  // A new component of Class (this class or one below it) made by its virtual constructor, then
  // given Owner; nullptr for a class that is not a text component.
  static TOwned<TTextSlideShowObjectComponent> CreateWithOwner(TSlideShowObject* owner, TClass cls = StaticClass());

  // The composite the component belongs to (not owned; it owns the component).
  TSlideShowObject* GetOwnerObject() const { return owner_; }
  void SetOwnerObject(TSlideShowObject* owner) { owner_ = owner; }
  TSlideShowObject* GetCompositeOwner() override { return owner_; }

  // The component's placement is free.
  bool IsFreePlacement() { return GetPlacement() == kPlacementFree; }
  // Clears Allowed unless the owner's text placement is free.
  virtual void CheckFreePlacement(bool& allowed);

  // The owner's duration (the own one without an owner).
  std::int32_t GetDuration() override;
  // A new value lengthens the owner to it, never shortens it: a caption never cuts its picture.
  void SetDuration(std::int32_t value) override;
  // The owner and its slide show.
  Ref<IInterfaceList> GetVariableContext() override;
  // A component source also gives its owner.
  void AssignSettings(TSlideShowObject* source) override;

 protected:
  Ref<IDuration> OwnerDuration() const;

 private:
  TSlideShowObject* owner_ = nullptr;
};

class TTextSlideShowObjectPlayerComponent : public TTextSlideShowObjectComponent {
  OST_CLASS(TTextSlideShowObjectPlayerComponent, TTextSlideShowObjectComponent)

 public:
  // A position provider for the owner's parent object, the owner and the owner's slide show.
  Ref<IInterfaceList> GetVariableContext() override;
};

// Tells the position variable the tree item of Source.
class TTextObjectPlayerComponentPositionProvider : public Implements<TInterfacedObject, IPositionProvider> {
  OST_CLASS(TTextObjectPlayerComponentPositionProvider, TInterfacedObject)

 public:
  TTextObjectPlayerComponentPositionProvider() = default;
  explicit TTextObjectPlayerComponentPositionProvider(TSlideShowObject* source);

  Ref<ITreeItem> GetPositionItem() override { return source_; }

 private:
  Ref<ITreeItem> source_;
};

}  // namespace ost
