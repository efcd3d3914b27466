/*
 * Checks that the page template project writes exactly the byte layout built here by hand, made of
 * 32-byte headers, 12-byte chunk headers, nested streams and sub-chunks. It also checks that
 * projects round-trip byte for byte and that wrong, damaged or truncated documents are refused
 * with a reason. Further tests cover partial loads with unknown element classes, saving through a
 * temporary file, duplicate element IDs, change events, text export, the settings objects' chunk
 * and used files. Last, a saved project is run through the dump tool as a separate program.
 * Header, Chunk and NestedStream build the expected bytes; ProjectBytes and LoadBytes move a
 * project to and from memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "framework/OwnerTools.h"
#include "framework/StringListImp.h"
#include "pages/PageTemplateProject.h"
#include "pages/PrintPageElementUserText.h"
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
  // Builds a root list of a jump mark "Anfang", a loop in mode 1 holding page template 1 and a
  // jump to that mark, and page template 2 after the loop.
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
  // The jump takes ownership of its target through the move.
  jump->Settings().Jump = std::move(toMark);
  loop->GetChildren()->Add(jump);
  page = test::NewStructureNode<TPageTemplateStructureElementPage>();
  page->SetPageTemplateID(2);
  root->Add(page);
  // These bytes are what SetStructureBytes stores and what the project writes as its structure
  // chunk.
  return test::WrittenBytes([&](IZirpStream& z) { structure->SaveToZirpStream(z); });
}

Bytes ProjectBytes(TPageTemplateProject& project, std::int32_t type = kPageTemplateProjectFormatType) {
  TMemoryStream m;
  // Version 3 is always written; the EXPECT reports a failed save inside whichever test called
  // this.
  EXPECT_TRUE(project.SaveToStream(m, type, 3));
  return test::MemoryBytes(m);
}

bool LoadBytes(TPageTemplateProject& project, const Bytes& bytes) {
  TMemoryStream m;
  // Empty input writes nothing, which gives an empty stream rather than a call with a zero-length
  // buffer.
  if (!bytes.empty()) m.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  // Reset to the start, since writing left the position at the end.
  m.SetPosition(0);
  return project.LoadFromStream(m, kPageTemplateProjectFormatType, 0);
}

// The 32-byte header of a chunked stream as the layout gives it.
Bytes Header(std::int32_t formatType, std::int32_t chunkCount, std::int32_t version, std::int32_t size) {
  // Words by offset: 0 a fixed magic, 4 the size, 8 a fixed word, 12 the format type, 16 the chunk
  // count, 20 the version, 24 the size again, 28 zero. The tests patch offsets 4, 16 and 24.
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
  // The length word counts the 12 bytes of the marker, ID and length as well: empty content gives
  // 12.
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
  // The size counts the 32 header bytes, so a stream with no chunks has size 32 and count 0.
  Bytes b = Header(formatType, static_cast<std::int32_t>(chunks.size()), version, static_cast<std::int32_t>(body.size()) + 32);
  test::Append(b, body);
  return b;
}

// A new empty folder below the test program's temporary folder.
std::filesystem::path FreshFolder(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  // Falls back to /tmp when TMPDIR is unset or empty.
  const std::filesystem::path folder = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("pages-" + name);
  // Removes what an earlier run left, so each test starts with an empty folder.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// The bytes an empty structure writes: three nested sub-chunks around four zero bytes.
const Bytes kEmptyStructure = test::SubChunk(test::SubChunk(test::SubChunk({0, 0, 0, 0})));

class PageTemplateProjectTest : public test::TStructureServicesTest {
 protected:
  // Declared before project_, so the test element classes are registered before the project exists
  // and stay registered until after it is destroyed.
  test::TRegisteredTestElements registered_;
  // A new project starts with one page; several tests use Page(0) without adding one.
  TOwned<TPageTemplateProject> project_{New<TPageTemplateProject>()};
  TPageTemplateProject& project = *project_;
};

TEST_F(PageTemplateProjectTest, EmptyProjectAndOnePageChunkMatchTheLayout) {
  project.Pages().Clear();
  // An empty project writes two chunks: 273 with an empty nested stream for the pages, then 257
  // with the empty structure.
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
  // Height comes before width, then the caption, the page ID 1 and two single bytes.
  test::PutInt(settings, 297);
  test::PutInt(settings, 210);
  test::PutString(settings, "Januar");
  test::PutInt(settings, 1);
  settings.push_back(0);  // page position
  settings.push_back(2);  // reserved byte
  Bytes pageChunk;
  test::PutString(pageChunk, "TPageTemplate");
  // The page chunk holds the class name, the settings wrapped in two sub-chunks, and a sub-chunk
  // with the element list's nested stream.
  test::Append(pageChunk, test::SubChunk(test::SubChunk(settings)));
  test::Append(pageChunk, test::SubChunk(NestedStream(1289, 3, {})));
  const Bytes pages = Chunk(273, NestedStream(1289, 3, {Chunk(272, pageChunk)}));
  const Bytes written = ProjectBytes(project);
  ASSERT_GE(written.size(), 32 + pages.size());
  // Only the pages chunk is compared; it follows the 32-byte file header directly.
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
  // Writing the loaded project again must give the same bytes, which covers every field the format
  // holds.
  EXPECT_EQ(ProjectBytes(*loaded), first);
  ASSERT_EQ(loaded->Pages().GetCount(), 2);
  EXPECT_EQ(loaded->Pages().Page(1)->GetID(), 2);
  // Element IDs are read back, not made anew.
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
  // With the class unknown, loading fails but the page itself still loads, empty. The class is
  // registered again below, because the fixture and later tests need it.
  UnRegisterClass(TTestElement::StaticClass());
  const TOwned<TPageTemplateProject> none(New<TPageTemplateProject>());
  EXPECT_FALSE(LoadBytes(*none, bytes));
  EXPECT_EQ(none->Pages().GetCount(), 1) << "the page itself loads";
  EXPECT_EQ(none->Pages().Page(0)->Elements().GetCount(), 0);
  RegisterClass(TTestElement::StaticClass());

  // A stored class name nobody registered, in the middle.
  std::string text(bytes.begin(), bytes.end());
  // The second occurrence is element "b"; a name of the same length keeps every stored length
  // valid.
  const std::size_t at = text.find("TTestElement", text.find("TTestElement") + 1);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 12, "TTestElemenX");
  const TOwned<TPageTemplateProject> partly(New<TPageTemplateProject>());
  EXPECT_FALSE(LoadBytes(*partly, Bytes(text.begin(), text.end())));
  // The reason nests the page and element, both counted from 0, and names the unknown class.
  EXPECT_EQ(partly->LoadError,
            "die Seite 0 (gezählt ab 0) kann nicht gelesen werden: das Element 1 (gezählt ab 0) kann nicht gelesen "
            "werden: unbekannte Elementklasse \"TTestElemenX\"");
  TPageElementList& loaded = partly->Pages().Page(0)->Elements();
  // The elements before and after the unreadable one are still loaded.
  ASSERT_EQ(loaded.GetCount(), 2);
  EXPECT_EQ(static_cast<TTestElement*>(loaded.Element(0))->Settings().Text, "a");
  EXPECT_EQ(static_cast<TTestElement*>(loaded.Element(1))->Settings().Text, "c");
}

TEST_F(PageTemplateProjectTest, WrongFormatTypeIsRefusedAndTheProjectUntouched) {
  project.Pages().Page(0)->Properties()->Caption = "bleibt";
  project.SetStructureBytes(SampleStructure());
  const TOwned<TPageTemplateProject> other(New<TPageTemplateProject>());
  other->Pages().Page(0)->Properties()->Caption = "fremd";
  // Saved with format type 1290, which the load does not accept.
  const Bytes foreign = ProjectBytes(*other, 1290);
  const Bytes before = ProjectBytes(project);
  EXPECT_FALSE(LoadBytes(project, foreign));
  // The refused load leaves the project's bytes unchanged.
  EXPECT_EQ(ProjectBytes(project), before);
  // Any format version of the right type is read.
  EXPECT_TRUE(LoadBytes(project, ProjectBytes(*other)));
  EXPECT_EQ(project.Pages().Page(0)->Properties()->Caption, "fremd");
  // The other project had no structure, so the loaded one's structure is the empty one.
  EXPECT_EQ(project.StructureBytes(), kEmptyStructure);
}

// Bytes with the 32-bit Value written at At.
Bytes WithWord(Bytes bytes, std::size_t at, std::int32_t value) {
  // Overwrites the four bytes at at with the value's in-memory bytes; bytes is taken by value, so
  // the caller's copy stays whole.
  std::memcpy(bytes.data() + at, &value, 4);
  return bytes;
}

// Where the nested streams' headers lie ("KWTZ" after the file's own), found in the bytes.
std::vector<std::size_t> NestedHeaders(const Bytes& bytes) {
  std::vector<std::size_t> at;
  // The search starts at 4 to skip the file's own header at 0.
  for (std::size_t i = 4; i + 4 <= bytes.size(); ++i)
    if (std::memcmp(bytes.data() + i, "KWTZ", 4) == 0) at.push_back(i);
  return at;
}

// A document that is not whole is no smaller project: the load fails with the reason, and a header
// that disagrees with the file leaves the project as it was.
TEST_F(PageTemplateProjectTest, DocumentsThatAreNotWholeAreRefused) {
  test::AddTestElement(project.Pages().Page(0)->Elements(), "Titel");
  test::AddTestElement(project.Pages().Page(0)->Elements(), "Bild");
  auto* second = New<TPageTemplate>();
  project.Pages().Add(second);
  test::AddTestElement(second->Elements(), "Monat");
  project.SetStructureBytes(SampleStructure());
  const Bytes whole = ProjectBytes(project);
  const auto size = static_cast<std::int32_t>(whole.size());
  // The pages' stream, then the first and the second page's element lists.
  const std::vector<std::size_t> nested = NestedHeaders(whole);
  // The pages' stream, then the element lists of page 1 and page 2; a marker turning up in other
  // data would break this count.
  ASSERT_EQ(nested.size(), 3u);
  // 32 bytes of file header plus the 12-byte header of the pages chunk.
  ASSERT_EQ(nested[0], 32u + 12u) << "the pages chunk comes first";
  // Both size words are raised by one and one byte is appended, so the sizes agree with the file
  // but a byte follows the last chunk.
  Bytes trailing = WithWord(WithWord(whole, 4, size + 1), 24, size + 1);
  trailing.push_back(0);
  const char* const kFormat = "Falsches Dateiformat!";
  const char* const kChunk = "Falscher Chunkheader!";  // a chunk where the bytes end
  struct TCase {
    const char* what;
    Bytes bytes;
    bool untouched;  // found from the header and the chunk headers alone
    const char* reason;
  };
  // Offset 16 is a header's chunk count and 24 its size, so nested[i] + 16 miscounts one nested
  // list. A count too high runs into the end of the bytes, which gives the chunk-header reason.
  // The case with 0x7FFF makes a nested stream claim bytes past its chunk.
  const TCase cases[] = {
      {"no chunk counted", WithWord(whole, 16, 0), true, kFormat},
      {"a negative count", WithWord(whole, 16, -2147483645), true, kFormat},
      {"a count above the chunks", WithWord(whole, 16, 3), true, kChunk},
      {"a count below the chunks", WithWord(whole, 16, 1), true, kFormat},
      {"a size above the file", WithWord(whole, 24, size + 1), true, kFormat},
      {"a size below the file", WithWord(whole, 24, size - 1), true, kFormat},
      {"a byte after the chunks", trailing, true, kFormat},
      {"a page list counting fewer pages than it holds", WithWord(whole, nested[0] + 16, 1), false, kFormat},
      {"a page list counting more pages than it holds", WithWord(whole, nested[0] + 16, 3), false, kChunk},
      {"a page list reaching into the next chunk", WithWord(whole, nested[0] + 24, 0x7FFF), false, kFormat},
      {"an element list counting fewer elements than it holds", WithWord(whole, nested[1] + 16, 1), false, kFormat},
      {"an element list counting no element", WithWord(whole, nested[1] + 16, 0), false, kFormat},
      {"an element list cut short", WithWord(whole, nested[2] + 24, 40), false, kChunk},
  };
  // Loading the whole file first makes before the canonical bytes that untouched targets are
  // compared with.
  ASSERT_TRUE(LoadBytes(project, whole));
  const Bytes before = ProjectBytes(project);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TOwned<TPageTemplateProject> target(New<TPageTemplateProject>());
    // Each target holds the whole project first, so a refused load that leaves it alone still
    // writes before.
    ASSERT_TRUE(LoadBytes(*target, whole));
    EXPECT_FALSE(LoadBytes(*target, c.bytes));
    EXPECT_EQ(target->LoadError, c.reason);
    if (c.untouched) {
      EXPECT_EQ(ProjectBytes(*target), before);
    }
  }
  // Every prefix of the file, the empty one included, must be refused.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    const TOwned<TPageTemplateProject> target(New<TPageTemplateProject>());
    EXPECT_FALSE(LoadBytes(*target, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length))))
        << "cut at " << length;
  }
  EXPECT_TRUE(LoadBytes(project, whole));
  // A successful load clears the reason left by the refused ones.
  EXPECT_EQ(project.LoadError, "");
}

TEST_F(PageTemplateProjectTest, FilesSaveThroughATemporaryFileAndLoadWithTheirFolder) {
  const std::filesystem::path folder = FreshFolder("save");
  const std::string name = (folder / "kalender.pwt").string();
  auto* element = test::AddTestElement(project.Pages().Page(0)->Elements(), "a");
  ASSERT_TRUE(project.SaveToFile(name, kPageTemplateProjectFormatType, 1));
  // Saving does not set the project's file name; only loading does.
  EXPECT_EQ(project.FileName(), "") << "saving keeps the file name";
  const std::string saved = test::ReadFileText(name);

  // Makes this element's save fail, so the whole save fails partway.
  element->FailSave = true;
  EXPECT_FALSE(project.SaveToFile(name, kPageTemplateProjectFormatType, 1));
  EXPECT_EQ(test::ReadFileText(name), saved) << "a failed save keeps the old file";
  // Only the saved file remains in the folder; no temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "and leaves no temporary file";

  const TOwned<TPageTemplateProject> loaded(New<TPageTemplateProject>());
  ASSERT_TRUE(loaded->LoadFromFile(name, kPageTemplateProjectFormatType, 0));
  EXPECT_EQ(loaded->FileName(), name);
  // The folder is the file's folder with a trailing slash.
  EXPECT_EQ(loaded->GetFolder(), folder.string() + "/");
  EXPECT_FALSE(loaded->LoadFromFile((folder / "fehlt.pwt").string(), kPageTemplateProjectFormatType, 0));
  // A failed load keeps the file name from the last good one.
  EXPECT_EQ(loaded->FileName(), name);
}

TEST_F(PageTemplateProjectTest, StoredDuplicateIDsSurviveLoadingUntilTheNextAttach) {
  TPageElementList& elements = project.Pages().Page(0)->Elements();
  auto* a = test::AddTestElement(elements, "a");
  auto* b = test::AddTestElement(elements, "b");
  EXPECT_NE(a->ID(), b->ID());
  // Turning the check off lets b take a's ID.
  project.UniqueElementIDs = false;
  b->SetItemGUID(a->ID());
  const std::string name = (FreshFolder("dup") / "dup.pwt").string();
  ASSERT_TRUE(project.SaveToFile(name, kPageTemplateProjectFormatType, 0));

  const TOwned<TPageTemplateProject> loaded(New<TPageTemplateProject>());
  ASSERT_TRUE(loaded->LoadFromFile(name, kPageTemplateProjectFormatType, 0));
  TPageElementList& got = loaded->Pages().Page(0)->Elements();
  EXPECT_EQ(got.Element(0)->ID(), got.Element(1)->ID());
  // Loading keeps the duplicate IDs but turns the check back on.
  EXPECT_TRUE(loaded->UniqueElementIDs);
  const TGUID first = got.Element(0)->ID();
  // Adding an element makes the IDs unique again: the first keeps its ID, and the others get new
  // ones.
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
      // Counts only notifications that name an added item.
      if (static_cast<TTreeChangeNotifierInfo*>(param)->Item) ++*count;
    }
  } counter{&added};
  project.GetOnItemAdded()->AddListener(0, TChangeNotifyEvent::Of<&Counter::Added>(&counter));
  test::AddTestElement(project.Pages().Page(0)->Elements(), "x");
  project.Pages().Add(New<TPageTemplate>());
  // One for the element and one for the page: changes inside pages reach the project's event.
  EXPECT_EQ(added, 2);
  // Removed while counter is still in scope, because the listener holds a pointer to it.
  project.GetOnItemAdded()->RemoveListener(TChangeNotifyEvent::Of<&Counter::Added>(&counter));

  project.Pages().Page(0)->Properties()->Caption = "Januar";
  TStringList texts;
  project.ExportTexts(texts);
  // Each page's name is exported before its elements' texts; a page without a caption still writes
  // an empty name.
  ASSERT_EQ(texts.GetCount(), 3);
  EXPECT_EQ(texts.Get(0), "Page0Name=Januar");
  EXPECT_EQ(texts.Get(1), "Text=x");
  EXPECT_EQ(texts.Get(2), "Page1Name=");
}


// A settings object of the tests: a number and a text, written straight into the data sub-chunk.
class TTestProjectSettings : public TProperties {
  OST_CLASS(TTestProjectSettings, TProperties)

 public:
  std::int32_t Number = 0;
  std::string Author;

  // Writes the fields straight into the stream with no framing of its own; loading reads them back
  // in the same order.
  bool SaveToZirpStream(TZirpStream& stream) override {
    stream.WriteInteger(Number);
    stream.WriteString(Author);
    return true;
  }
  bool LoadFromZirpStream(TZirpStream& stream) override {
    Number = stream.ReadInteger();
    Author = stream.ReadString();
    return true;
  }
};

// Chunk 256 as the layout gives it: a nested stream with one chunk 257 per settings object, each
// holding the class name and a sub-chunk of the object's data.
Bytes SettingsChunk(const std::vector<std::pair<std::string, Bytes>>& objects) {
  std::vector<Bytes> chunks;
  for (const auto& [className, data] : objects) {
    Bytes content;
    test::PutString(content, className);
    test::Append(content, test::SubChunk(data));
    chunks.push_back(Chunk(257, content));
  }
  return Chunk(256, NestedStream(1289, 3, chunks));
}

Bytes SettingsData(std::int32_t number, const std::string& author) {
  Bytes b;
  test::PutInt(b, number);
  test::PutString(b, author);
  return b;
}

TTestProjectSettings* AddTestSettings(TPageTemplateProject& project) {
  // AddClass returns the base type; the cast relies on it having created the class asked for,
  // which callers check for null.
  return static_cast<TTestProjectSettings*>(
      project.Properties().AddClass(TTestProjectSettings::StaticClass(), TTestProjectSettings::StaticClass(), true, ""));
}

TEST_F(PageTemplateProjectTest, SettingsChunkMatchesTheLayoutAndRoundTrips) {
  project.Pages().Clear();
  TTestProjectSettings* settings = AddTestSettings(project);
  ASSERT_NE(settings, nullptr);
  settings->Number = 42;
  settings->Author = "Anna";
  // The settings chunk 256 sits between the pages chunk and the structure chunk, making a count of
  // 3.
  const std::vector<Bytes> topChunks = {Chunk(273, NestedStream(1289, 3, {})),
                                        SettingsChunk({{"TTestProjectSettings", SettingsData(42, "Anna")}}),
                                        Chunk(257, kEmptyStructure)};
  std::int32_t size = 32;
  for (const Bytes& c : topChunks) size += static_cast<std::int32_t>(c.size());
  Bytes expected = Header(1289, 3, 3, size);
  for (const Bytes& c : topChunks) test::Append(expected, c);
  const Bytes written = ProjectBytes(project);
  EXPECT_EQ(written, expected);

  const TOwned<TPageTemplateProject> loaded(New<TPageTemplateProject>());
  // Loading fills settings objects that already exist, so the object is added before the load.
  TTestProjectSettings* got = AddTestSettings(*loaded);
  ASSERT_TRUE(LoadBytes(*loaded, written));
  EXPECT_EQ(got->Number, 42);
  EXPECT_EQ(got->Author, "Anna");
  EXPECT_EQ(ProjectBytes(*loaded), written);

  // A project without settings writes no chunk 256 (the empty-project layout has none).
  const TOwned<TPageTemplateProject> bare(New<TPageTemplateProject>());
  ASSERT_TRUE(LoadBytes(*bare, written));
  // A project without settings objects creates none from the file.
  EXPECT_EQ(bare->Properties().GetCount(), 0);
  // The file it writes lacks exactly the settings chunk.
  EXPECT_EQ(ProjectBytes(*bare).size(), written.size() - topChunks[1].size());
}

TEST_F(PageTemplateProjectTest, UnknownSettingsClassIsSkippedAndTheSettingsListIsNotCleared) {
  TTestProjectSettings* settings = AddTestSettings(project);
  settings->Number = 7;
  settings->Author = "vorher";
  const std::vector<Bytes> topChunks = {
      SettingsChunk({{"TUnbekannteEinstellungen", SettingsData(1, "fremd")}, {"TTestProjectSettings", SettingsData(9, "neu")}}),
      Chunk(273, NestedStream(1289, 3, {}))};
  // Settings first, then an empty pages chunk and no structure chunk, for a count of 2.
  Bytes file = Header(1289, 2, 3, 32 + static_cast<std::int32_t>(topChunks[0].size() + topChunks[1].size()));
  for (const Bytes& c : topChunks) test::Append(file, c);
  ASSERT_TRUE(LoadBytes(project, file));
  // The unknown class is skipped without being added, and the existing object is kept, not
  // cleared.
  EXPECT_EQ(project.Properties().GetCount(), 1);
  EXPECT_EQ(settings->Number, 9);
  EXPECT_EQ(settings->Author, "neu");
  // The file's empty pages chunk leaves the project with no pages.
  EXPECT_EQ(project.Pages().GetCount(), 0);

  // A file without settings leaves the objects as they were.
  const TOwned<TPageTemplateProject> other(New<TPageTemplateProject>());
  // A new project's file has no settings chunk, so the object keeps 9 while the pages are replaced
  // by the file's one page.
  ASSERT_TRUE(LoadBytes(project, ProjectBytes(*other)));
  EXPECT_EQ(project.Properties().GetCount(), 1);
  EXPECT_EQ(settings->Number, 9);
  EXPECT_EQ(project.Pages().GetCount(), 1);
}

// A page element of the tests that refers to files.
class TFileTestElement : public Implements<TPageElement, IUsedFiles> {
  OST_CLASS(TFileTestElement, TPageElement)

 public:
  std::vector<std::string> Files;
  // Returns a new list of Files in order.
  Ref<IStringList> GetUsedFiles() override {
    Ref<IStringList> list = Make<TInterfacedStringList>();
    for (const std::string& f : Files) list->Add(f);
    return list;
  }
  // Replaces every entry equal to oldName, not just the first.
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override {
    for (std::string& f : Files)
      if (f == oldName) f = newName;
  }
};

TFileTestElement* AddFileElement(TPageElementList& list, std::vector<std::string> files) {
  auto* element = New<TFileTestElement>();
  element->Files = std::move(files);
  list.Add(element);
  return element;
}

std::vector<std::string> Strings(const Ref<IStringList>& list) {
  std::vector<std::string> out;
  // A null list gives an empty vector.
  for (int i = 0; list && i < list->GetCount(); ++i) out.push_back(list->Get(i));
  return out;
}

TEST_F(PageTemplateProjectTest, UsedFilesAreCollectedInPageAndElementOrderAndRenamed) {
  TPageTemplate* first = project.Pages().Page(0);
  AddFileElement(first->Elements(), {"/bilder/a.png", "/bilder/b.png"});
  test::AddTestElement(first->Elements(), "ohne Dateien");
  AddFileElement(first->Elements(), {"/bilder/c.png"});
  auto* second = New<TPageTemplate>();
  project.Pages().Add(second);
  AddFileElement(second->Elements(), {"/bilder/a.png"});

  EXPECT_EQ(Strings(first->GetUsedFiles()), (std::vector<std::string>{"/bilder/a.png", "/bilder/b.png", "/bilder/c.png"}));
  const Ref<IUsedFiles> used = ObjectAs<IUsedFiles>(&project);
  ASSERT_TRUE(used);
  // Pages in order and elements in order within each page; a file used twice is listed twice.
  EXPECT_EQ(Strings(used->GetUsedFiles()),
            (std::vector<std::string>{"/bilder/a.png", "/bilder/b.png", "/bilder/c.png", "/bilder/a.png"}));
  // Every call gives a new list.
  EXPECT_NE(used->GetUsedFiles().get(), used->GetUsedFiles().get());

  // The rename reaches every element on every page that uses the file.
  used->ReplaceFileName("/bilder/a.png", "/neu/a.png");
  EXPECT_EQ(Strings(used->GetUsedFiles()),
            (std::vector<std::string>{"/neu/a.png", "/bilder/b.png", "/bilder/c.png", "/neu/a.png"}));
  EXPECT_TRUE(Strings(project.Pages().Page(1)->GetUsedFiles()) == std::vector<std::string>{"/neu/a.png"});
}

TEST_F(PageTemplateProjectTest, CursorFolderFileNameAndStructureAnswerThroughTheirInterfaces) {
  project.Pages().Add(New<TPageTemplate>());
  const Ref<IPageCursor> cursor = ObjectAs<IPageCursor>(&project);
  ASSERT_TRUE(cursor);
  // The page just added makes two; the index starts at 0.
  EXPECT_EQ(cursor->GetPageCount(), 2);
  EXPECT_EQ(cursor->GetPageIndex(), 0);
  cursor->SetPageIndex(1);
  EXPECT_EQ(project.GetCurrentPageIndex(), 1);
  EXPECT_EQ(cursor->GetPageIndex(), 1);

  const Ref<IProjectFolder> folder = ObjectAs<IProjectFolder>(&project);
  ASSERT_TRUE(folder);
  // A folder gets a trailing slash unless it is empty or already has one.
  const std::pair<std::string, std::string> folders[] = {{"", ""}, {"/daten", "/daten/"}, {"/daten/", "/daten/"}};
  for (const auto& [set, got] : folders) {
    folder->SetProjectFolder(set);
    EXPECT_EQ(folder->GetProjectFolder(), got) << set;
  }

  const Ref<IDocumentFileName> document = ObjectAs<IDocumentFileName>(&project);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->GetFileName(), "");
  project.SetFileName("/daten/kalender.pwt");
  EXPECT_EQ(document->GetFileName(), "/daten/kalender.pwt");

  const Ref<IPageStructureOwner> owner = ObjectAs<IPageStructureOwner>(&project);
  ASSERT_TRUE(owner);
  // The structure owner hands out the project's own structure object.
  EXPECT_EQ(owner->GetPageStructure()->GetSelf(), &project.Structure());
}

}  // namespace
}  // namespace ost

namespace ost {
namespace {

class PwtToolTest : public PageTemplateProjectTest {
 protected:
  test::TToolRun Dump(const std::filesystem::path& folder, const std::string& file) {
    // OST_PWTTOOL is the tool's path; it runs with the dump verb on a file in folder.
    return test::RunTool(folder, std::string(OST_PWTTOOL) + " dump " + file);
  }
};

TEST_F(PwtToolTest, DumpsPagesElementsAndStructure) {
  const std::filesystem::path folder = FreshFolder("dump");
  TPageTemplate* first = project.Pages().Page(0);
  first->Properties()->Caption = "Januar";
  first->SetSize(210, 297);
  auto* a = New<TPrintPageElementUserText>();
  first->Elements().Add(a);
  a->SetBounds({0.1, 0.25, 0.9, 0.5});
  auto* second = New<TPageTemplate>();
  project.Pages().Add(second);
  auto* b = New<TPrintPageElementUserText>();
  second->Elements().Add(b);
  project.SetStructureBytes(SampleStructure());
  ASSERT_TRUE(project.SaveToFile((folder / "k.pwt").string(), kPageTemplateProjectFormatType, 1));
  const test::TToolRun run = Dump(folder, "k.pwt");
  EXPECT_EQ(run.Status, 0) << run.Err;
  // One line per page with ID, caption, size and class, one indented line per element with bounds
  // and ID, then the structure tree indented by depth. The second page has no size, and its
  // element has bounds it was never given: 0 0 0.1 0.1.
  EXPECT_EQ(run.Out, "page 1 \"Januar\" 210x297 TPageTemplate\n"
                     "  element TPrintPageElementUserText 0.1 0.25 0.9 0.5 " + a->ID().ToString() + "\n"
                     "page 2 \"\" 0x0 TPageTemplate\n"
                     "  element TPrintPageElementUserText 0 0 0.1 0.1 " + b->ID().ToString() + "\n"
                     "structure\n"
                     "  TPageTemplateStructureElementJumpMark\n"
                     "  TPageTemplateStructureElementLoop\n"
                     "    TPageTemplateStructureElementPage\n"
                     "    TPageTemplateStructureElementJump\n"
                     "  TPageTemplateStructureElementPage\n");
  EXPECT_EQ(run.Err, "");

  // An element of a class the tool does not know is a part it cannot read: refused, as the other
  // verbs and the program refuse it, with the element named.
  test::AddTestElement(second->Elements(), "Monat");
  ASSERT_TRUE(project.SaveToFile((folder / "k.pwt").string(), kPageTemplateProjectFormatType, 1));
  const test::TToolRun unknown = Dump(folder, "k.pwt");
  EXPECT_EQ(unknown.Status, 1);
  EXPECT_EQ(unknown.Out, "");
  EXPECT_EQ(unknown.Err,
            "pwttool: k.pwt: not a readable calendar project: die Seite 1 (gezählt ab 0) kann nicht gelesen werden: "
            "das Element 1 (gezählt ab 0) kann nicht gelesen werden: unbekannte Elementklasse \"TTestElement\"\n");
}

TEST_F(PwtToolTest, UnreadableProjectsGiveOneLineAndStatusOne) {
  const std::filesystem::path folder = FreshFolder("bad");
  ASSERT_TRUE(project.SaveToFile((folder / "typ.pwt").string(), 1290, 1));
  ASSERT_TRUE(project.SaveToFile((folder / "ok.pwt").string(), kPageTemplateProjectFormatType, 1));
  const std::string whole = test::ReadFileText(folder / "ok.pwt");
  std::ofstream(folder / "kurz.pwt", std::ios::binary) << whole.substr(0, whole.size() - 9);
  std::ofstream(folder / "text.pwt") << "kein Projekt";
  // A missing file, the wrong format type, a file cut by 9 bytes and plain text must each give
  // status 1 and a single error line starting with the tool's name and the file.
  for (const char* file : {"fehlt.pwt", "typ.pwt", "kurz.pwt", "text.pwt"}) {
    const test::TToolRun run = Dump(folder, file);
    EXPECT_EQ(run.Status, 1) << file;
    EXPECT_EQ(run.Out, "") << file;
    EXPECT_EQ(run.Err.rfind(std::string("pwttool: ") + file + ": ", 0), 0u) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  }
  // An empty file name is refused as well.
  EXPECT_EQ(Dump(folder, "").Status, 1);
}

}  // namespace
}  // namespace ost
