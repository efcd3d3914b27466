// The tags of a sound file: a small tree of tag categories (one per tag format, "ID3v1", "ID3v2")
// holding tags with a name, a value text and the format's type number, stored in the chunked stream.
//
// Tags are read through ISoundTagReader. The sound system registers its reader in the interface
// factory; until one is registered our own ID3v1 reader serves (the last 128 bytes of the file).
// The reader hands over each tag as the raw bytes of its data with a data type, and the value texts
// are made here, the same for every reader.
//
// Stored form, each level in its own sub-chunk with ID 0: the tag data, holding the category list
// (Integer count), holding per category a sub-chunk with its name (string) and its tag list
// (Integer count), holding per tag a sub-chunk with name, value (strings) and type (4 raw bytes).
//
// Threads: plain data without a lock; it belongs to the container that holds it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "persistence/ZirpStreamInt.h"
#include "platform/Interface.h"

namespace ost {

// Tag formats (the type number of a tag).
enum : std::int32_t {
  kSoundTagID3v1 = 1,
  kSoundTagID3v2 = 2,
  kSoundTagVorbis = 3,  // Vorbis comments of Ogg, Opus and FLAC
  kSoundTagAPE = 11,
  kSoundTagMP4 = 12,
  kSoundTagRIFF = 13,  // the INFO list of WAV files
};

// How a tag's data is to be read.
enum class TSoundTagDataType : std::int32_t {
  Binary = 0,
  Integer = 1,        // 32-bit little-endian
  Float = 2,          // 32-bit IEEE
  String = 3,         // 8-bit text in the ANSI code page
  StringUtf16 = 4,    // little-endian UTF-16
  StringUtf16BE = 5,  // big-endian UTF-16 (not shown)
  StringUtf8 = 6,
  CdToc = 7,          // a CD's table of contents (not shown)
};

// One tag as a reader delivers it.
struct TSoundTagRecord {
  std::int32_t TagType = kSoundTagID3v1;
  TSoundTagDataType DataType = TSoundTagDataType::Binary;
  std::string Name;
  std::string Data;  // the raw bytes
};

// Reads the tags of a sound file. Implemented by the sound system; TID3v1TagReader until then.
class ISoundTagReader : public IInterface {
  OST_INTERFACE(IInterface, "{7E3D5A10-2B4C-4E8F-9A61-C0D2E4F6A8B1}")
  // False when the file cannot be opened as sound; else True with its tags in the reader's order.
  virtual bool ReadTags(const std::string& fileName, std::vector<TSoundTagRecord>& tags) = 0;
};

// Our own reader of ID3v1 tags: a readable regular file opens; its last 128 bytes, when they begin
// with "TAG", give the tags "Title", "Artist", "Album", "Year", "Comment" (8-bit texts without their
// padding), "Track" (ID3v1.1 only, an integer) and "Genre" (the genre number as one UTF-16 unit).
class TID3v1TagReader : public Implements<TInterfacedObject, ISoundTagReader> {
  OST_CLASS(TID3v1TagReader, TInterfacedObject)

 public:
  bool ReadTags(const std::string& fileName, std::vector<TSoundTagRecord>& tags) override;
};

inline constexpr int kID3v1TagSize = 128;

// The tags of an ID3v1 block (the last 128 bytes of a file); nothing unless Block is 128 bytes
// beginning with "TAG".
std::vector<TSoundTagRecord> ParseID3v1Tag(std::span<const std::uint8_t> block);

// The reader in use: the one registered in the interface factory, else our ID3v1 reader.
Ref<ISoundTagReader> GetSoundTagReader();

// "ID3v1", "ID3v2", "Vorbis", "APE", "MP4", "RIFF", else ''.
std::string SoundTagTypeName(std::int32_t tagType);
// The name of an ID3v1 genre number; numbers above 126 give "none".
std::string ID3GenreName(int number);
// The value text of a tag by its data type (a tag of type ID3v1 named "Genre" gives its genre name).
std::string SoundTagValueText(const TSoundTagRecord& tag);

struct TSoundTag {
  std::string Name;
  std::string Value;
  std::int32_t TagType = kSoundTagID3v1;
};

struct TSoundTagCategory {
  std::string Name;
  std::vector<TSoundTag> Tags;
};

class TSoundTagData {
 public:
  virtual ~TSoundTagData() = default;

  // Reads the tags of the types in TagTypes from an ".mp3" file; False when the name is no MP3 name
  // or the reader cannot open the file (the categories stay as they were).
  virtual bool ReadFromFile(const std::string& fileName, std::initializer_list<std::int32_t> tagTypes);
  // Fills the categories from tags as a reader delivers them, keeping the types in TagTypes.
  void AssignTags(const std::vector<TSoundTagRecord>& tags, std::span<const std::int32_t> tagTypes);
  // The category of that exact name; nullptr when none.
  TSoundTagCategory* FindCategory(const std::string& name);

  // Raises the chunked stream's errors.
  void SaveToZirpStream(IZirpStream& stream) const;
  // Rebuilds the categories; False (and no categories) when the stored data cannot be read.
  bool LoadFromZirpStream(IZirpStream& stream);

  std::vector<TSoundTagCategory> Categories;
};

}  // namespace ost
