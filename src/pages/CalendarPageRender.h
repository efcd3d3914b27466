// The one way a calendar page is drawn for a day, shared by the wallpaper changer (through its
// picture engine) and the command-line tool: the dated page whose span holds the day is found in the
// laid-out page list, a prepared copy of it is drawn at a pixel size and 96 dpi, and calendar grids
// that allow it highlight the day.
//
// A page's span runs from its own date to the next calendar page's date (the later page wins the
// day they share), the last one's to the project's end date.
//
// Threads: pages of one project may be drawn on several threads at once. The project and its page
// list are only read (each page is drawn from a copy of its template), and the dates the calendar
// trees' events keep decoded are kept so that threads may ask at once. Calendar events are not
// computed here: a caller that shows the user's own calendars refreshes copies of the project's trees
// (TRenderEventTrees) and passes them in, so the project stays as loaded.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "imaging/Bitmap32Int.h"
#include "pages/PageElementCustomImage.h"
#include "pages/PrintWizardPageTemplate.h"
#include "pages/RenderContext.h"
#include "pages/RenderPageTemplateList.h"
#include "platform/FloatTypes.h"

namespace ost {

// The page whose span holds X, searched from the last page down. PageDates holds each page's date,
// or nothing for a page that is no calendar page; End is the project's end date. -1 when no span
// holds X.
std::int32_t FindPageForDate(const std::vector<std::optional<TDateTime>>& pageDates, TDateTime end, TDateTime x);
// The same over the calendar page items of Pages and the end date of Project.
std::int32_t FindPageForDate(const TPrintWizardPageTemplateProject& project, const TRenderPageTemplateList& pages,
                             TDateTime x);

struct TCalendarPageRender {
  // The page drawn; -1 when no page's span holds the day.
  std::int32_t PageIndex = -1;
  // Width x Height pixels; nil without a page for the day or when the render was cancelled.
  Ref<IBitmap32> Bitmap;
  // The pictures of the page that were found but could not be decoded (a picture too large for the
  // decode budget of its box, a damaged file), their placeholders drawn instead.
  std::vector<TUndrawnPicture> UndrawnPictures;
};

// The picture-list files the page's elements are given that neither the file access opens nor the element's own lookup in the template folders finds (a missing
// picture is drawn as an empty white box, so this is how a user learns of it): each name once, the
// located name, else the stored one.
std::vector<std::string> FindMissingPageFiles(const TRenderPageTemplateListItem& item);

// The resolution calendar pages are drawn at, in dots per inch.
inline constexpr double kCalendarPageResolution = 96;

// Draws one page item for a render's context into a new bitmap, as a render engine does: a bitmap of
// the engine's page size (BeginPage), then the page drawn into it (RenderPage).
using TCalendarPageDraw = std::function<Ref<IBitmap32>(TRenderPageTemplateListItem& item, const TRenderContext& context)>;

// The context a calendar page is drawn in for Date: Date highlighted, kCalendarPageResolution and
// the project's text language; no cancel flag, event trees or list of undrawn pictures.
TRenderContext CalendarPageContext(const TPrintWizardPageTemplateProject& project, TDateTime date);

// Draws the page of Pages whose span holds Date through Draw, with Date as the highlighted day, at
// kCalendarPageResolution. Cancel, when given, is looked at between elements. EventTrees, when
// given, are the events the grids show instead of the project's (the caller's refreshed copies).
// Raises what the drawing raises (a missing picture, a size the bitmap layer refuses).
TCalendarPageRender RenderCalendarPageForDate(const TPrintWizardPageTemplateProject& project,
                                              const TRenderPageTemplateList& pages, TDateTime date,
                                              const TCalendarPageDraw& draw, const std::atomic<bool>* cancel = nullptr,
                                              TCalendarEventTreeList* eventTrees = nullptr);
// The same at Width x Height pixels, by an engine of that page size (the wallpaper's picture engine,
// desktop/PrintWizardPictureEngine.h, draws the same pixels at the same size).
TCalendarPageRender RenderCalendarPageForDate(const TPrintWizardPageTemplateProject& project,
                                              const TRenderPageTemplateList& pages, TDateTime date,
                                              std::int32_t width, std::int32_t height,
                                              const std::atomic<bool>* cancel = nullptr,
                                              TCalendarEventTreeList* eventTrees = nullptr);

}  // namespace ost
