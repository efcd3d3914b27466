// JPEG 2000 pictures (".jp2" files and ".jpc" codestreams) through the codec calls of JP2Codec.h. The
// picture keeps the coding settings it read, so saving it again writes them back.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/codecs/JP2Codec.h"
#include "platform/codecs/PictureFormats.h"

namespace ost {

class EJPEG2000Exception : public Exception {
 public:
  using Exception::Exception;
};

// The name of a codec result ("cJP2_Error_Invalid_Stream" for -19), or "Unbekannter Fehler:" and
// the signed code.
std::string JP2ErrorName(JP2_Error code);
// What a codec result means, for people: "JPEG-2000-Fehler: " and a short German description
// ("die Datei ist beschädigt oder unvollständig" for -19), or the signed code when it is unknown.
std::string JP2ErrorText(JP2_Error code);
// Raises EJPEG2000Exception with the text of Code unless it is 0.
void CheckJP2(JP2_Error code);

// The text of the exception when a region list is full, "%d" being kMaxRegionsOfInterest.
inline constexpr const char* kTooManyRegions = "Only %d Regions of Interest allowed!";
inline constexpr int kMaxRegionsOfInterest = 16;

struct TJP2ROI {
  std::int32_t A = 0, B = 0, C = 0, D = 0;  // in the order the caller gave them
};

// At most kMaxRegionsOfInterest regions; a further one raises Exception (kTooManyRegions).
class TJP2ROIList {
 public:
  std::int32_t EnhanceFactor = 2;

  void AddROI(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) { Add({a, b, c, d}); }
  void Add(const TJP2ROI& region);
  void InsertROI(int index, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
  void Assign(const TJP2ROIList& source) { *this = source; }
  const TJP2ROI& GetROI(int index) const { return regions_.at(static_cast<std::size_t>(index)); }
  int Count() const { return static_cast<int>(regions_.size()); }
  void Clear() { regions_.clear(); }

 private:
  void CheckRoom() const;
  std::vector<TJP2ROI> regions_;
};

class TJPEG2000Image : public TGraphic {
  OST_CLASS(TJPEG2000Image, TGraphic)
 public:
  TJPEG2000Image();

  // Decodes through the codec; every codec error raises EJPEG2000Exception with its text. The
  // picture comes out opaque; a grey picture (colour space 10) has equal red, green and blue. A
  // target that names the size it shows the picture at gets it at a reduced resolution, 1/2^R of the
  // stored size with R as large as still covers that size (on one side for a picture fitted inside).
  void LoadFromSource(const TPictureSource& source, TPictureTarget& target) override;
  bool CanSave() const override { return true; }
  // Encodes with the settings held (Colour: 3 components, else 1 grey made of the channel mean).
  std::vector<std::uint8_t> SaveToBytes(const TPictureView& picture) override;

  std::uint16_t Components = 0;
  std::int32_t BitsPerSample = 0;
  std::uint8_t SignedSamples = 0;
  bool Colour = true;
  TJP2ROIList ROIs;
  std::function<void()> OnProgress;
  // Coding settings by property key (see the .cpp for the keys read and written), with the defaults
  // of a new picture.
  std::map<short, JP2_Property_Value> Settings;
  // Whether key 15 is written (from the value of key 14).
  bool WriteKey15 = false;

 private:
  static std::uint64_t ReadCallback(std::uint8_t* buffer, std::uint64_t start, std::uint64_t count, void* param);
  static std::int32_t OutputCallback(const std::uint8_t* data, std::int16_t component, std::uint32_t row,
                                     std::uint32_t column, std::uint32_t count, void* param);
  static std::int32_t InputCallback(std::uint8_t* destination, std::int16_t component, std::uint32_t row,
                                    std::uint32_t column, std::uint32_t count, void* param);
  static std::int32_t WriteCallback(const std::uint8_t* buffer, std::uint64_t offset, std::uint64_t count, void* param);
  void Progress() {
    if (OnProgress) OnProgress();
  }

  // State of one load or save.
  const TPictureSource* source_ = nullptr;
  TColor32* pixels_ = nullptr;
  const TColor32* input_ = nullptr;
  std::uint32_t width_ = 0, height_ = 0;
  std::vector<std::uint8_t>* output_ = nullptr;
};

}  // namespace ost
