// Page templates: the layout of one kind of page (size, caption, numeric ID and the page elements
// placed on it), and the list of templates a project keeps.
//
// Template stream form: a sub-chunk with the settings, then a sub-chunk holding a nested chunked
// stream (own header) with one chunk ID 256 per element. List form (the content of a chunk ID 273):
// a nested chunked stream with one chunk ID 272 per template holding its class name and its data.
//
// Threads: none of their own: templates are built and changed by one thread at a time.
#pragma once

#include <string>

#include "pages/PageElement.h"
#include "pages/PageTemplateInt.h"
#include "platform/Geometry.h"

namespace ost {

inline constexpr std::int32_t kPageTemplateChunkID = 272;
inline constexpr std::int32_t kPageTemplateListChunkID = 273;

class TPageTemplateProperties : public TProperties {
  OST_CLASS(TPageTemplateProperties, TProperties)

 public:
  std::int32_t Height = 0;
  std::int32_t Width = 0;
  std::string Caption;
  std::int32_t ID = 0;
  // 0 anywhere, 1 and 2 ask for an even or an odd page position.
  std::uint8_t PagePosition = 0;
  // Stored and read back; nothing interprets it.
  std::uint8_t Reserved = 2;

  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;
};

class TPageTemplate;
using TPageTemplateChangeEvent =
    TMethod<void(TPageTemplate* sender, std::int32_t kind, TPageElement* element, std::uint8_t flags)>;

class TPageTemplate : public Implements<TInterfacedPlugin, ISelf, ITreeNotifiers, ITreeItem, IUsedFiles,
                                         IPageTemplateMarker, IAttachedReference> {
  OST_CLASS(TPageTemplate, TInterfacedPlugin)

 public:
  TPageTemplate();
  ~TPageTemplate() override;

  TPageTemplateChangeEvent OnChange;
  // -1 until the renderer numbers the output page.
  std::int32_t PageNumber = -1;
  // The picture-list object of the element being drawn, so that texts on the page can refer to it:
  // set by the render engine on its own copy of the page for each element's drawing and cleared
  // after it; neither stored nor copied, and never set on a project's own page.
  Ref<IInterface> RenderObject;
  // Why the last LoadFromZirpStream answered False; empty after a success.
  std::string LoadProblem;

  virtual TClass GetPropertiesClass() const { return TPageTemplateProperties::StaticClass(); }
  virtual void Changed(TPageElement* element, std::int32_t kind, std::uint8_t flags);
  // The element at Index with its OnChange bound to this page's Changed; nullptr when there is none.
  virtual TPageElement* BindElement(TPageElementList& list, int index);
  // False for what cannot be read, with the reason in LoadProblem; only a damaged document
  // (EZirpError) raises, so that the project's read ends with the reason.
  virtual bool LoadFromZirpStream(TZirpStream& stream);
  virtual bool SaveToZirpStream(TZirpStream& stream);
  // A new template of the own class with this one's settings and elements (with their IDs); the
  // caller owns it.
  virtual TPageTemplate* Clone();
  void Assign(TPersistent* source) override;
  virtual void ReleaseCaches();
  virtual void ExportTexts(TStringList& list);
  virtual void ImportTexts(TSimpleTranslation& translation);
  // ReplaceFileName of every element that has used files.
  virtual void ReplaceUsedFile(const std::string& oldName, const std::string& newName);
  // A copy in which the region Rect (fractions of the page) is the whole page; the caller owns it.
  virtual TPageTemplate* CreateScaledCopy(const TDoubleRect& rect);

  TPageTemplateProperties* Properties() const { return properties_.get(); }
  TPageElementList& Elements() const { return *elements_; }
  std::int32_t GetID() const { return properties_->ID; }
  void SetID(std::int32_t id) { properties_->ID = id; }
  std::int32_t GetWidth() const { return properties_->Width; }
  std::int32_t GetHeight() const { return properties_->Height; }
  void SetSize(std::int32_t width, std::int32_t height) {
    properties_->Width = width;
    properties_->Height = height;
  }

  // ITreeNotifiers
  Ref<IChangeNotifier> GetOnChange() override { return relay_.OnChange; }
  Ref<IChangeNotifier> GetOnItemAdded() override { return relay_.OnItemAdded; }
  Ref<IChangeNotifier> GetOnItemDeleting() override { return relay_.OnItemDeleting; }
  Ref<IChangeNotifier> GetOnItemChanged() override { return relay_.OnItemChanged; }
  Ref<IChangeNotifier> GetOnItemAttached() override { return relay_.OnItemAttached; }
  void BeginUpdate() override {}
  void EndUpdate() override {}
  // ITreeItem: the children are the elements.
  Ref<IInterface> GetOwner() override { return owner_; }
  void SetOwner(const Ref<IInterface>& owner) override { owner_ = owner; }
  Ref<ITreeItemList> GetChildren() override { return Ref<ITreeItemList>(elements_.get()); }
  void FreeChildren() override {}
  Ref<ITreeItemList> GetChildList() override { return Ref<ITreeItemList>(elements_.get()); }
  TObject* GetSelf() override { return this; }
  bool HasChildren() override { return elements_->GetCount() > 0; }
  // IUsedFiles: those of the elements that have any, in element order.
  Ref<IStringList> GetUsedFiles() override;
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override {
    ReplaceUsedFile(oldName, newName);
  }
  // IAttachedReference: copies of the page (Assign, Clone) carry the same reference.
  Ref<IInterface> GetAttachedReference() override { return attachedReference_; }
  void SetAttachedReference(const Ref<IInterface>& reference) { attachedReference_ = reference; }

  void AfterConstruction() override;
  void BeforeDestruction() override;

 private:
  void ElementChanged(TPageElement* sender, std::int32_t kind, std::uint8_t flags);

  TOwned<TPageTemplateProperties> properties_;
  TOwned<TPageElementList> elements_;
  Ref<IInterface> owner_;
  Ref<IInterface> attachedReference_;
  TNotifierRelay relay_;
};

// The caption, or for an empty one "Seite ID:" and the ID.
std::string GetPageTemplateCaption(TPageTemplate& page);

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
class TPageTemplateList : public TNotifyingItemList {
  OST_CLASS(TPageTemplateList, TNotifyingItemList)

 public:
  TPageTemplateList();

  // One template per chunk ID 272 of the stream's header count; other chunks are skipped. True only
  // when every template was read; LoadProblem then names the first that was not, and why. A stream whose counted chunks do not account for it exactly raises
  // EZirpError, as does a damaged page's chunked data.
  virtual bool LoadItems(TZirpStream& stream);
  virtual bool SaveItems(TZirpStream& stream);
  // A chunk with ChunkID (273 when 0) holding a nested chunked stream with SaveItems.
  virtual bool SaveToZirpStream(TZirpStream& stream, std::int32_t chunkID);
  // Reads the nested stream of the current chunk.
  virtual bool LoadFromZirpStream(TZirpStream& stream);
  virtual TPageTemplate* FindByID(std::int32_t id) const;
  // Compares GetPageTemplateCaption without regard to case.
  virtual TPageTemplate* FindByCaption(const std::string& caption) const;
  // A chunk with ChunkID (272 when 0): class name and the template's data.
  bool SaveItem(TZirpStream& stream, TPageTemplate* page, std::int32_t chunkID);
  // The greatest ID plus one, at least 1.
  std::int32_t GetNextID() const;

  TPageTemplate* Page(int index) const;
  int Add(TPageTemplate* page);

  // Why the last LoadItems answered False; empty after a success.
  std::string LoadProblem;

 protected:
  void AttachItem(TObject* item) override;
  void ReleaseItem(TObject* item) override;
};
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// Why a page of a stored list was not read: its place in the list (counted from 0) and why.
inline constexpr const char* SPageNotRead = "die Seite %s (gezählt ab 0) kann nicht gelesen werden: %s";
inline constexpr const char* SUnknownPageClass = "unbekannte Seitenklasse \"%s\"";
inline constexpr const char* SPageSettingsNotRead = "ihre Einstellungen können nicht gelesen werden";

// A new template of the registered class of that name, owned by the caller; nullptr for names of no
// page-template class.
TPageTemplate* CreatePageTemplate(const std::string& className);

// Runs Read over the nested chunked stream (own header) at the current position and moves the
// stream behind it. False when there is no nested stream there; else Read's answer.
bool ReadNestedStream(TZirpStream& stream, const std::function<bool(TZirpStream& nested)>& read);
// Writes a nested chunked stream (own header with the outer format words) at the current position.
bool WriteNestedStream(TZirpStream& stream, const std::function<bool(TZirpStream& nested)>& write);

}  // namespace ost
