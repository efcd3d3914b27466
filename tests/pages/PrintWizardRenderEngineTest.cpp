#include "pages/PrintWizardRenderEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/RenderTestTools.h"
#include "pages/VirtualProjectRenderer.h"

namespace ost {
namespace {

class TRecordingEngine;
TRecordingEngine* gEngine = nullptr;

// Fills its page with red and remembers the render mode it was drawn in.
class TTestRedElement : public TPrintWizardElement {
  OST_CLASS(TTestRedElement, TPrintWizardElement)

 public:
  bool Render(const Ref<IBitmap32>& target, const TRect& pageRect, TRect& drawnRect) override;
};

// Asks the engine to stop, then draws.
class TTestCancelElement : public TTestRedElement {
  OST_CLASS(TTestCancelElement, TTestRedElement)

 public:
  bool Render(const Ref<IBitmap32>& target, const TRect& pageRect, TRect& drawnRect) override;
};

// Shows an object of the picture list; draws like the red element.
class TTestObjectElement : public Implements<TTestRedElement, INeedRenderObject> {
  OST_CLASS(TTestObjectElement, TTestRedElement)

 public:
  void SetRenderObject(const Ref<IInterface>& object) override { object_ = object; }
  Ref<IInterface> GetRenderObject() override { return object_; }

 private:
  Ref<IInterface> object_;
};

class TTestThrowElement : public TTestRedElement {
  OST_CLASS(TTestThrowElement, TTestRedElement)

 public:
  bool Render(const Ref<IBitmap32>&, const TRect&, TRect&) override { throw Exception("Element kaputt"); }
};

// Remembers which steps are open and what was added.
class TRecordingProgress : public TProgress {
  OST_CLASS(TRecordingProgress, TProgress)

 public:
  TSingleProgress* AddStep(std::int32_t min, std::int32_t max, const std::string& caption) override {
    Added.push_back(caption + " " + std::to_string(min) + ".." + std::to_string(max));
    ++Open;
    return TProgress::AddStep(min, max, caption);
  }
  void DeleteStep(TSingleProgress* step, bool freeIt) override {
    --Open;
    TProgress::DeleteStep(step, freeIt);
  }
  std::vector<std::string> Added;
  int Open = 0;
};

class TRecordingEngine : public TPrintWizardRenderEngine {
  OST_CLASS(TRecordingEngine, TPrintWizardRenderEngine)

 public:
  void GetPageRect(TRect& rect) override { rect = MakeRect(0, 0, 8, 6); }
  void PageRendered() override {
    Pixels.push_back(PageBitmap->GetPixel(7, 5));
    Modes.push_back(LastMode);
  }
  void AbortJob() override {
    Aborted = true;
    TPrintWizardRenderEngine::AbortJob();
  }
  std::vector<TColor32> Pixels;
  std::vector<std::uint8_t> Modes;
  std::uint8_t LastMode = 0;
  bool Aborted = false;
  // What each drawn element found as its page's render object, and as that of the project's page
  // Watched.
  std::vector<ITreeItem*> SeenOnPage;
  std::vector<ITreeItem*> SeenOnWatched;
  TPageTemplate* Watched = nullptr;
};

ITreeItem* AsItem(const Ref<IInterface>& object) { return object ? object.As<ITreeItem>().get() : nullptr; }

bool TTestRedElement::Render(const Ref<IBitmap32>& target, const TRect& pageRect, TRect& drawnRect) {
  gEngine->LastMode = RenderMode;
  TPageTemplate* page = GetPageTemplate();
  gEngine->SeenOnPage.push_back(page ? AsItem(page->RenderObject) : nullptr);
  if (gEngine->Watched) gEngine->SeenOnWatched.push_back(AsItem(gEngine->Watched->RenderObject));
  target->FillRectS(pageRect, 0xFFFF0000);
  drawnRect = pageRect;
  return true;
}

bool TTestCancelElement::Render(const Ref<IBitmap32>& target, const TRect& pageRect, TRect& drawnRect) {
  gEngine->Cancel();
  return TTestRedElement::Render(target, pageRect, drawnRect);
}

class RenderEngineTest : public test::TRenderServicesTest {
 protected:
  static std::vector<TClass> OutputClasses() {
    return {TTestRedElement::StaticClass(), TTestCancelElement::StaticClass(), TTestThrowElement::StaticClass(),
            TTestObjectElement::StaticClass()};
  }
  void SetUp() override {
    TRenderServicesTest::SetUp();
    for (TClass cls : OutputClasses()) RegisterClass(cls);
    project_ = MakeOwned<TPrintWizardPageTemplateProject>();
    TPrintWizardPageTemplate* plain = test::AddPrintPage(*project_, "Leer", 1);
    plain->Settings().BackgroundColor = 0xFF00FF00;
    const char* const captions[] = {"Rot", "Abbruch", "Fehler"};
    for (int i = 0; i < 3; ++i) {
      TPrintWizardPageTemplate* page = test::AddPrintPage(*project_, captions[i], project_->Pages().GetNextID());
      page->Elements().Add(static_cast<TPageElement*>(OutputClasses()[static_cast<std::size_t>(i)]->Create()));
    }
    engine_ = Make<TRecordingEngine>();
    engine_->Progress = progress_.get();
    engine_->Project = project_.get();
    gEngine = engine_.get();
  }
  void TearDown() override {
    gEngine = nullptr;
    engine_ = nullptr;
    project_.reset();
    for (TClass cls : OutputClasses()) UnRegisterClass(cls);
    TRenderServicesTest::TearDown();
  }
  // Page items for the captions, in order.
  TOwned<TRenderPageTemplateList> Pages(std::initializer_list<const char*> captions) {
    TOwned<TRenderPageTemplateList> list(New<TRenderPageTemplateList>());
    for (const char* caption : captions) {
      TPageTemplate* page = project_->Pages().FindByCaption(caption);
      auto* item = New<TCalendarRenderPageTemplateListItem>();
      item->SetPageTemplate(page);
      for (int i = 0; i < page->Elements().GetCount(); ++i) {
        auto* element = New<TCalendarRenderPageElementListItem>();
        element->Element = page->Elements().Element(i);
        item->Elements().Add(element);
      }
      list->Add(item);
    }
    return list;
  }
  TOwned<TPrintWizardPageTemplateProject> project_;
  TOwned<TRecordingProgress> progress_ = MakeOwned<TRecordingProgress>();
  Ref<TRecordingEngine> engine_;
};

TEST_F(RenderEngineTest, EmptyListAddsAndRemovesThePagesStepAndRendersNothing) {
  TOwned<TRenderPageTemplateList> list = Pages({});
  engine_->RenderPages(*list);
  EXPECT_EQ(progress_->Added, (std::vector<std::string>{"Erzeuge Seiten 1..0"}));
  EXPECT_EQ(progress_->Open, 0);
  EXPECT_TRUE(engine_->Pixels.empty());
  EXPECT_FALSE(engine_->Running);
}

TEST_F(RenderEngineTest, PagesGetTheirBackgroundAndElementsDrawnForOutput) {
  TOwned<TRenderPageTemplateList> list = Pages({"Leer", "Rot"});
  engine_->Prepare();
  engine_->RenderPages(*list);
  EXPECT_EQ(engine_->Pixels, (std::vector<TColor32>{0xFF00FF00, 0xFFFF0000})) << "a page without elements gets its background";
  EXPECT_EQ(engine_->Modes.back(), 1) << "elements are drawn in output mode";
  EXPECT_EQ(engine_->PageNumber, 2);
  EXPECT_EQ(progress_->Added, (std::vector<std::string>{"Erzeuge Seiten 1..2", "Seitenelement 0..0", "Seitenelement 0..1"}));
  EXPECT_EQ(progress_->Open, 0);
  EXPECT_FALSE(engine_->Aborted);
}

TEST_F(RenderEngineTest, CancelFinishesThePageBeingRenderedThenAborts) {
  TOwned<TRenderPageTemplateList> list = Pages({"Rot", "Abbruch", "Rot", "Rot"});
  engine_->RenderPages(*list);
  EXPECT_EQ(engine_->Pixels.size(), 2u) << "page 2 is rendered completely, page 3 not";
  EXPECT_EQ(engine_->Pixels.back(), 0xFFFF0000u);
  EXPECT_TRUE(engine_->Aborted);
  EXPECT_FALSE(engine_->Running);
}

TEST_F(RenderEngineTest, CriticalErrorsBeforeTheJobRenderNothing) {
  TOwned<TErrorCounter> errors = MakeOwned<TErrorCounter>();
  errors->AddError("vorher", 1, etCriticalError);
  engine_->SetErrorCounter(errors.get());
  TOwned<TRenderPageTemplateList> list = Pages({"Leer"});
  engine_->RenderPages(*list);
  EXPECT_TRUE(progress_->Added.empty());
  EXPECT_TRUE(engine_->Pixels.empty());
  engine_->SetErrorCounter(nullptr);
}

TEST_F(RenderEngineTest, AnExceptionEndsTheJobAndRemovesTheSteps) {
  TOwned<TRenderPageTemplateList> list = Pages({"Rot", "Fehler", "Rot"});
  EXPECT_THROW(engine_->RenderPages(*list), Exception);
  EXPECT_FALSE(engine_->Running) << "the engine is not left running";
  EXPECT_TRUE(engine_->Aborted);
  EXPECT_EQ(progress_->Open, 0);
  EXPECT_EQ(engine_->Pixels.size(), 1u);
}

TEST_F(RenderEngineTest, WhileAnElementDrawsItsPageCarriesItsObjectButTheProjectsPageNever) {
  TPrintWizardPageTemplate* page = test::AddPrintPage(*project_, "Objekte", project_->Pages().GetNextID());
  for (TClass cls : {TTestObjectElement::StaticClass(), TTestRedElement::StaticClass(), TTestObjectElement::StaticClass(),
                     TTestObjectElement::StaticClass()})
    page->Elements().Add(static_cast<TPageElement*>(cls->Create()));
  const Ref<ITreeItem> first = Make<TCustomTreeItem>();
  const Ref<ITreeItem> second = Make<TCustomTreeItem>();
  TOwned<TRenderPageTemplateList> list = Pages({"Objekte"});
  TRenderPageElementList& items = list->Item(0)->Elements();
  // The plain element is given an object too: it shows none, so the page carries none for it; the
  // last element shows no object.
  items.Item(0)->RenderObject = first;
  items.Item(1)->RenderObject = first;
  items.Item(2)->RenderObject = second;
  engine_->Watched = page;
  engine_->RenderPages(*list);
  const std::vector<ITreeItem*> expected = {first.get(), nullptr, second.get(), nullptr};
  EXPECT_EQ(engine_->SeenOnPage, expected);
  EXPECT_EQ(engine_->SeenOnWatched, std::vector<ITreeItem*>(4, nullptr)) << "the project's page was given an object";
  EXPECT_EQ(page->RenderObject, nullptr);
}

TEST_F(RenderEngineTest, ExecuteLaysTheProjectOutAndRendersEveryPage) {
  project_->Settings().StartDate->Value->Date = EncodeCalendarDay(2026, 1, 1);
  test::AddPageNode(project_->Structure().GetItems(), 1);
  test::AddPageNode(project_->Structure().GetItems(), 2);
  TOwned<TRenderEngineProperties> properties = MakeOwned<TRenderEngineProperties>();
  engine_->SetProperties(properties.get());
  engine_->Execute();
  EXPECT_EQ(engine_->Pixels, (std::vector<TColor32>{0xFF00FF00, 0xFFFF0000}));
  EXPECT_EQ(engine_->PageNumber, 2);
  engine_->SetProperties(nullptr);
}

}  // namespace
}  // namespace ost
