/*
 * Implements the text and transparency properties as views on their controller. Comparing, loading
 * and saving query the controller for the interface they need each time, and they fail or compare
 * false when it lacks one. The text is read through IWideText and written through IEditableText.
 * The slide-show text variant sends change notices to the owning slide-show object.
 */
#include "slideshow/TextSlideShowObjectProperties.h"

#include "framework/DisplayText.h"
#include "persistence/PluginStreaming.h"
#include "slideshow/BaseBitmapSlideShowObjectPropertiesInt.h"
#include "slideshow/SlideShowObjectImp.h"
#include "slideshow/TextSlideShowObjectInt.h"
#include "slideshow/VisibleSlideShowObject.h"

namespace ost {

namespace {

// A missing controller gives a null reference, just as a controller without the interface does.
template <class I>
Ref<I> Aspect(IInterface* controller) {
  return controller ? QueryAs<I>(controller) : nullptr;
}

}  // namespace

// ---- TTextProperty

Ref<IGUIDList> TTextProperty::GetDependencies() {
  Ref<IGUIDList> list = Implements::GetDependencies();
  list->Add(kTextDependency);
  return list;
}

bool TTextProperty::Compare(const Ref<IInterface>& other) {
  const Ref<IWideText> theirs = other ? other.As<IWideText>() : nullptr;
  const Ref<IWideText> own = Aspect<IWideText>(Controller());
  return theirs && own && theirs->GetText() == own->GetText();
}

bool TTextProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Implements::LoadData(stream, header)) return false;
  try {
    std::string text;
    {
      // The text is read in its own scope, so the chunk is closed before the controller is asked
      // for a target.
      TReadSubChunkScope chunk(stream);
      text = stream.ReadWideString();
    }
    const Ref<IEditableText> target = Aspect<IEditableText>(Controller());
    // The text has already been read from the stream when a controller without IEditableText fails
    // the load.
    if (!target) return false;
    target->SetWideText(text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TTextProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Implements::SaveData(stream, header)) return false;
  try {
    const Ref<IWideText> source = Aspect<IWideText>(Controller());
    TWriteSubChunkScope chunk(stream);
    // A controller without IWideText still writes a chunk, with an empty string, so the loader
    // finds one.
    stream.WriteWideString(source ? source->GetText() : std::string());
    chunk.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- TSlideShowTextProperty

void TSlideShowTextProperty::NotifyChanged(void* param, const Ref<IInterface>&) {
  const Ref<ISlideShowObject> owner = Aspect<ISlideShowObject>(Controller());
  // If the controller lacks ISlideShowObject or has no object, the change is not signalled.
  if (TSlideShowObject* object = owner ? owner->GetObject() : nullptr)
    object->NotifyChanged(kChangeText, static_cast<TObject*>(param));
}

// ---- TSlideShowObjectTransparencyProperty

Ref<IGUIDList> TSlideShowObjectTransparencyProperty::GetDependencies() {
  Ref<IGUIDList> list = Implements::GetDependencies();
  // A default-constructed page identifier is left out of the list.
  if (pageID_ != TGUID{}) list->Add(pageID_);
  return list;
}

Ref<IProperty> TSlideShowObjectTransparencyProperty::Clone() {
  Ref<IProperty> copy = Implements::Clone();
  if (auto* own = dynamic_cast<TSlideShowObjectTransparencyProperty*>(copy.get())) own->pageID_ = pageID_;
  return copy;
}

bool TSlideShowObjectTransparencyProperty::Compare(const Ref<IInterface>& other) {
  if (!other) return false;
  const Ref<ITransparency> theirs = other.As<ITransparency>();
  const Ref<ITransparency> own = Aspect<ITransparency>(Controller());
  if (!theirs || !own) return false;
  const Ref<IVisible> theirVisible = other.As<IVisible>();
  const Ref<IVisible> ownVisible = Aspect<IVisible>(Controller());
  const bool theirStay = theirVisible && theirVisible->GetStayVisible();
  const bool ownStay = ownVisible && ownVisible->GetStayVisible();
  if (theirStay != ownStay) return false;
  TTransparencyCurve* a = own->GetTransparencyCurve();
  TTransparencyCurve* b = theirs->GetTransparencyCurve();
  // A missing curve counts as zero keys, so an object without a curve equals one with an empty
  // curve. Example: two curves of 3 keys whose second keys differ in edge type return false at i =
  // 1.
  const int count = a ? a->GetKeyCount() : 0;
  if (count != (b ? b->GetKeyCount() : 0)) return false;
  for (int i = 0; i < count; ++i) {
    const auto* x = a->GetKey(i);
    const auto* y = b->GetKey(i);
    if (x->GetTime() != y->GetTime() || x->GetEdgeType() != y->GetEdgeType()) return false;
  }
  return true;
}

}  // namespace ost
