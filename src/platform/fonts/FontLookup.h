// Finds the font file for a family name the documents use ("Arial", "Tahoma", ...) through
// fontconfig. Families that are not installed resolve to the metric-compatible free fonts the
// system's configuration names for them (Liberation for Arial, Times New Roman and Courier New,
// DejaVu otherwise). Only fonts with quadratic (TrueType) outlines are chosen.
#pragma once

#include <string>
#include <vector>

namespace ost {

struct TFontFile {
  std::string Path;
  int Index = 0;       // face index inside a font collection
  std::string Family;  // the family actually found
};

// The best TrueType match for the family and style; raises an Exception when there is none. Results
// are cached; safe to call from several threads.
TFontFile FindFontFile(const std::string& family, bool bold, bool italic);

// Makes a font file usable for this process only (a document's own fonts), counted per file: the
// file stays until RemoveApplicationFont was called as often. False when fontconfig refuses the file
// (not a font, unreadable). Lookups made before see the new fonts from then on. Safe to call from
// several threads.
bool AddApplicationFont(const std::string& path);
void RemoveApplicationFont(const std::string& path);
// The files of the process's own fonts as fontconfig holds them.
std::vector<std::string> ApplicationFontFiles();

}  // namespace ost
