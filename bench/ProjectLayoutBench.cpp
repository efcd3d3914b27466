// Laying a 12-month calendar project out over a picture list of 2,000 pictures, as the desktop
// program does before every wallpaper: twelve month page nodes, each page with two pictures and a
// month grid, walked with wrap-around on. Target: under 20 ms.
#include <benchmark/benchmark.h>

#include "desktop/ProgramModules.h"
#include "framework/AfterInitialization.h"
#include "framework/FileReferencesInt.h"
#include "framework/StringListImp.h"
#include "pages/CalendarEventTools.h"
#include "pages/PrintWizardElement.h"
#include "pages/RenderObjectInt.h"
#include "pages/VirtualProjectRenderer.h"

namespace ost {
namespace {

// Number of picture items in the list the layout walks; each gets its own file name.
constexpr int kPictures = 2000;

class TBenchPicture : public Implements<TCustomTreeItem, IFileReferences> {
  OST_CLASS(TBenchPicture, TCustomTreeItem)

 public:
  std::string File;
  std::string GetFileName() override { return File; }
  void SetFileName(const std::string& name) override { File = name; }
  Ref<IStringList> GetFileNames() override { return nullptr; }
  void ReplaceFileName(const std::string&, const std::string&) override {}
  Ref<IStringList> GetStoredFileNames() override { return nullptr; }
  std::string GetStoredFileName() override { return File; }
  void AddFileName(const std::string& name) override { File = name; }
  std::int32_t GetFileCount() override { return 1; }
  Ref<IStringList> GetAllFileNames() override { return nullptr; }
};

// A picture slot that takes the next picture.
class TBenchPictureElement : public Implements<TPageElement, IRenderObjectConsumer> {
  OST_CLASS(TBenchPictureElement, TPageElement)

 public:
  // Returning true marks this slot as one that takes an object from the picture list.
  bool ConsumesObject() override { return true; }
};

// A month grid: the next page starts on the first of the following month.
class TBenchMonthElement : public Implements<TPrintWizardElement, INextCalendarDate> {
  OST_CLASS(TBenchMonthElement, TPrintWizardElement)

 public:
  bool Render(const Ref<IBitmap32>&, const TRect&, TRect&) override { return false; }
  // Finds the next date from this element's own calendar date, so each page advances the layout by
  // one month.
  void GetNextDate(TDateTime& date) override {
    const TCalendarDay day = DecodeCalendarDay(GetCalendarDate());
    // December rolls into the next year: month 12 of year Y gives January 1 of Y+1, while month 3
    // gives April 1 of the same year.
    date = day.Month == 12 ? EncodeCalendarDay(day.Year + 1, 1, 1) : EncodeCalendarDay(day.Year, day.Month + 1, 1);
  }
};

void BM_LayOutTwelveMonthsOver2000Pictures(benchmark::State& state) {
  {
    // Declared first in the block, so it is destroyed last, after the project and the picture
    // tree.
    const TProgramModulesScope modules(TProgramModules::Pages);
    TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    project->Settings().StartDate->Value->Date = EncodeCalendarDay(2026, 1, 1);
    // Page template 0 gets ID 1, the ID that each of the twelve structure pages below refers to.
    TPrintWizardPageTemplate* page = project->PrintPage(0);
    page->SetID(1);
    page->Elements().Add(New<TBenchPictureElement>());
    page->Elements().Add(New<TBenchPictureElement>());
    page->Elements().Add(New<TBenchMonthElement>());
    for (int m = 0; m < 12; ++m) {
      const Ref<ITreeItem> pageItem = CreateStructureElement(TPageTemplateStructureElementPage::StaticClass()->ClassName());
      dynamic_cast<TPageTemplateStructureElementPage*>(pageItem->GetSelf())->SetPageTemplateID(1);
      project->Structure().GetItems()->Add(pageItem);
    }
    // Built once, outside the timed loop, so only renderer creation and layout are measured.
    const Ref<ITree> pictures = Make<TInterfacedTree>();
    for (int i = 0; i < kPictures; ++i) {
      Ref<TBenchPicture> picture = Make<TBenchPicture>();
      picture->File = "bild" + std::to_string(i) + ".jpg";
      pictures->GetItems()->Add(Ref<ITreeItem>(picture.get()));
    }
    std::int64_t pages = 0;
    for (auto _ : state) {
      // A fresh renderer on each iteration keeps any state from carrying over between runs.
      Ref<TSlideShowVirtualProjectRenderer> renderer = CreateCalendarProjectRenderer();
      renderer->SetProject(project.get());
      renderer->ObjectTree = pictures;
      TOwned<TRenderPageTemplateList> list = renderer->Execute();
      pages += list->GetCount();
    }
    // Pages per iteration on average; summing them in the loop also keeps each Execute result in
    // use.
    state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
  }
}
BENCHMARK(BM_LayOutTwelveMonthsOver2000Pictures)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ost
