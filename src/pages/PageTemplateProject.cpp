/*
 * Holds a page-template project: a settings list, a page structure tree and a page list, and reads
 * and writes it as one document. The constructor builds the three parts and adds one page of
 * GetPageTemplateClass. WriteContent and ReadContent store pages, settings (only when there are
 * any) and structure as top-level chunks; after reading, ReadContent adds the skipped parts and
 * the structure nodes whose page is missing. LoadFromFile copies the file into memory before
 * parsing it, SaveToFile commits a safe file stream only on success, and AssignProject copies a
 * project by writing it to memory and reading it back.
 */
#include "pages/PageTemplateProject.h"

#include <set>

#include "framework/GUIDListImp.h"
#include "framework/SimpleTranslation.h"
#include "framework/StringListImp.h"
#include "pages/PageTemplateStructureElements.h"
#include "pages/TreeItemPlugin.h"
#include "persistence/PluginStreaming.h"
#include "persistence/SkippedParts.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/FailureReport.h"

namespace ost {

namespace {

std::string FolderOf(const std::string& fileName) {
  // "a/b/c.prj" gives "a/b/"; a name without a slash gives "".
  const std::size_t slash = fileName.rfind('/');
  return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

// A stored structure node of any class: keeps its class name, reads none of its data.
class TStoredNode : public TCustomTreeItemPlugin {
  OST_CLASS(TStoredNode, TCustomTreeItemPlugin)

 public:
  std::string StoredClassName;
};

void ListNodes(const Ref<ITreeItemList>& list, int depth, std::vector<TStoredTreeNode>& out) {
  for (int i = 0; list && i < list->GetCount(); ++i) {
    const Ref<ITreeItem> item = list->GetItem(i);
    // The static_cast holds because ListStoredStructure builds every item as a TStoredNode.
    out.emplace_back(depth, static_cast<TStoredNode*>(item->GetSelf())->StoredClassName);
    if (item->HasChildren()) ListNodes(item->GetChildList(), depth + 1, out);
  }
}

// Every page node of List and below that names a page Pages does not hold, the nodes numbered in
// reading order from Index on; a node without a page (ID 0) names none.
void FindPagesNotFound(const Ref<ITreeItemList>& list, const TPageTemplateList& pages, int& index,
                       std::vector<std::string>& out) {
  for (int i = 0; list && i < list->GetCount(); ++i) {
    const Ref<ITreeItem> item = list->GetItem(i);
    // Every node takes a number in depth-first order, parent before children, not only page nodes:
    // a root A with children B and C numbers them 0, 1, 2.
    const int at = index++;
    if (const Ref<IStructureElementPage> node = QueryAs<IStructureElementPage>(item.get()))
      if (const std::int32_t id = node->GetPageTemplateID(); id != 0 && !pages.FindByID(id))
        out.push_back(Format(SStructurePageNotFound, {std::to_string(at), std::to_string(id)}));
    if (item->HasChildren()) FindPagesNotFound(item->GetChildList(), pages, index, out);
  }
}

}  // namespace

TPageTemplateProject::TPageTemplateProject() {
  properties_ = TOwned<TPropertiesList>(New<TPropertiesList>());
  structure_ = MakeOwned<TPageTemplateStructure>();
  // The project owns its parts without a counted reference back from them.
  structure_->SetUncountedOwner(static_cast<ITree*>(this));
  pages_ = TOwned<TPageTemplateList>(New<TPageTemplateList>());
  pages_->SetUncountedOwner(static_cast<ITree*>(this));
  relay_.Link(*pages_, true);
  // A new project starts with one page, provided GetPageTemplateClass can be created.
  if (TOwned<TPageTemplate> page = CreateOwnedAs<TPageTemplate>(GetPageTemplateClass())) pages_->Add(page.detach());
}

TPageTemplateProject::~TPageTemplateProject() {
  // Settings first, then the pages, then the structure.
  properties_.reset();
  pages_.reset();
  structure_.reset();
}

void TPageTemplateProject::BeforeDestruction() {
  TSwitchableReference::BeforeDestruction();
  // Reverses the constructor's link and owner settings before the pages are cleared.
  relay_.Link(*pages_, false);
  pages_->SetUncountedOwner(nullptr);
  structure_->SetUncountedOwner(nullptr);
  // The pages hold references to their list: they go first, so the list is freed with the project.
  pages_->Clear();
}

Ref<ITreeItemList> TPageTemplateProject::CreateItemList() {
  auto* list = New<TPageTemplateList>();
  // The list does not own its objects and is reference counted, so releasing it frees the list but
  // not the pages it holds.
  list->TOwnerList::SetOwnsObjects(false);
  const Ref<IInterface> counted = list->EnableRefCounting();
  return Ref<ITreeItemList>(list);
}

void TPageTemplateProject::SetFolder(const std::string& folder) {
  // "x" gives "x/", "x/" stays, "" stays "".
  folder_ = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

void TPageTemplateProject::ClearStructure() { structure_->Clear(); }

std::vector<std::uint8_t> TPageTemplateProject::StructureBytes() const {
  TMemoryStream memory;
  {
    // Headerless, and closed in its own block before the memory is read, so every byte it writes
    // is in memory first.
    TZirpStreamWinTypes z(&memory, zmNoHeader);
    structure_->SaveToZirpStream(z);
  }
  const auto* bytes = static_cast<const std::uint8_t*>(memory.GetMemory());
  return std::vector<std::uint8_t>(bytes, bytes + memory.GetSize());
}

bool TPageTemplateProject::SetStructureBytes(const std::vector<std::uint8_t>& bytes) {
  // Cleared first, so bytes that fail to read leave an empty or partly read structure; empty bytes
  // are read from an empty stream.
  ClearStructure();
  TMemoryStream memory;
  if (!bytes.empty()) memory.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  memory.SetPosition(0);
  TZirpStreamWinTypes z(&memory, zmNoHeader);
  return structure_->LoadFromZirpStream(z);
}

void TPageTemplateProject::MakeElementIDsUnique() {
  // Does nothing while UniqueElementIDs is false, as during LoadFromFile.
  if (!UniqueElementIDs) return;
  // Orders GUIDs by raw bytes, only so that they can live in a std::set.
  auto less = [](const TGUID& a, const TGUID& b) { return std::memcmp(&a, &b, sizeof(TGUID)) < 0; };
  std::set<TGUID, decltype(less)> seen(less);
  for (int p = 0; p < pages_->GetCount(); ++p) {
    TPageTemplate* page = pages_->Page(p);
    if (!page) continue;
    TPageElementList& elements = page->Elements();
    for (int e = 0; e < elements.GetCount(); ++e) {
      TPageElement* element = elements.Element(e);
      if (!element) continue;
      TGUID id = element->ID();
      while (seen.count(id) > 0) NewGUID(id);
      if (!(id == element->ID())) element->SetItemGUID(id);
      seen.insert(id);
    }
  }
}

Ref<IStringList> TPageTemplateProject::GetUsedFiles() {
  Ref<IStringList> files = Make<TInterfacedStringList>();
  for (int p = 0; p < pages_->GetCount(); ++p) {
    TPageTemplate* page = pages_->Page(p);
    if (!page) continue;
    const Ref<IStringList> used = page->GetUsedFiles();
    for (int i = 0; used && i < used->GetCount(); ++i) files->Add(used->Get(i));
  }
  return files;
}

void TPageTemplateProject::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  for (int p = 0; p < pages_->GetCount(); ++p)
    if (TPageTemplate* page = pages_->Page(p)) page->ReplaceFileName(oldName, newName);
}

bool TPageTemplateProject::WriteContent(TZirpStream& stream) {
  bool result = pages_->SaveToZirpStream(stream, kPageTemplateListChunkID);
  // The settings chunk is written only when there are settings; pages and structure always are.
  if (properties_->GetCount() > 0) {
    stream.BeginWriteChunk(kProjectSettingsChunkID);
    result = WriteNestedStream(stream, [this](TZirpStream& nested) { return properties_->SaveToZirpStream(nested); }) &&
             result;
    stream.EndWriteChunk();
  }
  stream.BeginWriteChunk(kProjectStructureChunkID);
  // The structure goes straight into its chunk, without a nested stream.
  result = structure_->SaveToZirpStream(stream) && result;
  stream.EndWriteChunk();
  return result;
}

bool TPageTemplateProject::ReadContent(TZirpStream& stream) {
  // A project always has its pages and its structure; a header that counts no chunk, or chunks that
  // do not account for the stream, is damaged. Found before anything of the project changes.
  SkippedParts.clear();
  stream.CheckWholeChunks(false);
  pages_->Clear();
  ClearStructure();
  // The parts the readers below step over by design.
  const TSkippedPartsScope skipped;
  bool result = true;
  // The first part that did not read whole says why.
  auto part = [&](bool read, const std::string& problem) {
    // An empty reason becomes SProjectPartNotRead; later failures leave the first reason in place.
    if (!read && result) LoadError = problem.empty() ? std::string(SProjectPartNotRead) : problem;
    result = read && result;
  };
  const std::int32_t count = stream.Header().ChunkCount;
  for (std::int32_t i = 0; i < count; ++i) {
    TZirpChunkHeader header;
    stream.BeginReadChunk(header);
    switch (header.ID) {
      case kPageTemplateListChunkID:
        part(pages_->LoadFromZirpStream(stream), pages_->LoadProblem);
        break;
      case kProjectSettingsChunkID:
        part(ReadNestedStream(stream, [this](TZirpStream& nested) { return properties_->LoadFromZirpStream(nested); }),
             SProjectSettingsNotRead);
        break;
      case kProjectStructureChunkID:
        part(structure_->LoadFromZirpStream(stream), structure_->LoadProblem);
        break;
      // Chunks of unknown IDs are stepped over by EndReadChunk.
      default:
        break;
    }
    stream.EndReadChunk();
  }
  // The parts collected during reading come first; page nodes whose page is missing are appended
  // after them.
  SkippedParts = skipped.Parts();
  int index = 0;
  FindPagesNotFound(structure_->GetItems(), *pages_, index, SkippedParts);
  return result;
}

std::string TPageTemplateProject::WholeDocumentProblem(bool loaded) const {
  if (!loaded) return LoadError;
  // No part gives "", one gives that part, three give SMorePartsSkipped with the first part and
  // "3".
  if (SkippedParts.size() <= 1) return SkippedParts.empty() ? std::string() : SkippedParts.front();
  return Format(SMorePartsSkipped, {SkippedParts.front(), std::to_string(SkippedParts.size())});
}

bool TPageTemplateProject::SaveToStream(TStream& stream, std::int32_t fileType, std::int32_t version) {
  try {
    TZirpStreamWinTypes z(&stream, zmCreate);
    z.SetFormatType(fileType);
    z.SetFormatVersion(version);
    const bool result = WriteContent(z);
    // Finish stands left of && so the header is completed even when WriteContent failed.
    return z.Finish() && result;
  } catch (...) {
    // SaveToFile gives why from the file's stream; other callers only ask whether.
    return false;
  }
}

bool TPageTemplateProject::LoadFromStream(TStream& stream, std::int32_t fileType, std::int32_t) {
  LoadError.clear();
  SkippedParts.clear();
  try {
    TZirpStreamWinTypes z(&stream, zmRead);
    // A different file type stops the read before any part is touched; the version is not checked.
    if (z.GetFormatType() != fileType) {
      LoadError = ZirpErrorMessage(zeBadFileFormat);
      return false;
    }
    return ReadContent(z);
  } catch (...) {
    LoadError = CurrentExceptionText();
    return false;
  }
}

bool TPageTemplateProject::SaveToFile(const std::string& fileName, std::int32_t fileType, std::int32_t version) {
  SaveError.clear();
  // Outside the try: a failure is explained by the stream's reason before the stream (and with it its
  // temporary file) goes.
  TOwned<TSafeFileStream> file;
  try {
    file.reset(New<TSafeFileStream>(fileName, false));
    // Commit only after a successful write; otherwise the stream is dropped uncommitted.
    if (SaveToStream(*file, fileType, version) && file->Commit()) return true;
  } catch (const std::exception& e) {
    SaveError = e.what();
  } catch (...) {
    // Nothing more to say than that the file was not written.
  }
  // The stream's own error text replaces an exception message when the stream reports one.
  if (file && file->Error()) SaveError = file->ErrorText();
  return false;
}

bool TPageTemplateProject::LoadFromFile(const std::string& fileName, std::int32_t fileType, std::int32_t version) {
  // Saved and restored on every path, including exceptions.
  const bool unique = UniqueElementIDs;
  LoadError.clear();
  try {
    TMemoryStream memory;
    {
      // The file is closed again right after its bytes are copied into memory.
      TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
      memory.CopyFrom(file, 0);
    }
    memory.SetPosition(0);
    // Switched off while loading so MakeElementIDsUnique returns early and stored element IDs stay
    // as read.
    UniqueElementIDs = false;
    const bool result = LoadFromStream(memory, fileType, version);
    UniqueElementIDs = unique;
    if (!result) return false;
    // File name and folder change only after a successful load.
    SetFileName(fileName);
    SetFolder(FolderOf(fileName));
    return true;
  } catch (...) {
    UniqueElementIDs = unique;
    LoadError = CurrentExceptionText();
    return false;
  }
}

void TPageTemplateProject::AssignProject(TPageTemplateProject& source) {
  try {
    TMemoryStream memory;
    {
      TZirpStreamWinTypes z(&memory, zmCreate);
      // The source is written with a header into memory and read back by ReadContent, which
      // replaces this project's pages and structure.
      source.WriteContent(z);
      z.Finish();
    }
    memory.SetPosition(0);
    TZirpStreamWinTypes z(&memory, zmRead);
    ReadContent(z);
  } catch (...) {
    // What could be read stays.
    ReportCaughtFailure("Das Projekt konnte nicht vollständig übernommen werden");
  }
  // Copied even when reading the copy failed.
  fileName_ = source.fileName_;
}

TPageTemplateProject* TPageTemplateProject::Clone() {
  // Creates a project of this object's own class; nullptr if the created object is no
  // TPageTemplateProject.
  auto* copy = dynamic_cast<TPageTemplateProject*>(ClassType()->Create());
  if (copy) copy->AssignProject(*this);
  return copy;
}

TPageTemplate* TPageTemplateProject::GetFirstPage() const { return pages_->GetCount() > 0 ? pages_->Page(0) : nullptr; }

void TPageTemplateProject::ExportTexts(TStringList& list) {
  for (int i = 0; i < pages_->GetCount(); ++i) {
    TPageTemplate* page = pages_->Page(i);
    // A page with index 0 and caption "Cover" gives the line "Page0Name=Cover".
    list.Add("Page" + std::to_string(i) + "Name=" + page->Properties()->Caption);
    page->ExportTexts(list);
  }
}

void TPageTemplateProject::ImportTexts(TSimpleTranslation& translation) {
  for (int i = 0; i < pages_->GetCount(); ++i) {
    TPageTemplate* page = pages_->Page(i);
    // Looks up the same "Page<i>Name" key ExportTexts writes, with the current caption as
    // fallback.
    page->Properties()->Caption = translation.Translate("Page" + std::to_string(i) + "Name", page->Properties()->Caption);
    page->ImportTexts(translation);
  }
}

std::vector<TStoredTreeNode> ListStoredStructure(const std::vector<std::uint8_t>& bytes) {
  TMemoryStream memory;
  if (!bytes.empty()) memory.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  memory.SetPosition(0);
  TZirpStreamWinTypes z(&memory, zmNoHeader);
  const Ref<TInterfacedTree> tree = Make<TInterfacedTree>();
  {
    // Each stored node, whatever its class, becomes a TStoredNode holding just its class name.
    TReadSubChunkScope structure(z);
    ReadStreamableTree(tree->GetItems(), z, [](const std::string& className, const Ref<ITreeItemList>&) {
      Ref<ITreeItem> item = CreateTreeItemPlugin(TStoredNode::StaticClass());
      static_cast<TStoredNode*>(item->GetSelf())->StoredClassName = className;
      return item;
    });
  }
  std::vector<TStoredTreeNode> out;
  // Top-level nodes get depth 0, their children 1, and so on.
  ListNodes(tree->GetItems(), 0, out);
  return out;
}

}  // namespace ost
