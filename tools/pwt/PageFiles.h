// pwttool render --pages: the pages of a laid-out calendar project written as numbered picture files
// by the picture engine (desktop/PrintWizardPictureEngine.h), and what the render verbs say about the
// pictures of a drawn page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pages/PageElementCustomImage.h"
#include "pages/RenderPageTemplateList.h"

namespace ost::tools {

// Pages First to Last of a layout, counted from 1 as pwttool layout numbers them; Last 0: to the
// layout's last page.
struct TPageRange {
  std::int32_t First = 1;
  std::int32_t Last = 0;
};

// What --pages and --prefix ask for.
struct TPageFiles {
  TPageRange Range;
  std::string Prefix;  // the engine's default ("Bild") when empty
};

// "all", "N" or "N-M" (1 <= N <= M, at most nine digits each); False for anything else.
bool ParsePageRange(std::string_view text, TPageRange& range);

// Writes the pages Files asks for of Layout (laid out from ProjectName over the picture list ListName)
// at Width x Height pixels into Folder, one PNG file each, named by the picture engine: Folder/ +
// prefix + the page number with at least five digits + ".png". The folder is made when missing. Each
// file's name is printed on stdout as it is written; a file that was there already is said on stderr
// (the engine's hint) and replaced. No file is written when a page of the range is not in the layout
// or a page's name is one of Inputs (the run's own files). Answers the exit status; a failure is one
// line on stderr naming the file and why, after which no more pages are written.
int WritePageFiles(TRenderPageTemplateList& layout, const TPageFiles& files, int width, int height, const std::string& folder,
                   const std::string& projectName, const std::string& listName,
                   const std::vector<std::string>& inputs);

// Says on stderr which picture-list files of a drawn page were not found (one line, ListName's) and
// names each picture that was found but not drawn (a line each, with the reason).
void ReportPagePictures(const std::string& listName, const TRenderPageTemplateListItem& item,
                        const std::vector<TUndrawnPicture>& undrawn);

}  // namespace ost::tools
