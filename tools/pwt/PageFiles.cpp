#include "pwt/PageFiles.h"

#include <algorithm>
#include <charconv>

#include "ToolText.h"
#include "desktop/PrintWizardPictureEngine.h"
#include "framework/ErrorCounter.h"
#include "pages/CalendarPageRender.h"
#include "pages/RenderContext.h"
#include "platform/Streams.h"

namespace ost::tools {

namespace {

int Fail(const std::string& message) { return FailLine("pwttool", message); }

bool ParsePageNumber(std::string_view text, std::int32_t& number) {
  if (text.empty() || text.size() > 9) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() && number >= 1;
}

// The texts (in the program's language) of the errors of Kind the engine reported from the First on.
std::vector<std::string> ErrorsSince(TErrorCounter& counter, TErrorType kind, std::int32_t first) {
  std::vector<std::string> texts;
  for (std::int32_t i = first; i < counter.GetCount(kind); ++i) {
    std::string text;
    std::int32_t code = 0;
    TObject* data = nullptr;
    if (counter.GetError(i, kind, text, code, data)) texts.push_back(text);
  }
  return texts;
}

}  // namespace

bool ParsePageRange(std::string_view text, TPageRange& range) {
  if (text == "all") {
    range = TPageRange{};
    return true;
  }
  const std::size_t dash = text.find('-');
  TPageRange parsed;
  if (!ParsePageNumber(text.substr(0, dash), parsed.First)) return false;
  parsed.Last = parsed.First;
  if (dash != std::string_view::npos && (!ParsePageNumber(text.substr(dash + 1), parsed.Last) || parsed.Last < parsed.First))
    return false;
  range = parsed;
  return true;
}

int WritePageFiles(TRenderPageTemplateList& layout, const TPageFiles& files, int width, int height,
                   const std::string& folder, const std::string& projectName, const std::string& listName,
                   const std::vector<std::string>& inputs) {
  const std::int32_t count = layout.GetCount();
  const std::int32_t last = files.Range.Last == 0 ? count : files.Range.Last;
  if (files.Range.First > count || last > count)
    return Fail(projectName + ": no page " + std::to_string(std::max(files.Range.First, last)) + " (" +
                std::to_string(count) + " pages)");
  // The engine's settings: the page size in pixels at the resolution every calendar page is drawn
  // at, so a page file is the page pwttool render draws at that size.
  TOwned<TPrintWizardPictureEngineProperties> settings = MakeOwned<TPrintWizardPictureEngineProperties>();
  settings->OutputFolder = folder;
  if (!files.Prefix.empty()) settings->FilePrefix = files.Prefix;
  settings->Width = width;
  settings->Height = height;
  settings->Unit = muPixels;
  settings->Resolution = kCalendarPageResolution;
  const TOwned<TPngPictureFileWriter> png = MakeOwned<TPngPictureFileWriter>();
  settings->SetWriter(png.get());
  auto* writer = dynamic_cast<TPngPictureFileWriter*>(settings->Writer.get());
  if (!writer) return Fail(folder + ": no writer for PNG files");
  // A page written over one of the run's own files would destroy it.
  for (std::int32_t number = files.Range.First; number <= last; ++number)
    for (const std::string& input : inputs)
      if (const std::string name = MakePageFileName(*settings, number); SameFile(name, input))
        return Fail(name + ": it is one of the input files");

  TOwned<TErrorCounter> counter = MakeOwned<TErrorCounter>();
  const Ref<TPrintWizardPictureEngine> engine = Make<TPrintWizardPictureEngine>();
  engine->SetProperties(settings.get());
  engine->SetErrorCounter(counter.get());
  for (std::int32_t number = files.Range.First; number <= last; ++number) {
    TRenderPageTemplateListItem& item = *layout.Item(number - 1);
    std::vector<TUndrawnPicture> undrawn;
    TRenderContext context;
    context.Resolution = kCalendarPageResolution;
    context.UndrawnPictures = &undrawn;
    const std::int32_t hints = counter->GetCount(etHint);
    engine->PageNumber = number;
    engine->BeginPage(item);
    // The finished page goes to the engine's writer (PageRendered, SavePage).
    engine->RenderPage(item, engine->PageBitmap, context);
    std::string name;
    engine->GetFileName(name);
    // The engine's hint that the file is replaced holds only once the page is written: a page that
    // fails leaves the old file as it was, and its one line says why.
    if (counter->HasCriticalErrors()) {
      const std::vector<std::string> errors = ErrorsSince(*counter, etCriticalError, 0);
      // The engine's message names the file or the folder; the writer's says why a file was not saved.
      return Fail(errors.front() + (writer->LastError.empty() ? "" : " " + writer->LastError));
    }
    for (const std::string& hint : ErrorsSince(*counter, etHint, hints)) FailLine("pwttool", hint);
    PrintLine(name);
    ReportPagePictures(listName, item, undrawn);
  }
  return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the listing");
}

void ReportPagePictures(const std::string& listName, const TRenderPageTemplateListItem& item,
                        const std::vector<TUndrawnPicture>& undrawn) {
  std::string missing;
  const std::vector<std::string> notFound = FindMissingPageFiles(item);
  for (const std::string& name : notFound) missing += (missing.empty() ? "" : ", ") + name;
  if (!missing.empty()) FailLine("pwttool", listName + ": pictures not found: " + missing);
  // Pictures that are there but were refused (too large for their box, damaged): one line each.
  for (const TUndrawnPicture& picture : undrawn)
    if (std::find(notFound.begin(), notFound.end(), picture.FileName) == notFound.end())
      FailLine("pwttool", picture.FileName + ": picture not drawn: " + picture.Reason);
}

}  // namespace ost::tools
