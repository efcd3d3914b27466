/*
 * Turns a laid-out page list into text lines. FormatPageLayout walks the list and hands each
 * non-null item to FormatPageLayoutLine, which joins with tabs the page number, the caption, the
 * date range of calendar items and the distinct stored file names of the page's elements.
 */
#include "pages/PageLayoutTools.h"

#include <algorithm>

#include "framework/FileReferencesInt.h"
#include "framework/OwnerTools.h"
#include "pages/CalendarEventTools.h"

namespace ost {

std::string FormatPageLayoutLine(TRenderPageTemplateListItem& item) {
  // Index counts from 0, so the item at Index 0 prints as page 1.
  std::string line = std::to_string(item.Index + 1) + "\t";
  if (item.PageTemplate()) line += GetPageTemplateCaption(*item.PageTemplate());
  if (auto* dated = dynamic_cast<TCalendarRenderPageTemplateListItem*>(&item))
    line += "\t" + FormatIsoDate(dated->Date) + "\t" + FormatIsoDate(dated->LastDate);
  else
    line += "\t-\t-";
  std::vector<std::string> files;
  for (int i = 0; i < item.Elements().GetCount(); ++i) {
    TRenderPageElementListItem* element = item.Elements().Item(i);
    // Only elements that show an object use it; the others merely pass the list position on.
    if (!element || !element->RenderObject || !element->Element || !ObjectAs<INeedRenderObject>(element->Element))
      continue;
    // A render object without IFileReferences adds nothing to the line.
    const Ref<IFileReferences> refs = QueryAs<IFileReferences>(element->RenderObject.get());
    if (!refs) continue;
    // A caption beside its picture names the same file once.
    std::string name = refs->GetStoredFileName();
    // The linear search keeps first-seen order: stored names a, b, a give "\ta\tb".
    if (std::find(files.begin(), files.end(), name) == files.end()) files.push_back(std::move(name));
  }
  for (const std::string& name : files) line += "\t" + name;
  return line;
}

std::vector<std::string> FormatPageLayout(const TRenderPageTemplateList& list) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(list.GetCount()));
  for (int i = 0; i < list.GetCount(); ++i)
    if (TRenderPageTemplateListItem* item = list.Item(i)) lines.push_back(FormatPageLayoutLine(*item));
  return lines;
}

}  // namespace ost
