#include "pages/PrintWizardRenderEngine.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/OwnerTools.h"
#include "imaging/Bitmap32Imp.h"
#include "pages/PrintPageElementCalendarGrid.h"
#include "pages/PrintPageElementPicture.h"
#include "pages/PrintPageElementUserText.h"
#include "pages/RenderTestTools.h"
#include "pages/VirtualProjectRenderer.h"
#include "slideshow/BaseBitmapSlideShowObject.h"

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

// Draws pages of 320 x 240 and notes, for each element it is handed, whether its layers were made
// already; OnElement runs first.
class TOrderEngine : public TPrintWizardRenderEngine {
  OST_CLASS(TOrderEngine, TPrintWizardRenderEngine)

 public:
  void GetPageRect(TRect& rect) override { rect = MakeRect(0, 0, 320, 240); }
  void DrawElement(TPageElement& element, const Ref<IBitmap32>& target, const TRect& rect) override {
    if (OnElement) OnElement(element);
    auto* image = dynamic_cast<TPageElementCustomImage*>(&element);
    Prepared.push_back(image && image->HasPreparedRender());
    TPrintWizardRenderEngine::DrawElement(element, target, rect);
  }
  std::function<void(TPageElement&)> OnElement;
  std::vector<bool> Prepared;
};

class RenderEngineOrderTest : public test::TRenderServicesTest {
 protected:
  void SetUp() override {
    TRenderServicesTest::SetUp();
    const char* dir = std::getenv("TMPDIR");
    folder_ = std::string(dir ? dir : "/tmp") + "/";
    project_ = MakeOwned<TPrintWizardPageTemplateProject>();
    project_->SetFileName(folder_ + "reihenfolge.pwt");
    // A picture of stripes and a gradient, so that a wrong order or a shifted layer shows.
    Ref<IBitmap32> picture = NewBitmap32();
    picture->SetSize(480, 360);
    for (int y = 0; y < 360; ++y)
      for (int x = 0; x < 480; ++x)
        picture->SetPixel(x, y, 0xFF000000 | (x * 255 / 479) << 16 | ((x / 12 + y / 12) % 2 ? 0xC000 : 0x2000) | y * 255 / 359);
    picture->SaveToFile(folder_ + "streifen.bmp");
  }
  void TearDown() override {
    project_.reset();
    TRenderServicesTest::TearDown();
  }
  template <class T>
  T* Add(TPrintWizardPageTemplate& page, const TDoubleRect& bounds) {
    auto* element = New<T>();
    element->SetBounds(bounds);
    page.Elements().Add(element);
    return element;
  }
  TPrintPageElementPicture* AddPicture(TPrintWizardPageTemplate& page, const TDoubleRect& bounds) {
    auto* picture = Add<TPrintPageElementPicture>(page, bounds);
    picture->PrintPictureSettings().FromPictureList = false;
    picture->PrintPictureSettings().PictureFile = "streifen.bmp";
    return picture;
  }
  // The page "März" dated to the first of March 2026.
  TOwned<TRenderPageTemplateList> Pages() {
    TOwned<TRenderPageTemplateList> list(New<TRenderPageTemplateList>());
    TPageTemplate* page = project_->Pages().FindByCaption("März");
    auto* item = New<TCalendarRenderPageTemplateListItem>();
    item->SetPageTemplate(page);
    item->Date = EncodeCalendarDay(2026, 3, 1);
    for (int i = 0; i < page->Elements().GetCount(); ++i) {
      auto* element = New<TCalendarRenderPageElementListItem>();
      element->Element = page->Elements().Element(i);
      element->Date = item->Date;
      item->Elements().Add(element);
    }
    list->Add(item);
    return list;
  }
  // The page drawn by the engine for output.
  std::vector<TColor32> Drawn(TOrderEngine& engine, TRenderPageTemplateListItem& item) {
    engine.Project = project_.get();
    engine.BeginPage(item);
    TRenderContext context;
    context.Today = EncodeCalendarDay(2026, 3, 17);
    engine.RenderPage(item, engine.PageBitmap, context);
    return Pixels(engine.PageBitmap);
  }
  // The same page drawn one element after the other, each decoding its own picture in its turn.
  std::vector<TColor32> DrawnInTurn(TRenderPageTemplateListItem& item) {
    Ref<IBitmap32> target = NewBitmap32();
    target->SetSize(320, 240);
    TRenderContext context;
    context.Today = EncodeCalendarDay(2026, 3, 17);
    context.Resolution = 96;
    TOwned<TPageTemplate> page = item.CreatePage(context);
    const TRect rect{0, 0, 320, 240};
    if (auto* printPage = dynamic_cast<TPrintWizardPageTemplate*>(page.get())) printPage->PaintBackground(target, rect);
    for (int i = 0; i < page->Elements().GetCount(); ++i) {
      auto* element = dynamic_cast<TPrintWizardElement*>(page->Elements().Element(i));
      if (!element) continue;
      element->RenderMode = kRenderModeOutput;
      TRect drawn;
      if (const Ref<IElementRender> render = ObjectAs<IElementRender>(element)) render->Render(target, rect, drawn);
    }
    return Pixels(target);
  }
  static std::vector<TColor32> Pixels(const Ref<IBitmap32>& bitmap) {
    return {bitmap->GetBits(), bitmap->GetBits() + std::int64_t{bitmap->GetWidth()} * bitmap->GetHeight()};
  }
  std::string folder_;
  TOwned<TPrintWizardPageTemplateProject> project_;
};

// While the picture decodes, the text and the grid over it are made ready; they still end up above
// it, exactly as when each element is drawn in its turn. The decode is held (the decode lock taken)
// until the engine comes to the picture, so the elements after it are surely made while it waits.
TEST_F(RenderEngineOrderTest, ElementsAfterADecodingPictureAreMadeReadyAndStillDrawnAboveIt) {
  TPrintWizardPageTemplate* page = test::AddPrintPage(*project_, "März", 1);
  page->Settings().BackgroundColor = 0xFFE0E0E0;
  TPrintPageElementPicture* picture = AddPicture(*page, {0.05, 0.05, 0.6, 0.9});
  Add<TPrintPageElementUserText>(*page, {0.3, 0.1, 0.95, 0.3})->TextSettings().Text = "Über dem Bild";
  Add<TPrintPageElementCalendarGrid>(*page, {0.4, 0.35, 0.95, 0.95});
  TOwned<TRenderPageTemplateList> pages = Pages();
  const std::vector<TColor32> inTurn = DrawnInTurn(*pages->Item(0));

  const Ref<TOrderEngine> engine = Make<TOrderEngine>();
  std::mutex lock;
  std::condition_variable changed;
  bool held = false, release = false;
  std::thread holder([&] {
    std::lock_guard<TPictureLoadLock> decode(PictureLoadLock());
    std::unique_lock<std::mutex> guard(lock);
    held = true;
    changed.notify_all();
    changed.wait(guard, [&] { return release; });
  });
  {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return held; });
  }
  engine->OnElement = [&](TPageElement& element) {
    if (element.ClassType() != picture->ClassType()) return;
    std::lock_guard<std::mutex> guard(lock);
    release = true;
    changed.notify_all();
  };
  const std::vector<TColor32> drawn = Drawn(*engine, *pages->Item(0));
  holder.join();
  EXPECT_EQ(engine->Prepared, (std::vector<bool>{false, true, true})) << "the text and the grid made while the picture decoded";
  ASSERT_EQ(drawn.size(), inTurn.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != inTurn[i];
  EXPECT_EQ(differing, 0u);
  // And the picture is there, below the text: its gradient at the left, the page's grey beside it.
  EXPECT_NE(drawn[120 * 320 + 40], 0xFFE0E0E0u);
  EXPECT_EQ(drawn[5 * 320 + 5], 0xFFE0E0E0u);
}

// A second picture after the first is made ready with the others (it decodes its own picture then)
// and is not decoded ahead a second time; the page is that of drawing in turn, however the decode
// and the making ready meet.
TEST_F(RenderEngineOrderTest, APictureMadeReadyIsNotDecodedAheadAgain) {
  TPrintWizardPageTemplate* page = test::AddPrintPage(*project_, "März", 1);
  AddPicture(*page, {0.05, 0.05, 0.6, 0.9});
  Add<TPrintPageElementUserText>(*page, {0.3, 0.1, 0.95, 0.3})->TextSettings().Text = "Text";
  AddPicture(*page, {0.5, 0.5, 0.95, 0.95});
  Add<TPrintPageElementCalendarGrid>(*page, {0.4, 0.35, 0.95, 0.95});
  TOwned<TRenderPageTemplateList> pages = Pages();
  const std::vector<TColor32> inTurn = DrawnInTurn(*pages->Item(0));
  for (int run = 0; run < 3; ++run) {
    const Ref<TOrderEngine> engine = Make<TOrderEngine>();
    const std::vector<TColor32> drawn = Drawn(*engine, *pages->Item(0));
    ASSERT_EQ(drawn.size(), inTurn.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != inTurn[i];
    EXPECT_EQ(differing, 0u) << "run " << run;
  }
}

// The program's start decodes today's picture before the page exists. The render that asks for that
// picture at that size takes it, from another thread, as the program's render thread does; one that
// asks for another size lets it go and decodes its own. Either way the page is that of drawing in
// turn, and afterwards no early decode is left waiting. One that no render asks for is let go at the
// end, and a picture that cannot be decoded is reported by the render with its reason.
TEST_F(RenderEngineOrderTest, APictureDecodedBeforeItsPageExistsLeavesThePageAsDrawnInTurn) {
  TPrintWizardPageTemplate* page = test::AddPrintPage(*project_, "März", 1);
  page->Settings().BackgroundColor = 0xFFE0E0E0;
  TPrintPageElementPicture* picture = AddPicture(*page, {0.05, 0.05, 0.6, 0.9});
  Add<TPrintPageElementUserText>(*page, {0.3, 0.1, 0.95, 0.3})->TextSettings().Text = "Über dem Bild";
  TOwned<TRenderPageTemplateList> pages = Pages();
  TRenderPageTemplateListItem& item = *pages->Item(0);
  const std::vector<TColor32> inTurn = DrawnInTurn(item);
  TRenderContext early;
  early.Today = EncodeCalendarDay(2026, 3, 17);

  struct TCase {
    const char* what;
    TRect earlyPage;
  };
  for (const TCase& c : {TCase{"the page's own size", {0, 0, 320, 240}}, TCase{"another size", {0, 0, 640, 480}}}) {
    const Ref<TOrderEngine> starter = Make<TOrderEngine>();
    starter->Project = project_.get();
    ASSERT_TRUE(starter->StartEarlyPictureDecode(item, c.earlyPage, early)) << c.what;
    EXPECT_TRUE(EarlyPictureDecodeWaiting()) << c.what;
    std::vector<TColor32> drawn;
    std::thread render([&] {
      const Ref<TOrderEngine> engine = Make<TOrderEngine>();
      drawn = Drawn(*engine, item);
    });
    render.join();
    EXPECT_FALSE(EarlyPictureDecodeWaiting()) << c.what;
    ASSERT_EQ(drawn.size(), inTurn.size()) << c.what;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != inTurn[i];
    EXPECT_EQ(differing, 0u) << c.what;
  }

  const Ref<TOrderEngine> starter = Make<TOrderEngine>();
  starter->Project = project_.get();
  ASSERT_TRUE(starter->StartEarlyPictureDecode(item, {0, 0, 320, 240}, early));
  DropEarlyPictureDecode();
  EXPECT_FALSE(EarlyPictureDecodeWaiting()) << "let go when no render asked for it";

  // A damaged picture: the early decode fails, and the render decodes and reports it itself.
  {
    std::ofstream damaged(folder_ + "kaputt.bmp", std::ios::binary);
    damaged << "BM kein Bild";
  }
  picture->PrintPictureSettings().PictureFile = "kaputt.bmp";
  TOwned<TRenderPageTemplateList> damagedPages = Pages();
  ASSERT_TRUE(starter->StartEarlyPictureDecode(*damagedPages->Item(0), {0, 0, 320, 240}, early));
  const Ref<TOrderEngine> engine = Make<TOrderEngine>();
  engine->Project = project_.get();
  engine->BeginPage(*damagedPages->Item(0));
  std::vector<TUndrawnPicture> undrawn;
  TRenderContext context = early;
  context.UndrawnPictures = &undrawn;
  engine->RenderPage(*damagedPages->Item(0), engine->PageBitmap, context);
  std::remove((folder_ + "kaputt.bmp").c_str());
  ASSERT_EQ(undrawn.size(), 1u);
  EXPECT_NE(undrawn[0].FileName.find("kaputt.bmp"), std::string::npos);
  EXPECT_FALSE(undrawn[0].Reason.empty());
  EXPECT_FALSE(EarlyPictureDecodeWaiting());

  // A page without a picture starts nothing.
  picture->PrintPictureSettings().PictureFile.clear();
  TOwned<TRenderPageTemplateList> emptyPages = Pages();
  EXPECT_FALSE(starter->StartEarlyPictureDecode(*emptyPages->Item(0), {0, 0, 320, 240}, early));
  EXPECT_FALSE(EarlyPictureDecodeWaiting());
}

}  // namespace
}  // namespace ost
