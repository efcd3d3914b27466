// Our reader of IPTC blocks: the IIM datasets inside the image resource 0x0404 of an APP13 segment
// ("Photoshop 3.0\0", then "8BIM" resource blocks), read with every length checked against the block.
// The datasets of the application record (record 2) that the dataset table knows become records, in
// the order the block holds them; a repeated dataset (several keywords) gives one record each.
//
//   std::vector<TIptcRecord> records;
//   if (ParseIptc(segment, records)) ...
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "persistence/metadata/ExifTags.h"

namespace ost {

struct TIptcRecord {
  const TIptcDatasetInfo* Info = nullptr;
  std::string Data;  // the dataset's bytes as stored
  std::string Text;  // as text (UTF-8)
};

// Reads an APP13 segment as the JPEG holds it (two length bytes first). False when it yields no
// records; damaged data never raises.
bool ParseIptc(std::string_view segment, std::vector<TIptcRecord>& records);

}  // namespace ost
