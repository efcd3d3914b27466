// A laid-out project as text, one line per output page: the page number, the template's caption,
// the first and the last day of the page (YYYY-MM-DD) and the picture files its elements show
// (those that take a picture-list object), each
// field after a tab. Pages without dates (a plain renderer's items) show "-" for both days. A
// picture is named by its stored file name, once per page.
//
// Threads: none of its own.
#pragma once

#include <string>
#include <vector>

#include "pages/RenderPageTemplateList.h"

namespace ost {

std::string FormatPageLayoutLine(TRenderPageTemplateListItem& item);
std::vector<std::string> FormatPageLayout(const TRenderPageTemplateList& list);

}  // namespace ost
