// Shared helpers of the layout and render tests: stand-ins for the picture list's objects, for a
// picture element that takes the next picture, for a calendar month grid, and builders of small
// print-wizard projects and their structures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/CustomTree.h"
#include "framework/DisplayText.h"
#include "framework/FileReferencesInt.h"
#include "framework/StringListImp.h"
#include "pages/CalendarEventTools.h"
#include "pages/PrintWizardElement.h"
#include "pages/PrintWizardPageTemplate.h"
#include "pages/RenderObjectInt.h"
#include "pages/StructureTestTools.h"
#include "slideshow/SlideShowObjectInt.h"

namespace ost::test {

// An object of the picture list naming one file (found under the same name).
class TTestPictureObject : public Implements<TCustomTreeItem, IFileReferences> {
  OST_CLASS(TTestPictureObject, TCustomTreeItem)

 public:
  std::string File;
  std::string GetFileName() override { return File; }
  void SetFileName(const std::string& name) override { File = name; }
  Ref<IStringList> GetFileNames() override { return Names(); }
  void ReplaceFileName(const std::string&, const std::string&) override {}
  Ref<IStringList> GetStoredFileNames() override { return Names(); }
  std::string GetStoredFileName() override { return File; }
  void AddFileName(const std::string& name) override { File = name; }
  std::int32_t GetFileCount() override { return 1; }
  Ref<IStringList> GetAllFileNames() override { return Names(); }

 private:
  Ref<IStringList> Names() {
    Ref<IStringList> list = Make<TInterfacedStringList>();
    list->Add(File);
    return list;
  }
};

inline Ref<ITreeItem> AddPictureObject(const Ref<ITreeItemList>& list, const std::string& file) {
  Ref<TTestPictureObject> object = Make<TTestPictureObject>();
  object->File = file;
  list->Add(Ref<ITreeItem>(object.get()));
  return Ref<ITreeItem>(object.get());
}

// A chapter of the picture list with a name.
class TTestChapter : public Implements<TCustomTreeItem, IChapter, IStringText> {
  OST_CLASS(TTestChapter, TCustomTreeItem)

 public:
  std::string GetTextString() override { return Name; }
  std::string Name;
};

inline Ref<ITreeItem> AddChapter(const Ref<ITreeItemList>& list, const std::string& name) {
  Ref<TTestChapter> chapter = Make<TTestChapter>();
  chapter->Name = name;
  list->Add(Ref<ITreeItem>(chapter.get()));
  return Ref<ITreeItem>(chapter.get());
}

// A flat picture list "p1.jpg" .. "p<count>.jpg".
inline Ref<ITree> MakePictureList(int count) {
  Ref<ITree> tree = Make<TInterfacedTree>();
  for (int i = 1; i <= count; ++i) AddPictureObject(tree->GetItems(), "p" + std::to_string(i) + ".jpg");
  return tree;
}

// A printable element that draws nothing.
class TTestPrintElement : public TPrintWizardElement {
  OST_CLASS(TTestPrintElement, TPrintWizardElement)

 public:
  bool Render(const Ref<IBitmap32>&, const TRect&, TRect&) override { return false; }
};

// Shows the current picture and takes it, so the next element gets the next picture.
class TTestPictureElement : public Implements<TTestPrintElement, INeedRenderObject, IRenderObjectConsumer> {
  OST_CLASS(TTestPictureElement, TTestPrintElement)

 public:
  void SetRenderObject(const Ref<IInterface>& object) override { RenderObject = object; }
  Ref<IInterface> GetRenderObject() override { return RenderObject; }
  bool ConsumesObject() override { return true; }

  Ref<IInterface> RenderObject;
};

// A month grid: shows the month of its date, so the next page starts on the first of the next month.
class TTestMonthGridElement : public Implements<TTestPrintElement, INextCalendarDate> {
  OST_CLASS(TTestMonthGridElement, TTestPrintElement)

 public:
  void GetNextDate(TDateTime& date) override {
    const TCalendarDay day = DecodeCalendarDay(GetCalendarDate());
    date = day.Month == 12 ? EncodeCalendarDay(day.Year + 1, 1, 1) : EncodeCalendarDay(day.Year, day.Month + 1, 1);
  }
};

// The test element classes in the class registry, so that copies of pages keep them.
struct TRegisteredRenderTestElements {
  TRegisteredRenderTestElements() {
    for (TClass cls : Classes()) RegisterClass(cls);
  }
  ~TRegisteredRenderTestElements() {
    for (TClass cls : Classes()) UnRegisterClass(cls);
  }
  static std::vector<TClass> Classes() {
    return {TTestPrintElement::StaticClass(), TTestPictureElement::StaticClass(), TTestMonthGridElement::StaticClass()};
  }
};

// The factory services, the structure nodes and the test elements, for each test.
class TRenderServicesTest : public TStructureServicesTest {
 protected:
  TRegisteredRenderTestElements elements_;
};

// Adds a print-wizard page with that caption and ID to Project; the empty first page a new project
// has is taken for the first call.
inline TPrintWizardPageTemplate* AddPrintPage(TPrintWizardPageTemplateProject& project, const std::string& caption,
                                              std::int32_t id) {
  TPrintWizardPageTemplate* page = nullptr;
  TPrintWizardPageTemplate* first = project.PrintPage(0);
  if (project.Pages().GetCount() == 1 && first && first->Tag == 0) {
    first->SetTag(1);  // taken
    page = first;
  } else {
    page = New<TPrintWizardPageTemplate>();
    project.Pages().Add(page);
  }
  page->SetID(id);
  page->Properties()->Caption = caption;
  return page;
}

template <class T>
T* AddElementOf(TPageTemplate& page) {
  auto* element = New<T>();
  page.Elements().Add(element);
  return element;
}

inline Ref<ITreeItem> AddPageNode(const Ref<ITreeItemList>& list, std::int32_t pageID) {
  Ref<TPageTemplateStructureElementPage> node = NewStructureNode<TPageTemplateStructureElementPage>();
  node->SetPageTemplateID(pageID);
  list->Add(Ref<ITreeItem>(node.get()));
  return Ref<ITreeItem>(node.get());
}

// A loop node with Condition (nullptr: none) and Mode.
inline Ref<ITreeItem> AddLoopNode(const Ref<ITreeItemList>& list, TOwned<TStructureEvent> condition,
                                  std::uint8_t mode = 0) {
  Ref<TPageTemplateStructureElementLoop> node = NewStructureNode<TPageTemplateStructureElementLoop>();
  node->Settings().Event = std::move(condition);
  node->Settings().Mode = mode;
  list->Add(Ref<ITreeItem>(node.get()));
  return Ref<ITreeItem>(node.get());
}

inline Ref<ITreeItem> AddEventNode(const Ref<ITreeItemList>& list, TOwned<TStructureEvent> condition) {
  Ref<TPageTemplateStructureElementEvent> node = NewStructureNode<TPageTemplateStructureElementEvent>();
  node->Settings().Event = std::move(condition);
  list->Add(Ref<ITreeItem>(node.get()));
  return Ref<ITreeItem>(node.get());
}

inline Ref<ITreeItem> AddJumpNode(const Ref<ITreeItemList>& list, TOwned<TStructureJump> jump) {
  Ref<TPageTemplateStructureElementJump> node = NewStructureNode<TPageTemplateStructureElementJump>();
  node->Settings().Jump = std::move(jump);
  list->Add(Ref<ITreeItem>(node.get()));
  return Ref<ITreeItem>(node.get());
}

inline Ref<ITreeItem> AddJumpMarkNode(const Ref<ITreeItemList>& list, const std::string& name) {
  Ref<TPageTemplateStructureElementJumpMark> node = NewStructureNode<TPageTemplateStructureElementJumpMark>();
  node->Settings().MarkName = name;
  list->Add(Ref<ITreeItem>(node.get()));
  return Ref<ITreeItem>(node.get());
}

inline Ref<ITreeItemList> Children(const Ref<ITreeItem>& node) { return node->GetChildren(); }

// The day a test began on. A page the program drew for today can be held beside one drawn for that
// day only while it is still that day: past midnight the program draws the next day's page. A test
// that holds them side by side skips (kMidnightPassed) once Changed() says midnight has passed.
class TTestDay {
 public:
  TTestDay() : day_(DayNumber(TodayDate())) {}
  bool Changed() const { return DayNumber(TodayDate()) != day_; }

 private:
  std::int64_t day_;
};

inline constexpr const char* kMidnightPassed =
    "midnight passed while the test ran: the program draws the next day's page";

}  // namespace ost::test
