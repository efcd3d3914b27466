// The metadata container of MP3 files: their ID3v1 tags, read through the sound tag reader
// (SoundTagData.h) and shown as one tag list per tag format ("ID3v1").
//
// Stored form: the load state byte; when it is 1, a sub-chunk with ID 0 holding the tag data.
#pragma once

#include "persistence/metadata/MetaDataImp.h"
#include "persistence/metadata/SoundTagData.h"

namespace ost {

inline constexpr TGUID kMP3MetaDataGUID{"{45C3DE80-766C-4A95-A738-93CABE1934AC}"};

class TMP3MetaDataContainer : public Implements<TParseMetaDataContainer, IInterfaceIdent> {
  OST_CLASS(TMP3MetaDataContainer, TParseMetaDataContainer)

 public:
  TGUID GetGUID() override { return kMP3MetaDataGUID; }
  // Reads the file's ID3v1 tags; load state 1 when the file could be read as an MP3, else 2.
  bool LoadFromFile(const std::string& fileName) override;
  bool SaveToZirpStream(IZirpStream& stream) override;
  bool LoadFromZirpStream(IZirpStream& stream) override;
  void Parse() override;

  // The tags; used with the container locked.
  TSoundTagData& TagData() { return tagData_; }

 private:
  TSoundTagData tagData_;
};

// Makes one MP3 container for files named ".mp3" (any case).
class TMP3MetaDataCreator : public TMetaDataCreator {
  OST_CLASS(TMP3MetaDataCreator, TMetaDataCreator)

 public:
  TGUID GetGUID() override { return kMP3MetaDataGUID; }
  bool AcceptsFile(const std::string& fileName) override;
  Ref<IMetaDataContainer> CreateContainer() override;
};

}  // namespace ost
