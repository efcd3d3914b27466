// The metadata segments of a JPEG file: the EXIF block (APP1 starting "Exif\0\0"), the IPTC block
// (APP13 starting "Photoshop 3.0\0") and the comment (COM). Only the header is read: the walk stops
// at the first scan (SOS) or the end of the image, so the picture data is never touched, and every
// other segment is skipped by seeking over it.
//
// Each segment's bytes are kept as the file holds them from the two length bytes on, so a kept
// segment's first two bytes are its length word. Of each kind the first segment counts. A segment
// cut short by the end of the file ends the walk; what was found before it stays.
//
//   TJpegMetaSegments s;
//   if (ReadJpegMetaSegments(stream, s) && !s.Exif.empty()) ...
#pragma once

#include <string>
#include <string_view>

namespace ost {

class TStream;

struct TJpegMetaSegments {
  std::string Exif;     // empty when the file has none
  std::string Iptc;
  std::string Comment;
};

// Walks the header segments of the JPEG in Stream from its current position. False when the stream
// does not start with the JPEG start marker; a damaged file after it gives the segments found so far.
bool ReadJpegMetaSegments(TStream& stream, TJpegMetaSegments& segments);
// The same over bytes in memory.
bool ReadJpegMetaSegments(std::string_view bytes, TJpegMetaSegments& segments);
// The same over a file; False when it cannot be opened or is no JPEG.
bool ReadJpegMetaSegmentsFromFile(const std::string& fileName, TJpegMetaSegments& segments);

}  // namespace ost
