// Feeds arbitrary bytes to the JPEG metadata readers: the header walk, and the EXIF and IPTC parsers
// over the segments it finds and over the input itself, with the texts built from them. Every path
// must end without a crash, an out-of-bounds read, a hang or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "persistence/metadata/ExifReader.h"
#include "persistence/metadata/ExifTools.h"
#include "persistence/metadata/IptcReader.h"
#include "persistence/metadata/JpegSegments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ost::TJpegMetaSegments segments;
  ost::ReadJpegMetaSegments(input, segments);
  for (const std::string_view exifBytes : {std::string_view(segments.Exif), input}) {
    ost::TExifData exif;
    exif.Parse(exifBytes);
    ost::BuildPreparedExifItems(exif);
    ost::BuildRawExifItems(exif);
  }
  std::vector<ost::TIptcRecord> records;
  for (const std::string_view iptcBytes : {std::string_view(segments.Iptc), input}) ost::ParseIptc(iptcBytes, records);
  return 0;
}
