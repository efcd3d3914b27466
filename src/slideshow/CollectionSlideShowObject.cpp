/*
 * Implements the container objects: a collection that owns a child list, and a chapter that runs
 * its children on parallel tracks and carries a title. The chapter property compares titles
 * through IWideText for the multi-object editors. The chapter and the placeholder share the
 * property-info answers and the title sub-chunk functions defined here. Each chapter override
 * calls the collection's version first and then handles the title, so copying and streaming keep
 * the base order. The dependency queries walk the CollectDependencies result and fold each
 * playable target into either a bit set or a single readiness flag.
 */
#include "slideshow/CollectionSlideShowObject.h"

#include <algorithm>
#include <cstdlib>

#include "editing/BaseMultiPropEditorSrcListImp.h"
#include "persistence/PluginStreaming.h"
#include "slideshow/ThreadedInitialization.h"

namespace ost {

// ---- chapter property

namespace {

// Null objects and objects without IWideText answer False and leave Title untouched.
bool TitleOf(IInterface* obj, std::string& title) {
  Ref<IWideText> text = obj ? QueryAs<IWideText>(obj) : nullptr;
  if (!text) return false;
  title = text->GetText();
  return true;
}

}  // namespace

bool TChapterSlideShowObjectProperty::Differs(const Ref<IInterface>& other) {
  std::string own, theirs;
  // An Other without a title never counts as differing.
  if (!TitleOf(other.get(), theirs)) return false;
  // The controller's own lookup may fail; own then stays empty, so any non-empty title of Other
  // differs.
  TitleOf(Controller(), own);
  return own != theirs;
}

bool TChapterSlideShowObjectProperty::Compare(const Ref<IInterface>& other) {
  std::string theirs;
  // Requiring a title here means a title-less Other neither differs nor compares equal.
  return TitleOf(other.get(), theirs) && !Differs(other);
}

// ---- collection

void TCollectionSlideShowObject::BeforeDestruction() {
  // The children go before the collection they may ask about.
  items_.reset();
  TPlayableSlideShowObject::BeforeDestruction();
}

TSlideShowObjectList* TCollectionSlideShowObject::CreateItems() {
  // Made on the first call and reused after that, so repeated calls never replace existing
  // children.
  if (!items_) items_.reset(New<TSlideShowObjectList>(this, true));
  return items_.get();
}

void TCollectionSlideShowObject::AssignSettings(TSlideShowObject* source) {
  // Without this check, items_ would be reset and then copied from the now empty list, losing the
  // children.
  if (source == this) return;
  // Dropped before the base copy, so a source that is not a collection, or has no children, leaves
  // this object with none.
  items_.reset();
  TPlayableSlideShowObject::AssignSettings(source);
  Ref<ICollection> collection = source ? QueryAs<ICollection>(source) : nullptr;
  // CreateItems builds a fresh list here because items_ was reset above.
  if (collection && collection->GetItems()) CreateItems()->Assign(collection->GetItems());
}

void TCollectionSlideShowObject::RepeatToDuration(std::int32_t target, std::int32_t tolerance) {
  // With no children, or a total of zero or less, the loop below could never reach the target.
  if (!items_) return;
  const std::int64_t blockDuration = items_->GetTotalDuration();
  if (blockDuration <= 0) return;
  // Widened before abs so that a tolerance of INT32_MIN does not overflow.
  const std::int64_t slack = std::abs(std::int64_t{tolerance});
  // The block is cloned once, so each round copies the original children rather than the growing
  // list.
  TOwned<TSlideShowObjectList> block(items_->CloneList());
  std::int64_t total = blockDuration;
  // Example: block 10 000, target 25 000, tolerance 1 000. The first copy brings the total to 20
  // 000. Then next is 30 000, which exceeds 26 000, so the copy is fitted to 5 000. Total becomes
  // 30 000 and the loop ends.
  while (total + slack < target) {
    TOwned<TSlideShowObjectList> copy(block->CloneList());
    const std::int64_t next = total + blockDuration;
    if (next > target + slack)
      copy->FitToDuration(static_cast<std::int32_t>(target - total), nullptr, 100, 2, 1.0E-6);
    // Empties the copy object by object into items_, so its objects join this list and the copy
    // goes out of scope empty.
    while (copy->GetCount() > 0) {
      TSlideShowObject* obj = copy->FirstObject();
      copy->RemoveObject(obj, false);
      items_->AddObject(obj);
    }
    // Advances by the full block length even after a fitted copy; since next already exceeded
    // target plus slack, the loop then stops.
    total = next;
  }
}

// ---- chapter

TParallelSlideShowObject::TParallelSlideShowObject()
    : property_(Make<TChapterSlideShowObjectProperty>(static_cast<ISlideShowObject*>(static_cast<ICollection*>(this)))) {}

void TParallelSlideShowObject::BeforeDestruction() {
  // The property was built with this object as its controller, so it is released before the
  // collection tears down.
  property_ = nullptr;
  TCollectionSlideShowObject::BeforeDestruction();
}

void TParallelSlideShowObject::SetTitle(const std::string& text) {
  title_ = text;
  NotifyChanged(kChangeRead, nullptr);
}

std::string TParallelSlideShowObject::GetName() {
  return title_.empty() ? TCollectionSlideShowObject::GetName() : title_;
}

std::int32_t TParallelSlideShowObject::GetDuration() {
  TSlideShowObjectList* items = GetItems();
  // An empty chapter falls back to the duration set on the playable itself.
  if (!items || items->GetCount() == 0) return TCollectionSlideShowObject::GetDuration();
  std::int64_t end = 0;
  for (int i = 0; i < items->GetCount(); ++i) {
    TSlideShowObject* child = items->Item(i);
    Ref<IPlayable> playable = QueryAs<IPlayable>(child);
    if (!child->GetEnabled() || !playable) continue;
    // A child ends at its start time plus its duration. Example: children at 0 lasting 5 000 and
    // at 3 000 lasting 4 000 end at 5 000 and 7 000, giving 7 000.
    end = std::max(end, std::int64_t{child->GetDuration()} + playable->GetStartTime());
  }
  // Computed in 64 bits and clamped, so a large end saturates at INT32_MAX instead of wrapping.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(end, INT32_MIN, INT32_MAX));
}

// A chapter sits either in no list or in a list that no object owns.
bool TParallelSlideShowObject::IsChapter() { return !OwnerList() || !OwnerList()->OwnerObject(); }

std::uint32_t TParallelSlideShowObject::GetCapabilities() {
  // Clears two inherited capability bits and adds one; the placeholder adds the same bit.
  return (TCollectionSlideShowObject::GetCapabilities() & ~std::uint32_t{4 | 16}) | 0x100000;
}

void TParallelSlideShowObject::ScaleDuration(double factor) {
  TCollectionSlideShowObject::ScaleDuration(factor);
  // Children get the same factor, so their starts and lengths stay in proportion to the chapter's.
  if (TSlideShowObjectList* items = GetItems())
    for (int i = 0; i < items->GetCount(); ++i) items->Item(i)->ScaleDuration(factor);
}

Ref<IGUIDList> TParallelSlideShowObject::GetSupportedProperties() {
  Ref<IGUIDList> list = TCollectionSlideShowObject::GetSupportedProperties();
  // Listing the page makes the editors ask AddPropertySources for it.
  list->Add(kChapterPropertyPage);
  return list;
}

namespace {

constexpr TGUID kBaseObjectPage{"{9ABF9E5C-A6CE-4B21-A451-D12F54C4C89D}"};

}  // namespace

void TParallelSlideShowObject::AddPropertySources(const TGUID& pageGUID, Ref<IInterfaceList>& list) {
  TCollectionSlideShowObject::AddPropertySources(pageGUID, list);
  // The title property is offered on the chapter page and also on the base object page.
  if (pageGUID == kChapterPropertyPage || pageGUID == kBaseObjectPage) AddMultiPropEditorSource(list, property_);
}

int ChapterPropertyInfo(const TGUID& page, std::int32_t kind, const std::string& caption, TPropertyInfoRecord& info) {
  if (kind == 1) {
    // A record too small to hold the GUID gets 0 and is not written.
    if (info.Size < 20) return 0;
    info.Guid = kChapterPropertyPage;
    return 1;
  }
  // -1 lets callers tell another page apart from a refusal, which is 0.
  if (page != kChapterPropertyPage) return -1;
  if (kind != 0 || info.Size < 8) return 0;
  info.Text = caption;
  return 1;
}

bool TParallelSlideShowObject::GetPropertyInfo(const TGUID& page, std::int32_t kind, TPropertyInfoRecord& info) {
  // Only 1 counts as answered; both -1 and 0 give False.
  return ChapterPropertyInfo(page, kind, PluginClass()->GetCaption(), info) == 1;
}

void TParallelSlideShowObject::AssignSettings(TSlideShowObject* source) {
  TCollectionSlideShowObject::AssignSettings(source);
  // The title is copied only from another chapter; the collection part has already copied the
  // children.
  if (auto* chapter = dynamic_cast<TParallelSlideShowObject*>(source); chapter && chapter != this)
    title_ = chapter->title_;
}

bool TParallelSlideShowObject::WriteToStream(IZirpStream& stream) {
  // A failed collection write short-circuits, so no title sub-chunk is written.
  return TCollectionSlideShowObject::WriteToStream(stream) && WriteTitleChunk(stream, title_);
}

bool TParallelSlideShowObject::ReadFromStream(IZirpStream& stream, TPropertyHeader& header) {
  return TCollectionSlideShowObject::ReadFromStream(stream, header) && ReadTitleChunk(stream, title_);
}

bool TParallelSlideShowObject::ReadFromOldStream(IZirpStream& stream) {
  if (!TCollectionSlideShowObject::ReadFromOldStream(stream)) return false;
  try {
    // At version 770 or below, title_ keeps its current value.
    if (stream.GetFormatVersion() > 770) title_ = stream.ReadString();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool WriteTitleChunk(IZirpStream& stream, const std::string& title) {
  try {
    TWriteSubChunkScope chunk(stream);
    stream.WriteWideString(title);
    // Close is reached only when the title write succeeded; any exception becomes False.
    chunk.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool ReadTitleChunk(IZirpStream& stream, std::string& title) {
  try {
    TReadSubChunkScope chunk(stream);
    // Any exception from the scope or the read becomes False, which stops the caller's && chain.
    title = stream.ReadWideString();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- dependency queries

namespace {

template <class F>
void ForEachDependencyObject(TSlideShowObject* obj, bool recursive, bool useDependants, F&& visit) {
  Ref<IInterfaceList> entries = CollectDependencies(obj, recursive, useDependants);
  for (int i = 0; i < entries->GetCount(); ++i) {
    // Entries that are not object dependencies, or that have no object, are skipped.
    Ref<ISlideShowObjectDependency> dep = entries->Get(i).As<ISlideShowObjectDependency>();
    if (TSlideShowObject* target = dep ? dep->GetObject() : nullptr) visit(target);
  }
}

}  // namespace

std::uint32_t GetDependencyStates(TSlideShowObject* obj, bool recursive, bool useDependants) {
  std::uint32_t states = 0;
  ForEachDependencyObject(obj, recursive, useDependants, [&](TSlideShowObject* target) {
    // Each playable target sets the bit of its state, masked to 0–31. Example: states 1 and 3 give
    // 0b1010.
    if (Ref<IPlayable> playable = QueryAs<IPlayable>(target)) states |= 1u << (playable->GetState() & 31);
  });
  return states;
}

// Every playable dependency has to be ready: the answers combine with a logical and, which is what
// the player relies on.
bool AreDependenciesInitialized(TSlideShowObject* obj, bool recursive, bool useDependants) {
  // Starts true, so a list with no dependencies, or with none playable, counts as ready.
  bool ready = true;
  ForEachDependencyObject(obj, recursive, useDependants, [&](TSlideShowObject* target) {
    const Ref<IPlayable> playable = QueryAs<IPlayable>(target);
    if (!playable) return;
    // IInitializable is checked first, so objects run by the workers are judged by their init
    // state rather than by IsInitialized.
    if (Ref<IInitializable> init = QueryAs<IInitializable>(target))
      ready = ready && init->GetInitState() == kInitDone;
    else
      ready = ready && playable->IsInitialized();
  });
  return ready;
}

// Only the chapter class is registered here.
void RegisterCollectionClasses() { RegisterSlideShowObjectClass(TParallelSlideShowObject::StaticClass()); }

void UnregisterCollectionClasses() { UnregisterSlideShowObjectClass(TParallelSlideShowObject::StaticClass()); }

}  // namespace ost
