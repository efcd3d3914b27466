/*
 * Implements the caption part of a composite object and its player copy. Duration, free placement
 * and the variable context are answered through the owner's interfaces, queried on each call from
 * the raw owner pointer. Without an owner, duration falls back to the inherited text-object
 * behaviour and free placement is refused. The player copy differs only in its variable context,
 * which puts a position provider for the owner's parent ahead of the owner and its show.
 */
#include "slideshow/TextSlideShowObjectComponent.h"

#include <algorithm>

#include "platform/InterfaceList.h"

namespace ost {

namespace {

// A null owner adds nothing; otherwise the owner's interface goes first, then its show's, and any
// null one is skipped.
void AddOwnerAndShow(const Ref<IInterfaceList>& list, TSlideShowObject* owner) {
  if (!owner) return;
  if (IInterface* intf = owner->ObjectInterface()) list->Add(Ref<IInterface>(intf));
  if (TSlideShowBase* show = owner->GetSlideShow())
    if (IInterface* intf = show->ObjectInterface()) list->Add(Ref<IInterface>(intf));
}

}  // namespace

TOwned<TTextSlideShowObjectComponent> TTextSlideShowObjectComponent::CreateWithOwner(TSlideShowObject* owner,
                                                                                   TClass cls) {
  if (!cls || !cls->InheritsFrom(StaticClass())) return {};
  TOwned<TTextSlideShowObjectComponent> component(static_cast<TTextSlideShowObjectComponent*>(cls->Create()));
  if (component) component->owner_ = owner;
  return component;
}

void TTextSlideShowObjectComponent::CheckFreePlacement(bool& allowed) {
  const Ref<ISlideShowTextAlignment> alignment = owner_ ? QueryAs<ISlideShowTextAlignment>(owner_) : nullptr;
  // The flag is only ever cleared, never set. A missing owner, or one without the alignment
  // interface, also forbids free placement.
  if (!alignment || alignment->GetPlacement() != kPlacementFree) allowed = false;
}

Ref<IDuration> TTextSlideShowObjectComponent::OwnerDuration() const {
  return owner_ ? QueryAs<IDuration>(owner_) : nullptr;
}

std::int32_t TTextSlideShowObjectComponent::GetDuration() {
  if (const Ref<IDuration> duration = OwnerDuration()) return duration->GetDuration();
  return Implements::GetDuration();
}

void TTextSlideShowObjectComponent::SetDuration(std::int32_t value) {
  const Ref<IDuration> duration = OwnerDuration();
  if (!duration) return Implements::SetDuration(value);
  const std::int32_t current = duration->GetDuration();
  // Only lengthens the owner: with the owner at 5000, a value of 3000 sets 5000 again and a value
  // of 8000 sets 8000. An equal value sets nothing.
  if (value != current) duration->SetDuration(std::max(value, current));
}

Ref<IInterfaceList> TTextSlideShowObjectComponent::GetVariableContext() {
  Ref<IInterfaceList> list = Make<TInterfaceList>();
  AddOwnerAndShow(list, owner_);
  return list;
}

void TTextSlideShowObjectComponent::AssignSettings(TSlideShowObject* source) {
  Implements::AssignSettings(source);
  if (auto* component = dynamic_cast<TTextSlideShowObjectComponent*>(source)) owner_ = component->owner_;
}

Ref<IInterfaceList> TTextSlideShowObjectPlayerComponent::GetVariableContext() {
  Ref<IInterfaceList> list = Make<TInterfaceList>();
  TSlideShowObject* owner = GetOwnerObject();
  // A null owner gives a provider with a null tree item.
  list->Add(Ref<IInterface>(static_cast<IPositionProvider*>(
      Make<TTextObjectPlayerComponentPositionProvider>(owner ? owner->GetParentObject() : nullptr).get())));
  AddOwnerAndShow(list, owner);
  return list;
}

TTextObjectPlayerComponentPositionProvider::TTextObjectPlayerComponentPositionProvider(TSlideShowObject* source)
    : source_(source ? QueryAs<ITreeItem>(source) : nullptr) {}

}  // namespace ost
