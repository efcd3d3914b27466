/*
 * Tests how structure trees of page templates save to and load from Zirp streams, and how their
 * nodes and plug-ins behave when a presentation runs. The fixture's helpers capture the bytes that
 * a structure or a single node writes. SampleStructure builds one tree with every node kind, which
 * several tests save, reload, clone or walk. Describe turns a loaded tree into text, so a test can
 * compare class names, captions, IDs and modes in one string. Loading is also checked against
 * unknown classes, old data without a mode, every truncation and impossible counts.
 */
#include "pages/PageTemplateStructure.h"

#include <gtest/gtest.h>

#include <string>

#include "pages/PageTemplateProject.h"
#include "pages/PagesTestTools.h"
#include "pages/StructureTestTools.h"

namespace ost {
namespace {

using test::Append;
using test::Bytes;
using test::PutInt;
using test::PutString;
using test::SubChunk;

// The node classes in the class registry and the jump plug-ins among the object plug-ins, as the
// program's start-up leaves them.
class StructureTest : public test::TStructureServicesTest {
 protected:
  template <class T>
  static Ref<T> NewNode() {
    return test::NewStructureNode<T>();
  }
  // Returns whatever the stream received; a failed save is reported through EXPECT_TRUE, but the
  // partial bytes still come back for comparison.
  static Bytes Save(TPageTemplateStructure& structure) {
    return test::WrittenBytes([&](IZirpStream& z) { EXPECT_TRUE(structure.SaveToZirpStream(z)); });
  }
  // Writes only the node's own data, wrapped in one sub-chunk, without the class name that the
  // tree stores in front of it (see NodeSettingsHaveTheirStoredBytes).
  static Bytes SaveNode(TPageTemplateStructureElement& node) {
    return test::WrittenBytes([&](IZirpStream& z) { EXPECT_TRUE(node.SaveToZirpStream(z)); });
  }
};

TEST_F(StructureTest, PageNodeInATreeHasItsStoredBytes) {
  TOwned<TPageTemplateStructure> structure = MakeOwned<TPageTemplateStructure>();
  Ref<TPageTemplateStructureElementPage> page = NewNode<TPageTemplateStructureElementPage>();
  page->SetPageTemplateID(7);
  structure->GetItems()->Add(page);
  // Each length counts its own four bytes. The item is 4 + 4 + 36 + 4 + 4 = 52, the root list adds
  // the count, item header and trailing HasChildren byte to reach 61, and each outer wrapper adds
  // 4 more (65, 69). HasChildren sits after the item sub-chunk, not inside it.
  const Bytes expected = {
      0x45, 0x00, 0x00, 0x00,  // structure sub-chunk, 69 bytes
      0x41, 0x00, 0x00, 0x00,  // tree sub-chunk, 65 bytes
      0x3D, 0x00, 0x00, 0x00,  // root list sub-chunk, 61 bytes
      0x01, 0x00, 0x00, 0x00,  // count 1
      0x34, 0x00, 0x00, 0x00,  // item sub-chunk, 52 bytes
      0x24, 0x00, 0x00, 0x00,  // class name: 33 characters and the UTF-8 mark
      0xEF, 0xBB, 0xBF, 'T', 'P', 'a', 'g', 'e', 'T', 'e', 'm', 'p', 'l', 'a', 't', 'e', 'S', 't', 'r', 'u',
      'c', 't', 'u', 'r', 'e', 'E', 'l', 'e', 'm', 'e', 'n', 't', 'P', 'a', 'g', 'e',
      0x08, 0x00, 0x00, 0x00,  // node data sub-chunk, 8 bytes
      0x07, 0x00, 0x00, 0x00,  // PageTemplateID 7
      0x00,                    // HasChildren 0
  };
  EXPECT_EQ(Save(*structure), expected);
}

// Checks the data layout of each node kind separately: loop, jump, jump mark and event with no
// condition.
TEST_F(StructureTest, NodeSettingsHaveTheirStoredBytes) {
  Ref<TPageTemplateStructureElementLoop> loop = NewNode<TPageTemplateStructureElementLoop>();
  loop->Settings().Event = MakeOwned<TStructureEventOnListEnd>();
  loop->Settings().Mode = 2;
  Bytes loopData;
  {
    Bytes event;
    PutString(event, "TStructureEventOnListEnd");  // the condition's class
    Append(event, SubChunk(SubChunk({})));        // its data: one sub-chunk with its (empty) settings
    // The loop wraps its whole condition (class name plus data) in one more sub-chunk and then
    // appends the Mode byte after it.
    Append(loopData, SubChunk(event));
    loopData.push_back(2);  // Mode
  }

  Ref<TPageTemplateStructureElementJump> jump = NewNode<TPageTemplateStructureElementJump>();
  auto toMark = MakeOwned<TStructureJumpToJumpMark>();
  toMark->Settings().MarkName = "Ende";
  jump->Settings().Jump = std::move(toMark);
  Bytes jumpData;
  {
    PutString(jumpData, "TStructureJumpToJumpMark");
    Bytes settings;
    PutString(settings, "Ende");  // MarkName of the jump's settings
    // Unlike the loop's condition, the jump's class name and double-wrapped settings go straight
    // into the node data, with no extra sub-chunk around them.
    Append(jumpData, SubChunk(SubChunk(settings)));
  }

  Ref<TPageTemplateStructureElementJumpMark> mark = NewNode<TPageTemplateStructureElementJumpMark>();
  mark->Settings().MarkName = "Ende";
  Bytes markData;
  // A jump mark's data is its name string alone.
  PutString(markData, "Ende");

  Ref<TPageTemplateStructureElementEvent> event = NewNode<TPageTemplateStructureElementEvent>();
  Bytes eventData;
  PutString(eventData, "");  // no condition: an empty class name and nothing after it

  EXPECT_EQ(SaveNode(*loop), SubChunk(loopData)) << "loop";
  EXPECT_EQ(SaveNode(*jump), SubChunk(jumpData)) << "jump";
  EXPECT_EQ(SaveNode(*mark), SubChunk(markData)) << "jump mark";
  EXPECT_EQ(SaveNode(*event), SubChunk(eventData)) << "event without condition";
}

// Page, event with a condition and a child page, jump to a mark, the mark, a loop without a
// condition holding a page and a jump to the list's beginning.
TOwned<TPageTemplateStructure> SampleStructure() {
  // Nodes are created by class name, as a load would create them. The slide-show class names are
  // then cast to the plain event, loop and jump classes and dereferenced without a check, so those
  // names must yield objects derived from them.
  TOwned<TPageTemplateStructure> structure = MakeOwned<TPageTemplateStructure>();
  const Ref<ITreeItemList> root = structure->GetItems();
  auto node = [](const char* className) { return CreateStructureElement(className); };

  Ref<ITreeItem> page = node("TPageTemplateStructureElementPage");
  // The page's template ID is set through the page interface, not through the class.
  QueryAs<IStructureElementPage>(page.get())->SetPageTemplateID(11);
  root->Add(page);

  Ref<ITreeItem> event = node("TPageTemplateSlideShowStructureElementEvent");
  dynamic_cast<TPageTemplateStructureElementEvent*>(event->GetSelf())->Settings().Event =
      MakeOwned<TStructureEventOnListEnd>();
  root->Add(event);
  Ref<ITreeItem> inner = node("TPageTemplateStructureElementPage");
  // A negative ID checks that the ID survives the round trip as a signed value.
  QueryAs<IStructureElementPage>(inner.get())->SetPageTemplateID(-3);
  event->GetChildren()->Add(inner);

  Ref<ITreeItem> jump = node("TPageTemplateStructureElementJump");
  auto toMark = MakeOwned<TStructureJumpToJumpMark>();
  // The jump names the same mark that the next node defines, so the saved tree holds a matching
  // pair.
  toMark->Settings().MarkName = "Anfang";
  dynamic_cast<TPageTemplateStructureElementJump*>(jump->GetSelf())->Settings().Jump = std::move(toMark);
  root->Add(jump);

  Ref<ITreeItem> mark = node("TPageTemplateStructureElementJumpMark");
  dynamic_cast<TPageTemplateStructureElementJumpMark*>(mark->GetSelf())->Settings().MarkName = "Anfang";
  root->Add(mark);

  Ref<ITreeItem> loop = node("TSlideShowPageTemplateStructureElementLoop");
  // Mode 1 in this sample shows up as "mode 1" in the round-trip description.
  dynamic_cast<TPageTemplateStructureElementLoop*>(loop->GetSelf())->Settings().Mode = 1;
  root->Add(loop);
  // This page gets no ID, so it reads back as id 0.
  loop->GetChildren()->Add(node("TPageTemplateStructureElementPage"));
  Ref<ITreeItem> back = node("TSlideShowPageTemplateStructureElementJump");
  dynamic_cast<TPageTemplateStructureElementJump*>(back->GetSelf())->Settings().Jump =
      MakeOwned<TStructureJumpToListBegin>();
  loop->GetChildren()->Add(back);
  return structure;
}

// Class name and caption of each node, depth first with the depth.
std::string Describe(const Ref<ITreeItemList>& list, int depth = 0) {
  // Indents two spaces per depth and adds the ID for pages and the mode for loops. It recurses
  // only when GetChildList returns a list, so items without a child list end their branch. Every
  // item must be a TPageTemplateStructureElement, because the cast result is used unchecked.
  std::string text;
  for (int i = 0; i < list->GetCount(); ++i) {
    auto* node = dynamic_cast<TPageTemplateStructureElement*>(list->GetItem(i)->GetSelf());
    std::string caption;
    node->GetInstanceCaption(caption);
    text += std::string(static_cast<std::size_t>(depth) * 2, ' ') + node->ClassName() + " [" + caption + "]";
    if (auto* page = dynamic_cast<TPageTemplateStructureElementPage*>(node))
      text += " id " + std::to_string(page->GetPageTemplateID());
    if (auto* loop = dynamic_cast<TPageTemplateStructureElementLoop*>(node))
      text += " mode " + std::to_string(loop->Settings().Mode);
    text += "\n";
    if (Ref<ITreeItemList> children = list->GetItem(i)->GetChildList()) text += Describe(children, depth + 1);
  }
  return text;
}

// A loaded structure must save to exactly the bytes it came from. The description shows that the
// slide-show class names are kept as written, and that captions are rebuilt from the settings.
TEST_F(StructureTest, StructureRoundTripsByteIdentical) {
  TOwned<TPageTemplateStructure> structure = SampleStructure();
  const Bytes saved = Save(*structure);
  TOwned<TPageTemplateStructure> loaded = MakeOwned<TPageTemplateStructure>();
  test::ReadBytes(saved, [&](IZirpStream& z) { EXPECT_TRUE(loaded->LoadFromZirpStream(z)); });
  EXPECT_EQ(Save(*loaded), saved);
  EXPECT_EQ(Describe(loaded->GetItems()),
            "TPageTemplateStructureElementPage [Seite] id 11\n"
            "TPageTemplateSlideShowStructureElementEvent [Ereignis: Listenende]\n"
            "  TPageTemplateStructureElementPage [Seite] id -3\n"
            "TPageTemplateStructureElementJump [Sprung \"Sprungmarke: Anfang\"]\n"
            "TPageTemplateStructureElementJumpMark [Sprungmarke \"Anfang\"]\n"
            "TSlideShowPageTemplateStructureElementLoop [Wiederhole] mode 1\n"
            "  TPageTemplateStructureElementPage [Seite] id 0\n"
            "  TSlideShowPageTemplateStructureElementJump [Sprung \"Listenanfang\"]\n");

  // A clone must write the same bytes but must not belong to any owner.
  TOwned<TPageTemplateStructure> copy = CloneStructure(*structure);
  ASSERT_TRUE(copy);
  EXPECT_EQ(Save(*copy), saved) << "a clone holds the same nodes";
  EXPECT_EQ(copy->GetOwner(), nullptr);
}

// One load mixes four cases: a known node whose condition class is unknown, a node of an unknown
// class that has children, a registered class that is no tree node, and a plain page. Only the
// first and last survive.
TEST_F(StructureTest, UnknownPluginsAndNodesAreSkippedAndTheRestReads) {
  // An event node whose condition class nobody registered, then a page node.
  Bytes eventNode;
  PutString(eventNode, "TPageTemplateStructureElementEvent");
  {
    Bytes data;
    PutString(data, "TStructureEventFromElsewhere");
    // The condition's payload is never parsed, so its length alone lets the reader step over it.
    Append(data, SubChunk(SubChunk({1, 2, 3, 4, 5})));  // its data, which no one understands
    Append(eventNode, SubChunk(data));
  }
  // A node of an unknown class with a child, then a class that is registered but no node.
  Bytes unknownNode;
  PutString(unknownNode, "TStructureElementFromElsewhere");
  // Unknown node data with arbitrary contents; only its sub-chunk length matters for skipping.
  Append(unknownNode, SubChunk({0xAA, 0xBB, 0xCC}));
  Bytes notANode;
  PutString(notANode, "TStructureEventOnListEnd");
  Append(notANode, SubChunk(SubChunk({})));
  Bytes pageNode;
  PutString(pageNode, "TPageTemplateStructureElementPage");
  Bytes pageData;
  PutInt(pageData, 42);
  Append(pageNode, SubChunk(pageData));

  Bytes childList;
  PutInt(childList, 1);
  Append(childList, SubChunk(pageNode));
  // HasChildren 0 for the page inside the child list.
  childList.push_back(0);

  Bytes list;
  PutInt(list, 4);
  Append(list, SubChunk(eventNode));
  list.push_back(0);
  Append(list, SubChunk(unknownNode));
  // HasChildren 1 means a child-list sub-chunk follows. That list belongs to the unknown node and
  // is skipped with it, so page 42 inside it never appears.
  list.push_back(1);
  Append(list, SubChunk(childList));  // the unknown node's children
  Append(list, SubChunk(notANode));
  list.push_back(0);
  Append(list, SubChunk(pageNode));
  list.push_back(0);
  // Three wraps, the same as in the byte table above: structure, tree and root list.
  const Bytes stored = SubChunk(SubChunk(SubChunk(list)));

  // The rest reads on, but the structure lost nodes and a condition: the load says so, naming the
  // first node that did not read whole (in reading order).
  TOwned<TPageTemplateStructure> structure = MakeOwned<TPageTemplateStructure>();
  const std::int64_t end =
      test::ReadBytes(stored, [&](IZirpStream& z) { EXPECT_FALSE(structure->LoadFromZirpStream(z)); });
  // The reader must end exactly at the end of the data, so every skipped part was consumed by its
  // stated length.
  EXPECT_EQ(end, static_cast<std::int64_t>(stored.size()));
  // The event stays, without its condition (plain "Ereignis" caption); the unknown node, its child
  // and the non-node class are gone.
  EXPECT_EQ(Describe(structure->GetItems()),
            "TPageTemplateStructureElementEvent [Ereignis]\n"
            "TPageTemplateStructureElementPage [Seite] id 42\n");
  EXPECT_EQ(structure->LoadProblem,
            "das Strukturelement 0 (gezählt ab 0) kann nicht gelesen werden: die Daten des Strukturelements der "
            "Klasse \"TPageTemplateStructureElementEvent\" können nicht gelesen werden");

  // Without the event node the unknown node is the first, counted after the nodes before it.
  Bytes rest;
  // Count 3: page, unknown node with children, page. The problem then names index 1.
  PutInt(rest, 3);
  Append(rest, SubChunk(pageNode));
  rest.push_back(0);
  Append(rest, SubChunk(unknownNode));
  rest.push_back(1);
  Append(rest, SubChunk(childList));
  Append(rest, SubChunk(pageNode));
  rest.push_back(0);
  TOwned<TPageTemplateStructure> second = MakeOwned<TPageTemplateStructure>();
  test::ReadBytes(SubChunk(SubChunk(SubChunk(rest))), [&](IZirpStream& z) { EXPECT_FALSE(second->LoadFromZirpStream(z)); });
  EXPECT_EQ(second->LoadProblem,
            "das Strukturelement 1 (gezählt ab 0) kann nicht gelesen werden: unbekannte Strukturklasse "
            "\"TStructureElementFromElsewhere\"");
  EXPECT_EQ(Describe(second->GetItems()),
            "TPageTemplateStructureElementPage [Seite] id 42\n"
            "TPageTemplateStructureElementPage [Seite] id 42\n");

  // A whole structure reads with no problem.
  TOwned<TPageTemplateStructure> whole = SampleStructure();
  const Bytes saved = Save(*whole);
  TOwned<TPageTemplateStructure> again = MakeOwned<TPageTemplateStructure>();
  test::ReadBytes(saved, [&](IZirpStream& z) { EXPECT_TRUE(again->LoadFromZirpStream(z)); });
  // A clean load leaves LoadProblem empty.
  EXPECT_EQ(again->LoadProblem, "");
}

// Loop data without the trailing mode byte must still load, with Mode 0 and no condition.
TEST_F(StructureTest, LoopWithoutModeReadsModeZero) {
  // Data written before the mode was stored: the condition's sub-chunk alone.
  Bytes event;
  PutString(event, "");
  const Bytes stored = SubChunk(SubChunk(event));
  Ref<TPageTemplateStructureElementLoop> loop = NewNode<TPageTemplateStructureElementLoop>();
  // Mode is set to 3 first, so the check shows the load resets it rather than leaving the old
  // value.
  loop->Settings().Mode = 3;
  test::ReadBytes(stored, [&](IZirpStream& z) { EXPECT_TRUE(loop->LoadFromZirpStream(z)); });
  EXPECT_EQ(loop->Settings().Mode, 0);
  EXPECT_FALSE(loop->Settings().Event);
}

TEST_F(StructureTest, EveryTruncationOfAStoredStructureLoadsWithoutHarm) {
  TOwned<TPageTemplateStructure> structure = SampleStructure();
  const Bytes saved = Save(*structure);
  // Tries every proper prefix, from empty up to one byte short. The load result is ignored; the
  // only rule checked is that reading never goes past the bytes present.
  for (std::size_t size = 0; size < saved.size(); ++size) {
    const Bytes cut(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(size));
    TOwned<TPageTemplateStructure> loaded = MakeOwned<TPageTemplateStructure>();
    const std::int64_t end = test::ReadBytes(cut, [&](IZirpStream& z) { loaded->LoadFromZirpStream(z); });
    EXPECT_LE(end, static_cast<std::int64_t>(size)) << "read past the bytes present at size " << size;
  }
}

// Counts and lengths that the data cannot hold must make the load fail and leave the root list
// empty.
TEST_F(StructureTest, HostileCountsAreBoundedByTheBytesPresent) {
  // A list that claims two billion items in a handful of bytes, and a sub-chunk longer than the data.
  Bytes list;
  PutInt(list, 0x7FFFFFFF);
  // In the second case, the first length claims far more bytes than the sixteen that follow it.
  const Bytes cases[] = {SubChunk(SubChunk(SubChunk(list))), Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0x10, 0, 0, 0, 0x08, 0, 0, 0, 0x01, 0, 0, 0}};
  for (const Bytes& stored : cases) {
    TOwned<TPageTemplateStructure> structure = MakeOwned<TPageTemplateStructure>();
    test::ReadBytes(stored, [&](IZirpStream& z) { EXPECT_FALSE(structure->LoadFromZirpStream(z)); });
    EXPECT_EQ(structure->GetItems()->GetCount(), 0);
  }
}

// The creator looks class names up case-insensitively. It returns nothing for a registered class
// that is not a tree item, for an unknown name and for an empty name.
TEST_F(StructureTest, CreatorMakesOnlyStructureNodes) {
  EXPECT_TRUE(CreateStructureElement("TPageTemplateStructureElementLoop"));
  EXPECT_TRUE(CreateStructureElement("tpagetemplatestructureelementloop")) << "class names ignore case";
  EXPECT_FALSE(CreateStructureElement("TStructureEventOnListEnd")) << "registered, but no tree item";
  EXPECT_FALSE(CreateStructureElement("TNoSuchNode"));
  EXPECT_FALSE(CreateStructureElement(""));
}

TEST_F(StructureTest, NodesFindTheirStructureThroughTheirLists) {
  TOwned<TPageTemplateStructure> structure = SampleStructure();
  // Item 4 of the sample's root is the loop, and its child 1 is the jump back to the list begin,
  // so the lookup climbs two list levels.
  const Ref<ITreeItem> loop = structure->GetItems()->GetItem(4);
  auto* deep = dynamic_cast<TPageTemplateStructureElement*>(loop->GetChildList()->GetItem(1)->GetSelf());
  EXPECT_EQ(deep->GetStructure(), structure.get());
  EXPECT_EQ(deep->GetProjectObject(), nullptr) << "a structure without owner has no project";
  // A node added to no list finds neither a structure nor a template.
  Ref<TPageTemplateStructureElementPage> alone = NewNode<TPageTemplateStructureElementPage>();
  EXPECT_EQ(alone->GetStructure(), nullptr);
  EXPECT_EQ(alone->GetPageTemplate(), nullptr) << "a node of no project has no template";
}

// Adding a page node to a project's structure makes the project reachable from the node. The page
// then resolves its template ID against that project's pages.
TEST_F(StructureTest, PageNodesNameTheTemplatesOfTheirProject) {
  const TOwned<TPageTemplateProject> project(New<TPageTemplateProject>());
  TPageTemplate* first = project->Pages().Page(0);
  first->Properties()->Caption = "Titelseite";
  Ref<TPageTemplateStructureElementPage> page = NewNode<TPageTemplateStructureElementPage>();
  project->Structure().GetItems()->Add(page);
  EXPECT_EQ(page->GetProjectObject(), project.get());
  struct {
    const char* what;
    TPageTemplate* set;
    std::int32_t id;
    TPageTemplate* found;
    const char* caption;
  } const cases[] = {
      {"a template of the project", first, first->GetID(), first, "Seite: Titelseite"},
      {"nil stores 0, which names no page", nullptr, 0, nullptr, "Seite"},
  };
  for (const auto& c : cases) {
    // SetPageTemplate stores the template's ID, or 0 for nullptr. GetPageTemplate and the caption
    // then follow that stored ID.
    page->SetPageTemplate(c.set);
    EXPECT_EQ(page->GetPageTemplateID(), c.id) << c.what;
    EXPECT_EQ(page->GetPageTemplate(), c.found) << c.what;
    std::string caption;
    page->GetInstanceCaption(caption);
    EXPECT_EQ(caption, c.caption) << c.what;
  }
  // An ID 100 above the first page's ID must name no page of this project.
  page->SetPageTemplateID(first->GetID() + 100);
  EXPECT_EQ(page->GetPageTemplate(), nullptr) << "an ID that names no page of the project";
}

// ---- Behaviour of the nodes and plug-ins

class IFakeObject : public IInterface {
  OST_INTERFACE(IInterface, "{0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0}")
};
// An object with no behaviour of its own; the tests pass it to conditions and jumps and compare
// results by identity.
class TFakeObject : public Implements<TInterfacedObject, IFakeObject> {
  OST_CLASS(TFakeObject, TInterfacedObject)
};

// The list-end condition fires only when there is no object and it is not the first step. In every
// case it clears the valid flag.
TEST_F(StructureTest, ListEndFiresOnlyPastTheLastObject) {
  const Ref<IInterface> object = Make<TFakeObject>();
  struct {
    const char* what;
    bool hasObject, first, expected;
  } const cases[] = {
      {"an object to show", true, false, false},
      {"past the end", false, false, true},
      {"an empty list at the first step", false, true, false},
      {"an object at the first step", true, true, false},
  };
  TOwned<TStructureEventOnListEnd> event = MakeOwned<TStructureEventOnListEnd>();
  for (const auto& c : cases) {
    // Starts at 1 so the test can see IsTriggered write 0.
    std::uint8_t valid = 1;
    EXPECT_EQ(event->IsTriggered(c.hasObject ? object : nullptr, nullptr, valid, c.first, nullptr, nullptr),
              c.expected)
        << c.what;
    EXPECT_EQ(valid, 0) << c.what;
  }
}

// Each mode maps to whether a trigger stops the loop and whether it counts: 0 stops only, 1 counts
// only, 2 does both, 3 does neither.
TEST_F(StructureTest, LoopModesAndConditions) {
  struct {
    std::uint8_t mode;
    bool stops, counts;
  } const cases[] = {{0, true, false}, {1, false, true}, {2, true, true}, {3, false, false}};
  Ref<TPageTemplateStructureElementLoop> loop = NewNode<TPageTemplateStructureElementLoop>();
  for (const auto& c : cases) {
    loop->Settings().Mode = c.mode;
    EXPECT_EQ(loop->StopsOnTrigger(), c.stops) << int(c.mode);
    EXPECT_EQ(loop->CountsOnTrigger(), c.counts) << int(c.mode);
  }
  std::uint8_t valid = 1;
  const Ref<IInterface> object = Make<TFakeObject>();
  // A loop with no condition reports a trigger at once; the list-end condition then does not fire
  // while there is an object.
  EXPECT_TRUE(loop->IsTriggered(object, nullptr, valid, false, nullptr, nullptr)) << "no condition fires at once";
  loop->Settings().Event = MakeOwned<TStructureEventOnListEnd>();
  EXPECT_FALSE(loop->IsTriggered(object, nullptr, valid, false, nullptr, nullptr));
  std::string caption;
  loop->GetInstanceCaption(caption);
  // The expected caption ends in two spaces.
  EXPECT_EQ(caption, "Wiederhole bis Listenende  ");

  Ref<TPageTemplateStructureElementEvent> event = NewNode<TPageTemplateStructureElementEvent>();
  // An event node with no condition never fires, unlike a loop with none.
  EXPECT_FALSE(event->IsTriggered(nullptr, nullptr, valid, false, nullptr, nullptr)) << "an event without condition";
}

TEST_F(StructureTest, JumpsMoveToTheListBeginOrToAMark) {
  TOwned<TPageTemplateStructure> pictures = SampleStructure();  // any tree serves as the object tree
  // The sample structure serves as the object tree through its TCustomTree base; the list-begin
  // jump must land on its first root item.
  const Ref<ITree> tree(QueryAs<ITree>(static_cast<TCustomTree*>(pictures.get())));
  const Ref<IInterface> first = pictures->GetItems()->GetItem(0);
  const Ref<IInterface> current = Make<TFakeObject>(), marked = Make<TFakeObject>();

  Ref<IInterfaceList> marks = Make<TInterfaceList>();
  Ref<TPageTemplateStructureElementJumpMark> markNode = NewNode<TPageTemplateStructureElementJumpMark>();
  Ref<IJumpMarkInfo> info = Make<TJumpMarkInfo>();
  // A mark with an empty name yields an invalid info with no object. Once named, the same info
  // object is filled again and becomes valid.
  markNode->FillMarkInfo(tree, marked, info);
  EXPECT_FALSE(info->GetValid()) << "a mark without name";
  EXPECT_EQ(info->GetObject(), nullptr);
  markNode->Settings().MarkName = "Ziel";
  markNode->FillMarkInfo(tree, marked, info);
  EXPECT_TRUE(info->GetValid());
  EXPECT_EQ(info->GetName(), "Ziel");
  marks->Add(info);

  Ref<TPageTemplateStructureElementJump> jump = NewNode<TPageTemplateStructureElementJump>();
  Ref<IInterface> next;
  // With no jump plug-in the node leaves the next object equal to the current one.
  jump->Jump(tree, current, next, marks);
  EXPECT_EQ(next, current) << "a jump node without jump stays";

  jump->Settings().Jump = MakeOwned<TStructureJumpToListBegin>();
  jump->Jump(tree, current, next, marks);
  EXPECT_TRUE(SameObject(next, first));

  struct {
    const char* what;
    const char* name;
    Ref<IInterface> expected;
  } const cases[] = {
      {"the mark's object", "Ziel", marked},
      {"names are upper-cased to compare", "zIEL", marked},
      {"a mark never passed leaves the object", "Woanders", current},
      {"no name leaves the object", "", current},
  };
  // The same jump node and next reference serve each case; each Jump call overwrites next. Mark
  // names compare after upper-casing, and an unknown or empty name keeps the current object.
  for (const auto& c : cases) {
    auto toMark = MakeOwned<TStructureJumpToJumpMark>();
    toMark->Settings().MarkName = c.name;
    jump->Settings().Jump = std::move(toMark);
    jump->Jump(tree, current, next, marks);
    EXPECT_TRUE(SameObject(next, c.expected)) << c.what;
  }
}

// Find compares names case-insensitively and returns the first match, clearing the found reference
// when nothing matches. Delete removes the first match, so "eins" removes "Eins" and leaves the
// lowercase entry. A null list finds nothing.
TEST_F(StructureTest, JumpMarkListHelpers) {
  Ref<IInterfaceList> marks = Make<TInterfaceList>();
  for (const char* name : {"Eins", "Zwei", "eins"}) {
    Ref<IJumpMarkInfo> info = Make<TJumpMarkInfo>();
    info->SetName(name);
    marks->Add(info);
  }
  Ref<IJumpMarkInfo> found;
  ASSERT_TRUE(FindJumpMark(marks, "EINS", found));
  EXPECT_EQ(found->GetName(), "Eins") << "the first of equal names";
  EXPECT_FALSE(FindJumpMark(marks, "Drei", found));
  EXPECT_FALSE(found);
  EXPECT_TRUE(DeleteJumpMark(marks, "eins"));
  ASSERT_TRUE(FindJumpMark(marks, "Eins", found));
  EXPECT_EQ(found->GetName(), "eins");
  EXPECT_EQ(marks->GetCount(), 2);
  EXPECT_FALSE(DeleteJumpMark(marks, "Drei"));
  EXPECT_FALSE(FindJumpMark(nullptr, "Eins", found));
}

// AssignFrom copies the settings, and the copy builds its caption from the copied mark name.
TEST_F(StructureTest, PluginsCopyTheirSettings) {
  TOwned<TStructureJumpToJumpMark> source = MakeOwned<TStructureJumpToJumpMark>();
  source->Settings().MarkName = "Ziel";
  TOwned<TStructureJumpToJumpMark> copy = MakeOwned<TStructureJumpToJumpMark>();
  copy->AssignFrom(*source);
  EXPECT_EQ(copy->Settings().MarkName, "Ziel");
  std::string caption;
  copy->GetInstanceCaption(caption);
  EXPECT_EQ(caption, "Sprungmarke: Ziel");
}

}  // namespace
}  // namespace ost
