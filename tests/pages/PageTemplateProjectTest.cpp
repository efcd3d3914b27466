#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "pages/PageTemplateProject.h"
#include "pages/PagesTestTools.h"
#include "pages/PageTestElements.h"
#include "pages/StructureTestTools.h"
#include "pages/TreeItemPlugin.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

using test::Bytes;
using test::TTestElement;

// Mark, loop (page 1, jump to the mark), page 2, as the structure stores it.
Bytes SampleStructure() {
  TOwned<TPageTemplateStructure> structure = MakeOwned<TPageTemplateStructure>();
  const Ref<ITreeItemList> root = structure->GetItems();
  Ref<TPageTemplateStructureElementJumpMark> mark = test::NewStructureNode<TPageTemplateStructureElementJumpMark>();
  mark->Settings().MarkName = "Anfang";
  root->Add(mark);
  Ref<TPageTemplateStructureElementLoop> loop = test::NewStructureNode<TPageTemplateStructureElementLoop>();
  loop->Settings().Mode = 1;
  root->Add(loop);
  Ref<TPageTemplateStructureElementPage> page = test::NewStructureNode<TPageTemplateStructureElementPage>();
  page->SetPageTemplateID(1);
  loop->GetChildren()->Add(page);
  Ref<TPageTemplateStructureElementJump> jump = test::NewStructureNode<TPageTemplateStructureElementJump>();
  auto toMark = MakeOwned<TStructureJumpToJumpMark>();
  toMark->Settings().MarkName = "Anfang";
  jump->Settings().Jump = std::move(toMark);
  loop->GetChildren()->Add(jump);
  page = test::NewStructureNode<TPageTemplateStructureElementPage>();
  page->SetPageTemplateID(2);
  root->Add(page);
  return test::WrittenBytes([&](IZirpStream& z) { structure->SaveToZirpStream(z); });
}

Bytes ProjectBytes(TPageTemplateProject& project, std::int32_t type = kPageTemplateProjectFormatType) {
  TMemoryStream m;
  EXPECT_TRUE(project.SaveToStream(m, type, 3));
  return test::MemoryBytes(m);
}

bool LoadBytes(TPageTemplateProject& project, const Bytes& bytes) {
  TMemoryStream m;
  if (!bytes.empty()) m.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  m.SetPosition(0);
  return project.LoadFromStream(m, kPageTemplateProjectFormatType, 0);
}

// The 32-byte header of a chunked stream as the layout gives it.
Bytes Header(std::int32_t formatType, std::int32_t chunkCount, std::int32_t version, std::int32_t size) {
  Bytes b;
  test::PutInt(b, 0x5A54574B);
  test::PutInt(b, size);
  test::PutInt(b, 0x00010002);
  test::PutInt(b, formatType);
  test::PutInt(b, chunkCount);
  test::PutInt(b, version);
  test::PutInt(b, size);
  test::PutInt(b, 0);
  return b;
}

Bytes Chunk(std::int32_t id, const Bytes& content) {
  Bytes b;
  test::PutInt(b, 0x4B4E4843);
  test::PutInt(b, id);
  test::PutInt(b, static_cast<std::int32_t>(content.size()) + 12);
  test::Append(b, content);
  return b;
}

Bytes NestedStream(std::int32_t formatType, std::int32_t version, const std::vector<Bytes>& chunks) {
  Bytes body;
  for (const Bytes& c : chunks) test::Append(body, c);
  Bytes b = Header(formatType, static_cast<std::int32_t>(chunks.size()), version, static_cast<std::int32_t>(body.size()) + 32);
  test::Append(b, body);
  return b;
}

// A new empty folder below the test program's temporary folder.
std::filesystem::path FreshFolder(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path folder = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("pages-" + name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

const Bytes kEmptyStructure = test::SubChunk(test::SubChunk(test::SubChunk({0, 0, 0, 0})));

class PageTemplateProjectTest : public test::TStructureServicesTest {
 protected:
  test::TRegisteredTestElements registered_;
  TOwned<TPageTemplateProject> project_{New<TPageTemplateProject>()};
  TPageTemplateProject& project = *project_;
};

TEST_F(PageTemplateProjectTest, EmptyProjectAndOnePageChunkMatchTheLayout) {
  project.Pages().Clear();
  const std::vector<Bytes> topChunks = {Chunk(273, NestedStream(1289, 3, {})), Chunk(257, kEmptyStructure)};
  Bytes expected = Header(1289, 2, 3, 32 + static_cast<std::int32_t>(topChunks[0].size() + topChunks[1].size()));
  for (const Bytes& c : topChunks) test::Append(expected, c);
  EXPECT_EQ(ProjectBytes(project), expected);

  // One page 210 x 297 "Januar" with ID 1 and no elements: its chunk 272 inside the pages' nested stream.
  auto* page = New<TPageTemplate>();
  page->SetSize(210, 297);
  page->Properties()->Caption = "Januar";
  project.Pages().Add(page);
  Bytes settings;
  test::PutInt(settings, 297);
  test::PutInt(settings, 210);
  test::PutString(settings, "Januar");
  test::PutInt(settings, 1);
  settings.push_back(0);  // page position
  settings.push_back(2);  // reserved byte
  Bytes pageChunk;
  test::PutString(pageChunk, "TPageTemplate");
  test::Append(pageChunk, test::SubChunk(test::SubChunk(settings)));
  test::Append(pageChunk, test::SubChunk(NestedStream(1289, 3, {})));
  const Bytes pages = Chunk(273, NestedStream(1289, 3, {Chunk(272, pageChunk)}));
  const Bytes written = ProjectBytes(project);
  ASSERT_GE(written.size(), 32 + pages.size());
  EXPECT_EQ(Bytes(written.begin() + 32, written.begin() + 32 + static_cast<std::ptrdiff_t>(pages.size())), pages);
}

TEST_F(PageTemplateProjectTest, FullProjectRoundTripsByteIdentical) {
  project.Pages().Page(0)->Properties()->Caption = "Januar";
  test::AddTestElement(project.Pages().Page(0)->Elements(), "Titel", {0.1, 0.1, 0.9, 0.2});
  test::AddTestElement(project.Pages().Page(0)->Elements(), "Bild", {0.1, 0.3, 0.9, 0.9});
  auto* second = New<TPageTemplate>();
  project.Pages().Add(second);
  test::AddTestElement(second->Elements(), "Monat");
  project.SetStructureBytes(SampleStructure());
  const Bytes first = ProjectBytes(project);

  const TOwned<TPageTemplateProject> loaded(New<TPageTemplateProject>());
  ASSERT_TRUE(LoadBytes(*loaded, first));
  EXPECT_EQ(ProjectBytes(*loaded), first);
  ASSERT_EQ(loaded->Pages().GetCount(), 2);
  EXPECT_EQ(loaded->Pages().Page(1)->GetID(), 2);
  EXPECT_EQ(loaded->Pages().Page(0)->Elements().Element(1)->ID(), project.Pages().Page(0)->Elements().Element(1)->ID());
  const std::vector<TStoredTreeNode> nodes = ListStoredStructure(loaded->StructureBytes());
  EXPECT_EQ(nodes, (std::vector<TStoredTreeNode>{{0, "TPageTemplateStructureElementJumpMark"},
                                                 {0, "TPageTemplateStructureElementLoop"},
                                                 {1, "TPageTemplateStructureElementPage"},
                                                 {1, "TPageTemplateStructureElementJump"},
                                                 {0, "TPageTemplateStructureElementPage"}}));
  // The page nodes find their templates in the project they were loaded into.
  auto* page = dynamic_cast<TPageTemplateStructureElementPage*>(loaded->Structure().GetItems()->GetItem(2)->GetSelf());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetPageTemplate(), loaded->Pages().Page(1));
  std::string caption;
  page->GetInstanceCaption(caption);
  EXPECT_EQ(caption, "Seite: " + GetPageTemplateCaption(*loaded->Pages().Page(1)));
}

TEST_F(PageTemplateProjectTest, UnknownElementClassLoadsTheOthersAndReportsFalse) {
  TPageElementList& elements = project.Pages().Page(0)->Elements();
  test::AddTestElement(elements, "a");
  test::AddTestElement(elements, "b");
  test::AddTestElement(elements, "c");
  const Bytes bytes = ProjectBytes(project);
  UnRegisterClass(TTestElement::StaticClass());
  const TOwned<TPageTemplateProject> none(New<TPageTemplateProject>());
  EXPECT_FALSE(LoadBytes(*none, bytes));
  EXPECT_EQ(none->Pages().GetCount(), 1) << "the page itself loads";
  EXPECT_EQ(none->Pages().Page(0)->Elements().GetCount(), 0);
  RegisterClass(TTestElement::StaticClass());

  // A stored class name nobody registered, in the middle.
  std::string text(bytes.begin(), bytes.end());
  const std::size_t at = text.find("TTestElement", text.find("TTestElement") + 1);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 12, "TTestElemenX");
  const TOwned<TPageTemplateProject> partly(New<TPageTemplateProject>());
  EXPECT_FALSE(LoadBytes(*partly, Bytes(text.begin(), text.end())));
  TPageElementList& loaded = partly->Pages().Page(0)->Elements();
  ASSERT_EQ(loaded.GetCount(), 2);
  EXPECT_EQ(static_cast<TTestElement*>(loaded.Element(0))->Settings().Text, "a");
  EXPECT_EQ(static_cast<TTestElement*>(loaded.Element(1))->Settings().Text, "c");
}

TEST_F(PageTemplateProjectTest, WrongFormatTypeIsRefusedAndTheProjectUntouched) {
  project.Pages().Page(0)->Properties()->Caption = "bleibt";
  project.SetStructureBytes(SampleStructure());
  const TOwned<TPageTemplateProject> other(New<TPageTemplateProject>());
  other->Pages().Page(0)->Properties()->Caption = "fremd";
  const Bytes foreign = ProjectBytes(*other, 1290);
  const Bytes before = ProjectBytes(project);
  EXPECT_FALSE(LoadBytes(project, foreign));
  EXPECT_EQ(ProjectBytes(project), before);
  // Any format version of the right type is read.
  EXPECT_TRUE(LoadBytes(project, ProjectBytes(*other)));
  EXPECT_EQ(project.Pages().Page(0)->Properties()->Caption, "fremd");
  EXPECT_EQ(project.StructureBytes(), kEmptyStructure);
}

TEST_F(PageTemplateProjectTest, FilesSaveThroughATemporaryFileAndLoadWithTheirFolder) {
  const std::filesystem::path folder = FreshFolder("save");
  const std::string name = (folder / "kalender.pwt").string();
  auto* element = test::AddTestElement(project.Pages().Page(0)->Elements(), "a");
  ASSERT_TRUE(project.SaveToFile(name, kPageTemplateProjectFormatType, 1));
  EXPECT_EQ(project.FileName(), "") << "saving keeps the file name";
  const std::string saved = test::ReadFileText(name);

  element->FailSave = true;
  EXPECT_FALSE(project.SaveToFile(name, kPageTemplateProjectFormatType, 1));
  EXPECT_EQ(test::ReadFileText(name), saved) << "a failed save keeps the old file";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "and leaves no temporary file";

  const TOwned<TPageTemplateProject> loaded(New<TPageTemplateProject>());
  ASSERT_TRUE(loaded->LoadFromFile(name, kPageTemplateProjectFormatType, 0));
  EXPECT_EQ(loaded->FileName(), name);
  EXPECT_EQ(loaded->GetFolder(), folder.string() + "/");
  EXPECT_FALSE(loaded->LoadFromFile((folder / "fehlt.pwt").string(), kPageTemplateProjectFormatType, 0));
  EXPECT_EQ(loaded->FileName(), name);
}

TEST_F(PageTemplateProjectTest, StoredDuplicateIDsSurviveLoadingUntilTheNextAttach) {
  TPageElementList& elements = project.Pages().Page(0)->Elements();
  auto* a = test::AddTestElement(elements, "a");
  auto* b = test::AddTestElement(elements, "b");
  EXPECT_NE(a->ID(), b->ID());
  project.UniqueElementIDs = false;
  b->SetItemGUID(a->ID());
  const std::string name = (FreshFolder("dup") / "dup.pwt").string();
  ASSERT_TRUE(project.SaveToFile(name, kPageTemplateProjectFormatType, 0));

  const TOwned<TPageTemplateProject> loaded(New<TPageTemplateProject>());
  ASSERT_TRUE(loaded->LoadFromFile(name, kPageTemplateProjectFormatType, 0));
  TPageElementList& got = loaded->Pages().Page(0)->Elements();
  EXPECT_EQ(got.Element(0)->ID(), got.Element(1)->ID());
  EXPECT_TRUE(loaded->UniqueElementIDs);
  const TGUID first = got.Element(0)->ID();
  test::AddTestElement(got, "c");
  EXPECT_EQ(got.Element(0)->ID(), first) << "the first keeps its ID";
  EXPECT_NE(got.Element(1)->ID(), first);
  EXPECT_NE(got.Element(2)->ID(), got.Element(1)->ID());
}

TEST_F(PageTemplateProjectTest, ChangesOfElementsReachTheProjectAndTextsExport) {
  int added = 0;
  struct Counter {
    int* count;
    void Added(const Ref<IInterface>&, void* param, std::int32_t) {
      if (static_cast<TTreeChangeNotifierInfo*>(param)->Item) ++*count;
    }
  } counter{&added};
  project.GetOnItemAdded()->AddListener(0, TChangeNotifyEvent::Of<&Counter::Added>(&counter));
  test::AddTestElement(project.Pages().Page(0)->Elements(), "x");
  project.Pages().Add(New<TPageTemplate>());
  EXPECT_EQ(added, 2);
  project.GetOnItemAdded()->RemoveListener(TChangeNotifyEvent::Of<&Counter::Added>(&counter));

  project.Pages().Page(0)->Properties()->Caption = "Januar";
  TStringList texts;
  project.ExportTexts(texts);
  ASSERT_EQ(texts.GetCount(), 3);
  EXPECT_EQ(texts.Get(0), "Page0Name=Januar");
  EXPECT_EQ(texts.Get(1), "Text=x");
  EXPECT_EQ(texts.Get(2), "Page1Name=");
}

}  // namespace
}  // namespace ost

namespace ost {
namespace {

class PwtToolTest : public PageTemplateProjectTest {
 protected:
  test::TToolRun Dump(const std::filesystem::path& folder, const std::string& file) {
    return test::RunTool(folder, std::string(OST_PWTTOOL) + " dump " + file);
  }
};

TEST_F(PwtToolTest, DumpsPagesElementsAndStructure) {
  const std::filesystem::path folder = FreshFolder("dump");
  TPageTemplate* first = project.Pages().Page(0);
  first->Properties()->Caption = "Januar";
  first->SetSize(210, 297);
  auto* a = test::AddTestElement(first->Elements(), "Titel", {0.1, 0.25, 0.9, 0.5});
  auto* second = New<TPageTemplate>();
  project.Pages().Add(second);
  auto* b = test::AddTestElement(second->Elements(), "Monat");
  project.SetStructureBytes(SampleStructure());
  ASSERT_TRUE(project.SaveToFile((folder / "k.pwt").string(), kPageTemplateProjectFormatType, 1));
  // The tool does not know the test element class: it lists it by stored name and ID.
  const test::TToolRun run = Dump(folder, "k.pwt");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "page 1 \"Januar\" 210x297 TPageTemplate\n"
                     "  element TTestElement - " + a->ID().ToString() + "\n"
                     "page 2 \"\" 0x0 TPageTemplate\n"
                     "  element TTestElement - " + b->ID().ToString() + "\n"
                     "structure\n"
                     "  TPageTemplateStructureElementJumpMark\n"
                     "  TPageTemplateStructureElementLoop\n"
                     "    TPageTemplateStructureElementPage\n"
                     "    TPageTemplateStructureElementJump\n"
                     "  TPageTemplateStructureElementPage\n");
  EXPECT_EQ(run.Err, "");
}

TEST_F(PwtToolTest, UnreadableProjectsGiveOneLineAndStatusOne) {
  const std::filesystem::path folder = FreshFolder("bad");
  ASSERT_TRUE(project.SaveToFile((folder / "typ.pwt").string(), 1290, 1));
  ASSERT_TRUE(project.SaveToFile((folder / "ok.pwt").string(), kPageTemplateProjectFormatType, 1));
  const std::string whole = test::ReadFileText(folder / "ok.pwt");
  std::ofstream(folder / "kurz.pwt", std::ios::binary) << whole.substr(0, whole.size() - 9);
  std::ofstream(folder / "text.pwt") << "kein Projekt";
  for (const char* file : {"fehlt.pwt", "typ.pwt", "kurz.pwt", "text.pwt"}) {
    const test::TToolRun run = Dump(folder, file);
    EXPECT_EQ(run.Status, 1) << file;
    EXPECT_EQ(run.Out, "") << file;
    EXPECT_EQ(run.Err.rfind(std::string("pwttool: ") + file + ": ", 0), 0u) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  }
  EXPECT_EQ(Dump(folder, "").Status, 1);
}

}  // namespace
}  // namespace ost
