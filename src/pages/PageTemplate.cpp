/*
 * Implements page templates and their list, with the chunked stream form that stores them. A
 * template builds its properties and element list in AfterConstruction, relays the list's
 * notifications, and routes each element's OnChange through BindElement to its own OnChange.
 * Saving and loading handle a settings sub-chunk and then a nested stream of elements through
 * WriteNestedStream and ReadNestedStream. Those two end the sub-stream on both the normal and the
 * exception path. The list numbers templates as they are attached, finds them by ID or caption,
 * and recreates each stored template from its class name through the class registry.
 */
#include "pages/PageTemplate.h"

#include <algorithm>
#include <cmath>

#include "framework/OwnerTools.h"
#include "pages/ElementBoundsInt.h"
#include "framework/SimpleTranslation.h"
#include "framework/StringListImp.h"
#include "persistence/PluginStreaming.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/StringUtils.h"
#include "platform/SysUtils.h"

namespace ost {

namespace {

// Projects make their pages from the stored class name, so the base class is known to the class
// registry while the program runs.
struct TRegisterPageTemplateClass {
  // Runs when this file's namespace-scope object is constructed, before any project can be read;
  // the destructor removes the class again at program exit.
  TRegisterPageTemplateClass() { RegisterClass(TPageTemplate::StaticClass()); }
  ~TRegisterPageTemplateClass() { UnRegisterClass(TPageTemplate::StaticClass()); }
} const registerPageTemplateClass;

}  // namespace

// ---- nested streams

bool ReadNestedStream(TZirpStream& stream, const std::function<bool(TZirpStream& nested)>& read) {
  // The nested stream reads its own header at the current position; when none can be opened the
  // answer is false and Read is never called.
  TZirpStream* sub = stream.CreateSubStream(zsReadWithHeader, false);
  if (!sub) return false;
  try {
    const bool result = read(*sub);
    // EndSubStream runs on both paths so the outer stream ends up behind the nested stream even
    // when Read throws; the exception is then passed on.
    stream.EndSubStream(sub, true);
    return result;
  } catch (...) {
    stream.EndSubStream(sub, true);
    throw;
  }
}

bool WriteNestedStream(TZirpStream& stream, const std::function<bool(TZirpStream& nested)>& write) {
  TZirpStream* sub = stream.CreateSubStream(zsWriteWithHeader, true);
  if (!sub) return false;
  try {
    const bool result = write(*sub);
    // The header (chunk count, sizes) is completed before the outer stream moves behind it.
    sub->Finish();
    stream.EndSubStream(sub, true);
    return result;
  } catch (...) {
    stream.EndSubStream(sub, true);
    throw;
  }
}

// ---- TPageTemplateProperties

bool TPageTemplateProperties::SaveToZirpStream(TZirpStream& stream) {
  if (!TProperties::SaveToZirpStream(stream)) return false;
  try {
    // Close is reached only after all six writes have succeeded; a throw skips it and the method
    // answers false.
    TWriteSubChunkScope chunk(stream);
    stream.WriteInteger(Height);
    stream.WriteInteger(Width);
    stream.WriteString(Caption);
    stream.WriteInteger(ID);
    stream.WriteByte(PagePosition);
    stream.WriteByte(Reserved);
    chunk.Close();
    return true;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TPageTemplateProperties::LoadFromZirpStream(TZirpStream& stream) {
  if (!TProperties::LoadFromZirpStream(stream)) return false;
  try {
    TReadSubChunkScope chunk(stream);
    Height = stream.ReadInteger();
    Width = stream.ReadInteger();
    Caption = stream.ReadString();
    ID = stream.ReadInteger();
    PagePosition = stream.ReadByte();
    // Reserved is read only when the sub-chunk still has a byte, so a chunk stored without it
    // keeps the current value (2 on a fresh object).
    if (!stream.EndOfSubChunk()) Reserved = stream.ReadByte();
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

// ---- TPageTemplate

TPageTemplate::TPageTemplate() = default;
TPageTemplate::~TPageTemplate() = default;

void TPageTemplate::AfterConstruction() {
  TInterfacedPlugin::AfterConstruction();
  // The list is created and given its owner before the properties, and the relay is linked last,
  // once both parts exist.
  elements_ = TOwned<TPageElementList>(New<TPageElementList>());
  // The page owns its list: the list's link back is not counted.
  elements_->SetUncountedOwner(static_cast<ITreeItem*>(this));
  // GetPropertiesClass is virtual, so a subclass can store more settings; if that class does not
  // yield TPageTemplateProperties the base class is used, so properties_ is never null after
  // construction.
  properties_ = CreateOwnedAs<TPageTemplateProperties>(GetPropertiesClass());
  if (!properties_) properties_ = MakeOwned<TPageTemplateProperties>();
  relay_.Link(*elements_, true);
}

void TPageTemplate::BeforeDestruction() {
  TInterfacedPlugin::BeforeDestruction();
  if (elements_) {
    // Unlinking the relay and dropping the uncounted owner undo the last steps of
    // AfterConstruction before the elements are cleared.
    relay_.Link(*elements_, false);
    elements_->SetUncountedOwner(nullptr);
    // The elements hold references to their list: they go first, so the list is freed with the page.
    elements_->Clear();
  }
}

void TPageTemplate::Changed(TPageElement* element, std::int32_t kind, std::uint8_t flags) {
  // Without a handler the change is not passed on.
  if (OnChange) OnChange(this, kind, element, flags);
}

TPageElement* TPageTemplate::BindElement(TPageElementList& list, int index) {
  // Out-of-range indexes answer nullptr without touching the list, e.g. index 3 of a three-element
  // list.
  if (index < 0 || index >= list.GetCount()) return nullptr;
  TPageElement* element = list.Element(index);
  if (element)
    element->OnChange = TPageElementChangeEvent::Of<&TPageTemplate::ElementChanged>(this);
  return element;
}

void TPageTemplate::ElementChanged(TPageElement* sender, std::int32_t kind, std::uint8_t flags) {
  Changed(sender, kind, flags);
}

bool TPageTemplate::SaveToZirpStream(TZirpStream& stream) {
  try {
    TWriteSubChunkScope settings(stream);
    bool result = properties_->SaveToZirpStream(stream);
    settings.Close();
    TWriteSubChunkScope elements(stream);
    // WriteNestedStream stands left of && so the elements are written even after the settings
    // failed; the answer is false if either part failed.
    result = WriteNestedStream(stream, [this](TZirpStream& nested) { return elements_->SaveItems(nested); }) && result;
    elements.Close();
    return result;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TPageTemplate::LoadFromZirpStream(TZirpStream& stream) {
  // Cleared first so that a successful load leaves it empty.
  LoadProblem.clear();
  try {
    bool settingsRead;
    {
      TReadSubChunkScope settings(stream);
      settingsRead = properties_->LoadFromZirpStream(stream);
    }
    TReadSubChunkScope elements(stream);
    const bool elementsRead =
        ReadNestedStream(stream, [this](TZirpStream& nested) { return elements_->LoadItems(nested); });
    // A settings failure takes precedence over an element failure in LoadProblem.
    if (!settingsRead)
      LoadProblem = SPageSettingsNotRead;
    else if (!elementsRead)
      LoadProblem = elements_->LoadProblem;
    return settingsRead && elementsRead;
  } catch (const EZirpError&) {
    // A damaged document: the project's read ends with the reason.
    throw;
  } catch (const std::exception& e) {
    // Any other exception answers false with its message as LoadProblem.
    LoadProblem = e.what();
    return false;
  }
}

void TPageTemplate::Assign(TPersistent* source) {
  auto* page = dynamic_cast<TPageTemplate*>(source);
  if (!page) return;
  // Copies what the stream form carries; the reference and the render objects are set separately
  // below.
  CopyThroughStream(*page, *this);
  attachedReference_ = page->attachedReference_;
  // What the stream form does not carry: the objects the renderer handed the source's elements and
  // their child pages, element by element.
  const int count = std::min(elements_->GetCount(), page->elements_->GetCount());
  for (int i = 0; i < count; ++i) {
    TPageElement* from = page->elements_->Element(i);
    TPageElement* to = elements_->Element(i);
    if (!from || !to) continue;
    const Ref<INeedRenderObject> fromObject = ObjectAs<INeedRenderObject>(from);
    const Ref<INeedRenderObject> toObject = ObjectAs<INeedRenderObject>(to);
    // Only when both elements implement the interface; otherwise the target keeps its own render
    // object.
    if (fromObject && toObject) toObject->SetRenderObject(fromObject->GetRenderObject());
    const Ref<IChildPages> fromPages = ObjectAs<IChildPages>(from);
    const Ref<IChildPages> toPages = ObjectAs<IChildPages>(to);
    if (fromPages && toPages) toPages->SetChildPages(fromPages->GetChildPages());
  }
}

TPageTemplate* TPageTemplate::Clone() { return CloneOfOwnClass(*this); }

void TPageTemplate::ReleaseCaches() {
  for (int i = 0; i < elements_->GetCount(); ++i)
    if (TPageElement* e = elements_->Element(i)) e->ReleaseCache();
}

void TPageTemplate::ExportTexts(TStringList& list) {
  for (int i = 0; i < elements_->GetCount(); ++i)
    if (TPageElement* e = elements_->Element(i)) e->ExportTexts(list);
}

void TPageTemplate::ImportTexts(TSimpleTranslation& translation) {
  for (int i = 0; i < elements_->GetCount(); ++i)
    if (TPageElement* e = elements_->Element(i)) e->ImportTexts(translation);
}

TPageTemplate* TPageTemplate::CreateScaledCopy(const TDoubleRect& rect) {
  TOwned<TPageTemplate> copy(Clone());
  if (!copy) return nullptr;
  // abs gives a positive size even for a region whose Right lies left of Left.
  const double w = std::abs(rect.Right - rect.Left);
  const double h = std::abs(rect.Bottom - rect.Top);
  // Page 2000 by 3000 with a region 0.5 wide and 0.25 high gives a copy 1000 by 750.
  copy->SetSize(static_cast<std::int32_t>(Round(GetWidth() * w)), static_cast<std::int32_t>(Round(GetHeight() * h)));
  // An empty region has no page to fill: the elements keep their bounds instead of becoming
  // infinite.
  if (w <= 0 || h <= 0) return copy.detach();
  for (int i = 0; i < copy->Elements().GetCount(); ++i) {
    const Ref<IElementBounds> bounds = ObjectAs<IElementBounds>(copy->Elements().Element(i));
    if (!bounds) continue;
    const TDoubleRect b = bounds->GetBounds();
    // Bounds move into the region's frame: region Left 0.5, width 0.5, element Left 0.75 becomes
    // 0.5; elements outside the region get values outside 0 to 1.
    bounds->SetBounds({(b.Left - rect.Left) / w, (b.Top - rect.Top) / h, (b.Right - rect.Left) / w,
                       (b.Bottom - rect.Top) / h});
  }
  return copy.detach();
}

Ref<IStringList> TPageTemplate::GetUsedFiles() {
  // Filled from every element that implements IUsedFiles, in element order.
  Ref<IStringList> files = Make<TInterfacedStringList>();
  for (int i = 0; i < elements_->GetCount(); ++i)
    if (const Ref<IUsedFiles> used = ObjectAs<IUsedFiles>(elements_->Element(i)))
      if (const Ref<IStringList> more = used->GetUsedFiles())
        for (int j = 0; j < more->GetCount(); ++j) files->Add(more->Get(j));
  return files;
}

void TPageTemplate::ReplaceUsedFile(const std::string& oldName, const std::string& newName) {
  for (int i = 0; i < elements_->GetCount(); ++i)
    if (const Ref<IUsedFiles> used = ObjectAs<IUsedFiles>(elements_->Element(i))) used->ReplaceFileName(oldName, newName);
}

std::string GetPageTemplateCaption(TPageTemplate& page) {
  const std::string& caption = page.Properties()->Caption;
  // An empty caption on the page with ID 4 gives "Seite ID: 4".
  return caption.empty() ? "Seite ID: " + std::to_string(page.GetID()) : caption;
}

TPageTemplate* CreatePageTemplate(const std::string& className) {
  // An empty name skips the registry lookup; a registered class that is no page template also
  // answers nullptr.
  TClass cls = className.empty() ? nullptr : GetClass(className);
  if (!cls || !cls->InheritsFrom(TPageTemplate::StaticClass())) return nullptr;
  return dynamic_cast<TPageTemplate*>(cls->Create());
}

// ---- TPageTemplateList

TPageTemplateList::TPageTemplateList() { publishChangeInUpdates_ = true; }

TPageTemplate* TPageTemplateList::Page(int index) const { return dynamic_cast<TPageTemplate*>(ObjectAt(index)); }

int TPageTemplateList::Add(TPageTemplate* page) {
  return TCustomTreeItemList::Add(Ref<ITreeItem>(static_cast<ITreeItem*>(page)));
}

std::int32_t TPageTemplateList::GetNextID() const {
  std::int32_t greatest = 0;
  for (int i = 0; i < TOwnerList::GetCount(); ++i)
    if (const TPageTemplate* page = Page(i)) greatest = std::max(greatest, page->GetID());
  // IDs 3 and 7 give 8, an empty list gives 1, and at INT32_MAX the greatest is returned unchanged
  // instead of overflowing.
  return greatest < INT32_MAX ? greatest + 1 : greatest;
}

void TPageTemplateList::AttachItem(TObject* item) {
  auto* page = dynamic_cast<TPageTemplate*>(item);
  if (!page) return;
  // The owning project is asked to make element IDs unique before this page is numbered.
  MakeProjectElementIDsUnique(GetOwner());
  // A template added to a list always gets a new ID; a loaded one restores its own afterwards.
  page->SetID(0);
  page->SetID(GetNextID());
  relay_.Link(*page, true);
}

void TPageTemplateList::ReleaseItem(TObject* item) {
  if (auto* page = dynamic_cast<TPageTemplate*>(item)) relay_.Link(*page, false);
}

TPageTemplate* TPageTemplateList::FindByID(std::int32_t id) const {
  for (int i = 0; i < TOwnerList::GetCount(); ++i)
    if (TPageTemplate* page = Page(i); page && page->GetID() == id) return page;
  return nullptr;
}

TPageTemplate* TPageTemplateList::FindByCaption(const std::string& caption) const {
  for (int i = 0; i < TOwnerList::GetCount(); ++i)
    if (TPageTemplate* page = Page(i); page && SameText(GetPageTemplateCaption(*page), caption)) return page;
  return nullptr;
}

bool TPageTemplateList::SaveItem(TZirpStream& stream, TPageTemplate* page, std::int32_t chunkID) {
  if (!page) return false;
  try {
    // A chunk ID of 0 stands for the template chunk ID 272.
    stream.BeginWriteChunk(chunkID != 0 ? chunkID : kPageTemplateChunkID);
    stream.WriteString(page->ClassName());
    // The class name comes first so that LoadItems can recreate the right subclass through
    // CreatePageTemplate.
    const bool result = page->SaveToZirpStream(stream);
    stream.EndWriteChunk();
    return result;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TPageTemplateList::SaveItems(TZirpStream& stream) {
  bool result = true;
  // SaveItem stands left of && so later pages are still written after one fails.
  for (int i = 0; i < GetCount(); ++i) result = SaveItem(stream, Page(i), 0) && result;
  return result;
}

bool TPageTemplateList::SaveToZirpStream(TZirpStream& stream, std::int32_t chunkID) {
  try {
    stream.BeginWriteChunk(chunkID != 0 ? chunkID : kPageTemplateListChunkID);
    const bool result = WriteNestedStream(stream, [this](TZirpStream& nested) { return SaveItems(nested); });
    stream.EndWriteChunk();
    return result;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TPageTemplateList::LoadItems(TZirpStream& stream) {
  // The list's stream holds exactly the chunks it counts, or pages would be lost without a word.
  stream.CheckWholeChunks(true);
  LoadProblem.clear();
  bool result = true;
  // The count comes from the nested stream's header; every chunk is begun and ended, so chunks
  // with other IDs are stepped over.
  const std::int32_t count = stream.Header().ChunkCount;
  for (std::int32_t i = 0; i < count; ++i) {
    TZirpChunkHeader header;
    stream.BeginReadChunk(header);
    if (header.ID == kPageTemplateChunkID) {
      bool ok = false;
      std::string why;
      try {
        const std::string className = stream.ReadString();
        if (TPageTemplate* page = CreatePageTemplate(className)) {
          // Added before loading: AttachItem gives it a new ID that LoadFromZirpStream then
          // replaces with the stored one, and a page that fails to load stays in the list.
          Add(page);
          ok = page->LoadFromZirpStream(stream);
          why = page->LoadProblem;
        } else {
          why = Format(SUnknownPageClass, {className});
        }
      } catch (const EZirpError&) {
        // A damaged document ends the whole read instead of one page.
        throw;
      } catch (const std::exception& e) {
        why = e.what();
      }
      // Only the first failure is named, and i counts every chunk, not only template chunks;
      // failures at chunks 2 and 5 name chunk 2.
      if (!ok && result) LoadProblem = Format(SPageNotRead, {std::to_string(i), why});
      result = ok && result;
    }
    // Ended for every chunk, read or skipped, so the next BeginReadChunk finds its header.
    stream.EndReadChunk();
  }
  return result;
}

bool TPageTemplateList::LoadFromZirpStream(TZirpStream& stream) {
  return ReadNestedStream(stream, [this](TZirpStream& nested) { return LoadItems(nested); });
}

}  // namespace ost
