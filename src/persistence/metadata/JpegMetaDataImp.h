// The metadata containers of JPEG files: the EXIF block, the IPTC block and the comment. Each keeps
// the raw bytes of its segment, stores them with the document, and builds its tag lists on the first
// lookup: EXIF the lists "Exif - Aufbereitet" (readable items) and "Exif" (every entry), IPTC the
// list "IPTC", the comment the list "JPEG" with the tag "Kommentar". The JPEG creator makes them for
// files ending in ".jpg", ".jpeg" or ".jpe", reading the file's header segments once.
//
// Stored form of each container: the load state byte, then only in state 1 one sub-chunk with ID 0
// holding the raw data as a byte string (32-bit length, bytes).
//
// Threads: every operation of a container holds its critical section (MetaDataInt.h); the readers
// below them (JpegSegments.h, ExifReader.h, IptcReader.h) keep no state between calls.
//
//   RegisterJPEGMetaDataKinds(HInstance());   // at start-up, through RegisterMetaData
//   meta->GetTagValue("Exif", "Model");
#pragma once

#include <string>

#include "persistence/metadata/JpegMetaDataInt.h"
#include "persistence/metadata/JpegSegments.h"
#include "persistence/metadata/MetaDataImp.h"

namespace ost {

inline constexpr TGUID kExifMetaDataContainerGUID{"{99D50C0F-6693-412B-8EE3-A806E649DDD3}"};
inline constexpr TGUID kIPTCMetaDataContainerGUID{"{6A1F7D64-D121-48A6-8A4E-B6A5DEE2A2A2}"};
inline constexpr TGUID kJPEGCommentMetaDataContainerGUID{"{0A862981-3523-4544-8DC4-D2B862CD9133}"};

inline constexpr const char* SExifListName = "Exif";
inline constexpr const char* SIPTCListName = "IPTC";
inline constexpr const char* SJPEGListName = "JPEG";
inline constexpr const char* SKommentar = "Kommentar";

// What the three kinds share: the raw segment data and its stored form.
class TJpegSegmentContainer : public TParseMetaDataContainer {
  OST_CLASS(TJpegSegmentContainer, TParseMetaDataContainer)

 public:
  bool SaveToZirpStream(IZirpStream& stream) override;
  bool LoadFromZirpStream(IZirpStream& stream) override;
  // The base step, then the kind's own segment of the file's header (TakeSegments); True when the
  // container has data.
  bool LoadFromFile(const std::string& fileName) override;
  // Sets the container's data from its segment among those of a file.
  virtual void TakeSegments(const TJpegMetaSegments& segments) = 0;

 protected:
  // Stores Data as the raw data with its load state, and drops the lists built from older data.
  void StoreRaw(std::string data, std::uint8_t state);
  std::string GetRaw();

  std::string raw_;
};

class TExifMetaDataContainer
    : public Implements<TJpegSegmentContainer, IInterfaceIdent, IExifMetaDataContainer, IExifDataSource> {
  OST_CLASS(TExifMetaDataContainer, TJpegSegmentContainer)

 public:
  TGUID GetGUID() override { return kExifMetaDataContainerGUID; }
  void SetExifData(const std::string& data) override;
  std::string GetExifData() override { return GetRaw(); }
  void TakeSegments(const TJpegMetaSegments& segments) override;
  void Parse() override;
  // List "Exif": "Thumbnail" answers the thumbnail's bytes, an empty "DateTimeOriginal" the image's
  // DateTime when that is a valid date; everything else the stored value.
  std::string GetDisplayTagValue(const std::string& listName, const std::string& tagName) override;

 private:
  std::string thumbnail_;
  std::string dateTime_;  // the image's DateTime entry as stored
};

class TIPTCMetaDataContainer
    : public Implements<TJpegSegmentContainer, IInterfaceIdent, IIPTCMetaDataContainer, IIPTCDataSource> {
  OST_CLASS(TIPTCMetaDataContainer, TJpegSegmentContainer)

 public:
  TGUID GetGUID() override { return kIPTCMetaDataContainerGUID; }
  void SetIPTCData(const std::string& data) override;
  std::string GetIPTCData() override { return GetRaw(); }
  void TakeSegments(const TJpegMetaSegments& segments) override;
  void Parse() override;
};

class TJPEGCommentMetaDataContainer
    : public Implements<TJpegSegmentContainer, IInterfaceIdent, IJPEGCommentMetaDataContainer,
                        IJPEGCommentDataSource> {
  OST_CLASS(TJPEGCommentMetaDataContainer, TJpegSegmentContainer)

 public:
  TGUID GetGUID() override { return kJPEGCommentMetaDataContainerGUID; }
  void SetCommentData(const std::string& data) override;
  std::string GetCommentData() override { return GetRaw(); }
  // A file without a comment segment changes nothing.
  void TakeSegments(const TJpegMetaSegments& segments) override;
  void Parse() override;
};

// Makes the three containers for JPEG files; identified by the EXIF container's GUID.
class TJPEGMetaDataCreator : public TMetaDataCreator {
  OST_CLASS(TJPEGMetaDataCreator, TMetaDataCreator)

 public:
  TGUID GetGUID() override { return kExifMetaDataContainerGUID; }
  // True for the extensions ".jpg", ".jpeg" and ".jpe" in any letter case.
  bool AcceptsFile(const std::string& fileName) override;
  // Reads the file's header segments once and appends an EXIF, an IPTC and a comment container, in
  // this order, each only when the file has that segment with data.
  void AddContainers(const std::string& fileName, const Ref<IInterfaceList>& containers) override;
  // A new, empty EXIF container.
  Ref<IMetaDataContainer> CreateContainer() override;
};

}  // namespace ost
