/*
 * Parses open-dialog filter strings into description and mask entries, normalises them and writes
 * them back, and collects the extensions of their masks. ParseFilter feeds both Build and
 * GetFilterExtensions. Build sorts the entries, drops duplicate masks and merges neighbours with a
 * common description prefix. It then adds the all-supported entry from AllSupportedEntry before
 * them and the all-files entry after them. All comparisons fold ASCII letters only.
 */
#include "framework/FileFilterTools.h"

#include <algorithm>

#include "platform/SysUtils.h"

namespace ost {
namespace {

// Text gives the entry back in filter form and is also the key Build sorts by.
struct TFilterEntry {
  std::string Description;
  std::string Masks;
  std::string Text() const { return Description + '|' + Masks + '|'; }
};

char FoldChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The platform's CompareText order: bytes compared with ASCII letters folded.
bool LessText(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return static_cast<unsigned char>(FoldChar(x)) <
                                                                  static_cast<unsigned char>(FoldChar(y)); });
}

bool SameText(std::string_view a, std::string_view b) { return !LessText(a, b) && !LessText(b, a); }

// Keeps empty parts: "a;;b" gives "a", "", "b", and an empty text gives one empty part.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// With an odd number of parts the last description gets empty masks: "A|*.a|B" gives (A, *.a) and
// (B, "").
std::vector<TFilterEntry> ParseFilter(std::string_view filter) {
  std::vector<TFilterEntry> entries;
  if (filter.empty()) return entries;
  std::vector<std::string> parts = Split(filter, '|');
  if (filter.back() == '|') parts.pop_back();  // nothing follows the closing "|"
  for (std::size_t i = 0; i < parts.size(); i += 2)
    entries.push_back({parts[i], i + 1 < parts.size() ? parts[i + 1] : std::string()});
  return entries;
}

// The description with everything from its last "(" cut off; empty when it has none.
std::string DescriptionPrefix(const std::string& description) {
  const std::size_t paren = description.rfind('(');
  return paren == std::string::npos ? std::string() : description.substr(0, paren);
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
    if (i > 0) text += separator;
    text += parts[i];
  }
  return text;
}

std::string AllSupportedEntry(const std::vector<TFilterEntry>& entries, std::string_view caption, bool combineMasks) {
  std::vector<std::string> masks;
  for (const TFilterEntry& entry : entries)
    for (std::string& mask : Split(entry.Masks, ';'))
      if (!mask.empty()) masks.push_back(std::move(mask));
  // std::unique removes only adjacent duplicates, so the sort must come first; stable_sort makes
  // the first-seen spelling of "*.JPG" and "*.jpg" the one kept.
  std::stable_sort(masks.begin(), masks.end(), LessText);
  masks.erase(std::unique(masks.begin(), masks.end(), SameText), masks.end());
  if (combineMasks) MergeFilterMasks(masks);
  // With five masks the description shows the first four followed by SFilterEtc, while the mask
  // part after "|" lists all five.
  std::string shown = Join(masks, ", ", 4);
  if (masks.size() > 4) shown += std::string(" ") + SFilterEtc;
  return Format("%s%s|%s|", {caption, " (" + shown + ")", Join(masks, ";", masks.size())});
}

std::string Build(std::string_view filter, std::string_view allCaption, std::string_view allFilesCaption,
                  bool combineMasks) {
  std::vector<TFilterEntry> entries = ParseFilter(filter);
  // Sorting by the whole text puts equal descriptions side by side for the merge below;
  // stable_sort keeps input order among equal texts.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TFilterEntry& a, const TFilterEntry& b) { return LessText(a.Text(), b.Text()); });
  // Of entries with equal masks the last one stays.
  std::vector<TFilterEntry> unique;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // An entry is dropped when any later sorted entry has the same masks ignoring case, so of
    // three "*.x" entries only the last survives.
    const bool repeatedLater = std::any_of(entries.begin() + static_cast<std::ptrdiff_t>(i) + 1, entries.end(),
                                           [&](const TFilterEntry& e) { return SameText(e.Masks, entries[i].Masks); });
    if (!repeatedLater) unique.push_back(entries[i]);
  }
  // Runs backwards so a merged entry is compared again with its own predecessor: three "JPEG
  // (...)" neighbours end as one. Descriptions without "(" all give an empty prefix and merge too.
  for (std::size_t i = unique.size(); i-- > 1;) {
    TFilterEntry& earlier = unique[i - 1];
    const TFilterEntry& later = unique[i];
    const std::string prefix = DescriptionPrefix(earlier.Description);
    if (prefix != DescriptionPrefix(later.Description)) continue;
    const std::string masks = earlier.Masks + ';' + later.Masks;
    // "JPEG (*.jpeg)|*.jpeg" and "JPEG (*.jpg)|*.jpg" become "JPEG (*.jpeg;*.jpg)|*.jpeg;*.jpg".
    earlier = {prefix + '(' + masks + ')', masks};
    unique.erase(unique.begin() + static_cast<std::ptrdiff_t>(i));
  }
  std::string result;
  if (!allCaption.empty()) result += AllSupportedEntry(unique, allCaption, combineMasks);
  for (const TFilterEntry& entry : unique) result += entry.Text();
  if (!allFilesCaption.empty()) result += std::string(allFilesCaption) + " (*.*)|*.*";
  std::erase_if(result, [](char c) { return c == '\r' || c == '\n'; });
  return result;
}

}  // namespace

std::string BuildFileFilter(std::string_view filter, std::string_view allCaption, std::string_view allFilesCaption,
                            bool combineMasks) {
  return Build(filter, allCaption, allFilesCaption, combineMasks);
}

std::string BuildAllFilesFilterEntry(std::string_view filter, std::string_view allCaption, bool combineMasks) {
  // The first entry ends at the second "|"; with fewer than two the whole built string is
  // returned.
  const std::string built = Build(filter, allCaption, {}, combineMasks);
  const std::size_t first = built.find('|');
  if (first == std::string::npos) return built;
  const std::size_t second = built.find('|', first + 1);
  return second == std::string::npos ? built : built.substr(0, second + 1);
}

std::vector<std::string> GetFilterExtensions(std::string_view filter) {
  std::vector<std::string> extensions;
  for (const TFilterEntry& entry : ParseFilter(filter))
    for (const std::string& mask : Split(entry.Masks, ';')) {
      // The extension follows the last "." of the mask: "*.tar.gz" gives "GZ", while "*" and "*."
      // give none.
      const std::size_t dot = mask.rfind('.');
      if (dot == std::string::npos || dot + 1 == mask.size()) continue;
      std::string extension = mask.substr(dot + 1);
      for (char& c : extension)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      extensions.push_back(std::move(extension));
    }
  std::sort(extensions.begin(), extensions.end(), LessText);
  extensions.erase(std::unique(extensions.begin(), extensions.end()), extensions.end());
  return extensions;
}

void MergeFilterMasks(std::vector<std::string>& masks) {
  // The key is the two characters after the first two, which are taken to be "*."; masks of two
  // characters or fewer get an empty key. Only adjacent masks are compared, so the input must
  // already be sorted.
  auto key = [](const std::string& mask) { return mask.size() > 2 ? mask.substr(2, 2) : std::string(); };
  std::vector<std::string> merged;
  for (std::size_t i = 0; i < masks.size();) {
    std::size_t end = i + 1;
    while (end < masks.size() && SameText(key(masks[end]), key(masks[i]))) ++end;
    merged.push_back(end - i > 1 ? "*." + key(masks[i]) + "*" : masks[i]);
    i = end;
  }
  masks = std::move(merged);
}

}  // namespace ost
