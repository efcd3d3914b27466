// The picture class of video files. Video files are registered in the picture-format list so that a
// picture of a video's current frame could be loaded like any picture; this build has no video player
// to take that frame from, so every load empties its target and raises EInvalidGraphic (SVideoStillUnavailable).
//
//   InitVideoImageModule();                       // at start-up: avi, mov, mpg, mpeg, wmv
//   CreateGraphicByExtension("film.avi")->LoadFromFile("film.avi", pixels);   // raises
#pragma once

#include <string>

#include "platform/codecs/PictureFormats.h"

namespace ost {

inline constexpr const char* SVideoStillUnavailable =
    "Aus dem Video \"%s\" kann kein Standbild genommen werden: Videos können hier nicht abgespielt werden.";
// The same for video data that comes without a file name.
inline constexpr const char* SVideoDataStillUnavailable =
    "Aus einem Video kann kein Standbild genommen werden: Videos können hier nicht abgespielt werden.";

class TVideoImage : public TGraphic {
  OST_CLASS(TVideoImage, TGraphic)
 public:
  // Raises without reading the file: a video can be large, and nothing here could decode it.
  void LoadFromFile(const std::string& fileName, TPictureTarget& target) override;
  void LoadFromSource(const TPictureSource& source, TPictureTarget& target) override;
};

// Registers the video formats with TVideoImage: "avi" ("AVI-Video"), "mov" ("Quicktime Video"),
// "mpg" and "mpeg" ("MPG-Video"), "wmv" ("Windows Media Video").
void InitVideoImageModule();
// Removes every format of TVideoImage from the picture-format list.
void FinalizeVideoImageModule();

}  // namespace ost
