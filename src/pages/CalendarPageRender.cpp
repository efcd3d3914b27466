/*
 * Finds the calendar page for a day and draws it. The date lookup turns the page list into
 * optional dates and scans them from the last page down, pulling the span's end back to each later
 * page's date. The render builds a context for the day and passes it, with the cancel flag, the
 * event trees and the result's undrawn-picture list, to a draw callback. The pixel-size variant
 * supplies that callback through a local engine with a fixed page rect and resolution.
 */
#include "pages/CalendarPageRender.h"

#include <algorithm>

#include "framework/FileReferencesInt.h"
#include "pages/PageTemplateTools.h"
#include "pages/PrintWizardElement.h"
#include "pages/PrintWizardRenderEngine.h"
#include "persistence/FileAccessTools.h"

namespace ost {

namespace {

// An engine that draws one page into a bitmap of a fixed pixel size.
class TCalendarPageEngine : public TPrintWizardRenderEngine {
  OST_CLASS(TCalendarPageEngine, TPrintWizardRenderEngine)

 public:
  void SetPageSize(std::int32_t width, std::int32_t height) {
    width_ = width;
    height_ = height;
  }
  double GetResolution() override { return kCalendarPageResolution; }
  // The rect is 0 x 0 until SetPageSize is called.
  void GetPageRect(TRect& rect) override { rect = TRect{0, 0, width_, height_}; }

 private:
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};

}  // namespace

std::int32_t FindPageForDate(const std::vector<std::optional<TDateTime>>& pageDates, TDateTime end, TDateTime x) {
  // n-- > 0 visits size-1 down to 0 and does not run at all on an empty list.
  for (std::size_t n = pageDates.size(); n-- > 0;) {
    // A non-calendar page leaves End unchanged, so the calendar page before it also covers its
    // days.
    if (!pageDates[n]) continue;
    const TDateTime date = *pageDates[n];
    // Pages dated 1 Jan and 1 Feb, End 31 Dec: x = 15 Jan fails page 1, End becomes 1 Feb, and
    // page 0 matches. x = 1 Feb already matches page 1, so the later page wins the shared day.
    if (x > end || x < date) {
      end = date;
      continue;
    }
    return static_cast<std::int32_t>(n);
  }
  return -1;
}

std::int32_t FindPageForDate(const TPrintWizardPageTemplateProject& project, const TRenderPageTemplateList& pages,
                             TDateTime x) {
  std::vector<std::optional<TDateTime>> dates;
  dates.reserve(static_cast<std::size_t>(pages.GetCount()));
  for (int i = 0; i < pages.GetCount(); ++i) {
    const auto* page = dynamic_cast<const TCalendarRenderPageTemplateListItem*>(pages.Item(i));
    // Non-calendar items become nullopt, keeping indices aligned with Pages.
    dates.push_back(page ? std::optional<TDateTime>(page->Date) : std::nullopt);
  }
  return FindPageForDate(dates, project.Settings().EndDate->GetDate(nullptr), x);
}

std::vector<std::string> FindMissingPageFiles(const TRenderPageTemplateListItem& item) {
  std::vector<std::string> missing;
  const TRenderPageElementList& elements = item.Elements();
  for (int i = 0; i < elements.GetCount(); ++i) {
    const TRenderPageElementListItem* element = elements.Item(i);
    if (!element || !element->RenderObject) continue;
    const Ref<IFileReferences> files = QueryAs<IFileReferences>(element->RenderObject.get());
    if (!files) continue;
    std::string name = files->GetFileName();
    if (name.empty()) name = files->GetStoredFileName();
    if (name.empty() || std::find(missing.begin(), missing.end(), name) != missing.end()) continue;
    // A size below zero means file access could not open the name.
    if (GetAccessFileSize(name) >= 0) continue;
    // A name the picture list could not locate is looked for as the element looks for it when it
    // draws: in the template folders, the project's own folder among them.
    std::string found;
    if (auto* drawn = dynamic_cast<TPrintWizardElement*>(element->Element))
      ResolveTemplateFileName(name, drawn->GetProjectFileName(), found);
    if (found.empty()) missing.push_back(name);
  }
  return missing;
}

TRenderContext CalendarPageContext(const TPrintWizardPageTemplateProject& project, TDateTime date) {
  TRenderContext context;
  context.Today = date;
  context.Resolution = kCalendarPageResolution;
  context.TextLanguage = project.TextLanguage;
  return context;
}

TCalendarPageRender RenderCalendarPageForDate(const TPrintWizardPageTemplateProject& project,
                                              const TRenderPageTemplateList& pages, TDateTime date,
                                              const TCalendarPageDraw& draw, const std::atomic<bool>* cancel,
                                              TCalendarEventTreeList* eventTrees) {
  TCalendarPageRender result;
  result.PageIndex = FindPageForDate(project, pages, date);
  // Without a page for the day, nothing is drawn and Bitmap stays nil.
  if (result.PageIndex < 0) return result;
  TRenderContext context = CalendarPageContext(project, date);
  context.Cancel = cancel;
  context.EventTrees = eventTrees;
  // The draw fills this list inside result, which is returned afterwards.
  context.UndrawnPictures = &result.UndrawnPictures;
  const Ref<IBitmap32> bitmap = draw(*pages.Item(result.PageIndex), context);
  // A cancelled render keeps PageIndex but drops the bitmap.
  if (!context.Cancelled()) result.Bitmap = bitmap;
  return result;
}

TCalendarPageRender RenderCalendarPageForDate(const TPrintWizardPageTemplateProject& project,
                                              const TRenderPageTemplateList& pages, TDateTime date,
                                              std::int32_t width, std::int32_t height,
                                              const std::atomic<bool>* cancel, TCalendarEventTreeList* eventTrees) {
  const Ref<TCalendarPageEngine> engine = Make<TCalendarPageEngine>();
  engine->SetPageSize(width, height);
  // The engine is captured by reference; the lambda is only called before this function returns.
  const auto draw = [&engine](TRenderPageTemplateListItem& item, const TRenderContext& context) {
    engine->BeginPage(item);
    // The bitmap BeginPage prepared at the engine's page size.
    const Ref<IBitmap32> bitmap = engine->PageBitmap;
    engine->RenderPage(item, bitmap, context);
    return bitmap;
  };
  return RenderCalendarPageForDate(project, pages, date, draw, cancel, eventTrees);
}

}  // namespace ost
