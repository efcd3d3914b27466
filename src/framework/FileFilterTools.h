// Open-dialog filters. A filter is a string of entries, each a description, "|", the masks separated
// by ";", and "|": "JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|Bitmap (*.bmp)|*.bmp|".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ost {

// Shown after the fourth mask of the all-supported entry when there are more.
inline constexpr const char* SFilterEtc = "usw.";

// Normalises a filter: entries sorted without regard to case; of entries with equal masks only the
// last kept; neighbours with the same description before their last "(" merged into one entry listing
// both mask parts. With AllCaption an entry for every supported mask comes first (its masks sorted,
// unique, merged by MergeFilterMasks when CombineMasks; its description the caption and up to four of
// the masks), with AllFilesCaption the entry "<caption> (*.*)|*.*" comes last. Line breaks are removed.
std::string BuildFileFilter(std::string_view filter, std::string_view allCaption, std::string_view allFilesCaption,
                            bool combineMasks);
// The first entry of BuildFileFilter without an all-files entry, with its closing "|" (the
// all-supported entry when AllCaption is given).
std::string BuildAllFilesFilterEntry(std::string_view filter, std::string_view allCaption, bool combineMasks);
// The extensions of every mask, without the dot, upper-cased, sorted and unique; masks without an
// extension are left out.
std::vector<std::string> GetFilterExtensions(std::string_view filter);
// Replaces neighbours of the sorted masks whose two characters after "*." are equal without regard to
// case by one mask "*." + those two characters + "*": *.jpe, *.jpeg, *.jpg, *.png become *.jp*, *.png.
void MergeFilterMasks(std::vector<std::string>& masks);

}  // namespace ost
