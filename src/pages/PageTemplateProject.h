// The page-template project: a list of page templates, the settings and the page structure tree
// that says in which order, how often and under which conditions the templates become pages. It is
// stored in one chunked-stream file (".pwt", format type 1289):
//   chunk 273: the pages (a nested chunked stream, one chunk 272 per template);
//   chunk 256: the settings, only when there are any (a nested chunked stream holding the settings
//              list, one chunk 257 per settings object);
//   chunk 257: the structure tree, directly inside the chunk.
// Chunks may come in any order; chunks of other IDs are skipped.
//
// The project is also the root of a tree for change notification: its five notifiers relay every
// change of its pages and their elements.
//
// Threads: none of its own: a project is built, loaded and changed by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/InterfaceImp.h"
#include "pages/PageTemplate.h"
#include "imaging/effects/BitmapFXInt.h"
#include "pages/PageTemplateInt.h"
#include "pages/PageTemplateStructure.h"
#include "persistence/PropertiesList.h"

namespace ost {

inline constexpr std::int32_t kPageTemplateProjectFormatType = 1289;
inline constexpr std::int32_t kProjectSettingsChunkID = 256;
inline constexpr std::int32_t kProjectStructureChunkID = 257;

// Why a project did not read whole, where its parts give no reason of their own.
inline constexpr const char* SProjectSettingsNotRead = "die Einstellungen des Projekts können nicht gelesen werden";
inline constexpr const char* SProjectPartNotRead = "ein Teil des Projekts kann nicht gelesen werden";
// A page node whose page the project does not hold (its ID changed, or its page's chunk was skipped).
inline constexpr const char* SStructurePageNotFound =
    "das Strukturelement %s (gezählt ab 0) nennt die Seite %s, die das Projekt nicht hat";
// The first of several skipped parts, and how many were skipped in all.
inline constexpr const char* SMorePartsSkipped = "%s (%s übersprungene Teile insgesamt)";

class TPageTemplateProject
    : public Implements<TSwitchableReference, ISelf, IUniqueElementIDs, ITreeNotifiers, ITree, IPageStructureOwner,
                        IProjectFolder, IDocumentFileName, IUsedFiles, IPageCursor> {
  OST_CLASS(TPageTemplateProject, TSwitchableReference)

 public:
  TPageTemplateProject();
  ~TPageTemplateProject() override;

  virtual std::int32_t GetCurrentPageIndex() { return currentPageIndex_; }
  virtual void SetCurrentPageIndex(std::int32_t value) { currentPageIndex_ = value; }
  virtual void SetFileName(const std::string& name) { fileName_ = name; }
  // The class of the pages a new project starts with.
  virtual TClass GetPageTemplateClass() const { return TPageTemplate::StaticClass(); }
  // Writes a temporary file beside FileName and renames it over FileName only when everything was
  // written, so a failed save leaves the old file as it was. FileName and Folder stay unchanged.
  virtual bool SaveToFile(const std::string& fileName, std::int32_t fileType, std::int32_t version);
  // Reads the whole file first; keeps the stored element IDs. On success FileName and Folder follow
  // the file.
  virtual bool LoadFromFile(const std::string& fileName, std::int32_t fileType, std::int32_t version);
  virtual bool SaveToStream(TStream& stream, std::int32_t fileType, std::int32_t version);
  // A header of another format type is refused before anything of the project changes; the format
  // version is not compared. So is a document that is not whole: a header that counts no chunk or
  // records another size than the stream has, or bytes that no counted chunk accounts for. A page or
  // element list cut short, or counting fewer items than it holds, ends the read with False.
  virtual bool LoadFromStream(TStream& stream, std::int32_t fileType, std::int32_t version);
  virtual bool WriteContent(TZirpStream& stream);
  virtual bool ReadContent(TZirpStream& stream);
  // A new project of the own class with this one's content and file name; the caller owns it.
  virtual TPageTemplateProject* Clone();
  virtual void AssignProject(TPageTemplateProject& source);
  virtual TPageTemplate* GetFirstPage() const;
  // "Page<n>Name=<caption>" for every page, each followed by the page's own texts.
  virtual void ExportTexts(TStringList& list);
  virtual void ImportTexts(TSimpleTranslation& translation);

  TPageTemplateList& Pages() const { return *pages_; }
  // The settings objects of the project; empty here, derived projects add theirs. Loading reads
  // the stored values into the objects listed and skips stored objects of other classes.
  TPropertiesList& Properties() const { return *properties_; }
  const std::string& FileName() const { return fileName_; }
  // The folder of FileName with a trailing "/"; '' stays ''.
  const std::string& GetFolder() const { return folder_; }
  void SetFolder(const std::string& folder);
  bool UniqueElementIDs = true;
  // Why the last LoadFromFile or LoadFromStream (or ReadContent) failed: the error's text that ended
  // it ("Falsches Dateiformat!" for a damaged document), else the first part that did not read
  // whole, such as a page, element or structure node of a class this program does not know; empty
  // after a success.
  std::string LoadError;
  // Why the last SaveToFile failed, where it is known ("No space left on device"); else empty.
  std::string SaveError;
  // What the last load that read the project stepped over by design, in reading order: settings
  // objects, date functions and event trees of classes this program does not know, and page nodes
  // that name no page of the project (SStructurePageNotFound). The project reads without them, but
  // shows other pages than the file holds.
  std::vector<std::string> SkippedParts;
  // Why a load that answered Loaded gave less than the project as saved: LoadError when it failed;
  // else the first skipped part, with the count of all where there are several (SMorePartsSkipped);
  // empty for the whole project. The program and the tools take only a whole project.
  std::string WholeDocumentProblem(bool loaded) const;

  // The page structure; its owner is the project.
  TPageTemplateStructure& Structure() const { return *structure_; }
  // The structure as stored in chunk 257: a sub-chunk holding the stored item tree.
  std::vector<std::uint8_t> StructureBytes() const;
  // Replaces the structure by the one stored in Bytes; False (and what could be read kept) when they
  // do not hold one.
  bool SetStructureBytes(const std::vector<std::uint8_t>& bytes);
  void ClearStructure();

  // IUniqueElementIDs: the first element with an ID keeps it, later ones draw new IDs.
  void MakeElementIDsUnique() override;
  // ITreeNotifiers
  Ref<IChangeNotifier> GetOnChange() override { return relay_.OnChange; }
  Ref<IChangeNotifier> GetOnItemAdded() override { return relay_.OnItemAdded; }
  Ref<IChangeNotifier> GetOnItemDeleting() override { return relay_.OnItemDeleting; }
  Ref<IChangeNotifier> GetOnItemChanged() override { return relay_.OnItemChanged; }
  Ref<IChangeNotifier> GetOnItemAttached() override { return relay_.OnItemAttached; }
  void BeginUpdate() override {}
  void EndUpdate() override {}
  // ITree: the page list is the root list.
  Ref<ITreeItemList> GetItems() override { return Ref<ITreeItemList>(pages_.get()); }
  TObject* GetSelf() override { return this; }
  Ref<ITreeItemList> CreateItemList() override;
  // IPageStructureOwner
  Ref<ITree> GetPageStructure() override { return Ref<ITree>(structure_.get()); }
  // IProjectFolder
  std::string GetProjectFolder() override { return folder_; }
  void SetProjectFolder(const std::string& folder) override { SetFolder(folder); }
  // IDocumentFileName
  std::string GetFileName() override { return fileName_; }
  // IUsedFiles: those of every page, in page order.
  Ref<IStringList> GetUsedFiles() override;
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
  // IPageCursor
  std::int32_t GetPageCount() override { return pages_->GetCount(); }
  std::int32_t GetPageIndex() override { return GetCurrentPageIndex(); }
  void SetPageIndex(std::int32_t index) override { SetCurrentPageIndex(index); }

  void BeforeDestruction() override;

 private:
  std::int32_t currentPageIndex_ = 0;
  TOwned<TPageTemplateList> pages_;
  std::string fileName_;
  TOwned<TPropertiesList> properties_;
  std::string folder_;
  TOwned<TPageTemplateStructure> structure_;
  TNotifierRelay relay_;
};

// One node of a stored structure tree: its depth (0 at the top) and its class name, in pre-order.
using TStoredTreeNode = std::pair<int, std::string>;
// The nodes of a structure as StructureBytes holds it. Damage raises.
std::vector<TStoredTreeNode> ListStoredStructure(const std::vector<std::uint8_t>& bytes);

}  // namespace ost
