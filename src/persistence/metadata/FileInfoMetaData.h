// The file-information container of every object's metadata: the file's creation date and time, its
// attributes and size from the file system, and the picture size that a picture object reports
// through IImageSizeInfo. Shown as the list "Datei-Informationen".
//
// Texts follow the German conventions of the system's messages: dates "dd.mm.yyyy", times
// "hh:mm:ss", sizes with "." between groups of three digits.
//
// Stored form: the load state byte; when it is 1, a sub-chunk with ID 0 holding the record's
// sub-chunk with ID 0: creation time (8 raw bytes, a Double), attributes (1 raw byte), Size
// (Double), HasSize (Boolean), Width, Height (Integer). Records that end after Size are read with
// the picture size unknown.
#pragma once

#include <cstdint>
#include <string>

#include "persistence/metadata/MetaDataImp.h"
#include "platform/FloatTypes.h"

namespace ost {

inline constexpr TGUID kFileInfoMetaDataGUID{"{A6A32454-8982-4E44-B7B0-09EFB3EB1354}"};

// Attribute bits of the record.
enum : std::uint8_t {
  kFileAttrReadOnly = 0x01,
  kFileAttrHidden = 0x02,
  kFileAttrSystem = 0x04,
  kFileAttrVolumeLabel = 0x08,
  kFileAttrDirectory = 0x10,
  kFileAttrArchive = 0x20,
  kFileAttrAny = 0x40,  // set together with any other attribute
};

// What the container knows of its file.
struct TFileInfoRecord {
  TFileInfoRecord();

  // Reads creation time (local), attributes and size of the file; False when it does not exist.
  // The picture size is left as it is.
  bool LoadFromFile(const std::string& fileName);
  std::string DateText() const;
  std::string TimeText() const;
  // "Schreibgeschützt", "Versteckt", "Archiv" as far as set, joined by ", ".
  std::string AttributeText() const;
  // The size in bytes with digit groups, followed by " Byte".
  std::string SizeText() const;
  // "<width> x <height>" when the size is known, else "nicht verfügbar".
  std::string PictureSizeText() const;

  std::string FileName;
  TDateTime CreationTime;  // today's date until read
  std::uint8_t Attributes = 0;
  double Size = 0;
  std::int32_t Width = -1;
  std::int32_t Height = -1;
  bool HasSize = false;
};

class TFileInfoMetaDataContainer : public Implements<TParseMetaDataContainer, IInterfaceIdent, IImageSizeInfo> {
  OST_CLASS(TFileInfoMetaDataContainer, TParseMetaDataContainer)

 public:
  TGUID GetGUID() override { return kFileInfoMetaDataGUID; }
  // Load state 1 when the file exists, else 2.
  bool LoadFromFile(const std::string& fileName) override;
  bool SaveToZirpStream(IZirpStream& stream) override;
  bool LoadFromZirpStream(IZirpStream& stream) override;
  // One list with creation date, creation time, attributes, size and picture size, every item even
  // when empty; nothing when the file could not be read (there is nothing true to show).
  void Parse() override;

  // IImageSizeInfo. A change drops the built lists, so the next lookup shows the new size.
  int GetWidth() override;
  void SetWidth(int value) override;
  int GetHeight() override;
  void SetHeight(int value) override;
  bool GetHasSize() override;
  void SetHasSize(bool value) override;

  // The record; used with the container locked.
  TFileInfoRecord& Info() { return info_; }

 private:
  TFileInfoRecord info_;
};

// Makes one file-information container for every non-empty file name.
class TFileInfoMetaDataCreator : public TMetaDataCreator {
  OST_CLASS(TFileInfoMetaDataCreator, TMetaDataCreator)

 public:
  TGUID GetGUID() override { return kFileInfoMetaDataGUID; }
  bool AcceptsFile(const std::string& fileName) override { return !fileName.empty(); }
  Ref<IMetaDataContainer> CreateContainer() override;
};

// Resource strings of the list.
inline constexpr const char* SFileInfoList = "Datei-Informationen";
inline constexpr const char* SFileInfoCreationDate = "Erstellungsdatum";
inline constexpr const char* SFileInfoCreationTime = "Erstellungszeit";
inline constexpr const char* SFileInfoAttributes = "Datei-Attribute";
inline constexpr const char* SFileInfoSize = "Dateigröße";
inline constexpr const char* SFileInfoPictureSize = "Originalgröße";
inline constexpr const char* SFileInfoNotAvailable = "nicht verfügbar";

}  // namespace ost
