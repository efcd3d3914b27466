#include "persistence/VideoImage.h"

namespace ost {

void TVideoImage::LoadFromFile(const std::string& fileName, TPictureTarget& target) {
  target.Allocate(0, 0);
  throw EInvalidGraphic(Format(SVideoStillUnavailable, {fileName}));
}

void TVideoImage::LoadFromSource(const TPictureSource&, TPictureTarget& target) {
  target.Allocate(0, 0);
  throw EInvalidGraphic(SVideoDataStillUnavailable);
}

void InitVideoImageModule() {
  const TClass video = TVideoImage::StaticClass();
  RegisterPictureFormat("avi", "AVI-Video", video);
  RegisterPictureFormat("mov", "Quicktime Video", video);
  RegisterPictureFormat("mpg", "MPG-Video", video);
  RegisterPictureFormat("mpeg", "MPG-Video", video);
  RegisterPictureFormat("wmv", "Windows Media Video", video);
}

void FinalizeVideoImageModule() { UnregisterPictureClass(TVideoImage::StaticClass()); }

}  // namespace ost
