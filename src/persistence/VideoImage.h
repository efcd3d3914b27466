// The picture class of video files. Video files are registered in the picture-format list, so a still
// of a video loads like any picture: the first frame of its video stream that decodes, scaled to the
// size the target asks for (platform/av/VideoStill.h). A file that holds no frame that decodes (no
// video, damaged, cut before its first picture) empties the target and raises EInvalidGraphic naming
// the file.
//
//   InitVideoImageModule();                       // at start-up: avi, mov, mpg, mpeg, wmv, mp4, ...
//   CreateGraphicByExtension("film.mp4")->LoadFromFile("film.mp4", pixels);
#pragma once

#include <string>

#include "platform/codecs/PictureFormats.h"

namespace ost {

// The file's name and what is wrong.
inline constexpr const char* SVideoStillUnavailable = "Aus dem Video \"%s\" kann kein Standbild genommen werden: %s.";
// The same for video data that comes without a file name.
inline constexpr const char* SVideoDataStillUnavailable = "Aus einem Video kann kein Standbild genommen werden: %s.";

class TVideoImage : public TGraphic {
  OST_CLASS(TVideoImage, TGraphic)
 public:
  // Decodes from the file itself: a video can be large, and only the packets up to its first
  // picture are read.
  void LoadFromFile(const std::string& fileName, TPictureTarget& target) override;
  void LoadFromSource(const TPictureSource& source, TPictureTarget& target) override;
};

// Registers the video formats with TVideoImage: "avi" ("AVI-Video"), "mov" ("Quicktime Video"),
// "mpg" and "mpeg" ("MPG-Video"), "wmv" ("Windows Media Video"), and the containers of today's
// videos: "mp4" and "m4v" ("MPEG-4-Video"), "mkv" ("Matroska-Video"), "webm" ("WebM-Video").
void InitVideoImageModule();
// Removes every format of TVideoImage from the picture-format list.
void FinalizeVideoImageModule();

}  // namespace ost
