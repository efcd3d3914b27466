// What one render of a page is drawn for: the day the page shows as today (highlighted in calendar
// grids that allow it), the element render mode, the resolution and a cancel flag another thread
// may set. The render applies it to its own prepared copy of the page, never to the project's
// templates, so a project is only read while its pages are drawn and two threads may draw pages of
// one project at once (each with its own engine).
//
// Threads: a context belongs to the render that uses it; only Cancel's target is written from other
// threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "pages/PrintWizardElement.h"
#include "platform/FloatTypes.h"
#include "platform/Localizer.h"

namespace ost {

struct TUndrawnPicture;
class TCalendarEventTreeList;

struct TRenderContext {
  // The day calendar grids highlight; none: the grids keep their stored highlight.
  std::optional<TDateTime> Today;
  std::uint8_t Mode = kRenderModeOutput;
  // Dots per inch of the page copy; 0: the engine's own resolution.
  double Resolution = 0;
  // Set by another thread to stop the render after the element being drawn; may be nil.
  const std::atomic<bool>* Cancel = nullptr;
  // Gets the pictures the page's elements could not decode (their placeholders drawn instead), each
  // element's in page order; may be nil.
  std::vector<TUndrawnPicture>* UndrawnPictures = nullptr;
  // The calendar events the page's grids show in place of the project's trees (the render's own,
  // refreshed copies); nil: the project's.
  TCalendarEventTreeList* EventTrees = nullptr;
  // The language of the project's texts: the grids break their event texts by its hyphenation only.
  std::int32_t TextLanguage = kLanguageGerman;

  bool Cancelled() const { return Cancel && Cancel->load(std::memory_order_relaxed); }
};

}  // namespace ost
