// Feeds arbitrary bytes to the JPEG metadata readers: the header walk, then the EXIF, IPTC and
// comment containers over the segment the walk found and over the input itself, each parsed into its
// tag lists. Every path must end without a crash, an out-of-bounds read, a hang or an unbounded
// allocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "desktop/ProgramModules.h"
#include "persistence/metadata/JpegMetaDataImp.h"
#include "persistence/metadata/JpegSegments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The corpus replay runs every target in one process: a start made by another target is counted.
  static const bool started = (ost::InitProgramModules(ost::TProgramModules::Documents), true);
  (void)started;
  std::string input(reinterpret_cast<const char*>(data), size);
  ost::TJpegMetaSegments segments;
  ost::ReadJpegMetaSegments(input, segments);
  for (std::string* bytes : {&segments.Exif, &input}) {
    const auto exif = ost::Make<ost::TExifMetaDataContainer>();
    exif->SetExifData(*bytes);
    exif->GetDisplayTagValue("Exif", "DateTimeOriginal");
  }
  for (std::string* bytes : {&segments.Iptc, &input}) {
    const auto iptc = ost::Make<ost::TIPTCMetaDataContainer>();
    iptc->SetIPTCData(*bytes);
    iptc->GetTagValue("IPTC", "City");
  }
  for (std::string* bytes : {&segments.Comment, &input}) {
    const auto comment = ost::Make<ost::TJPEGCommentMetaDataContainer>();
    comment->SetCommentData(*bytes);
    comment->GetTagValue("JPEG", "Kommentar");
  }
  return 0;
}
