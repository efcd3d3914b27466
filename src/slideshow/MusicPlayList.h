// The background music's playlist: an ordered list of sound files with per-file timing (in-point,
// out-point, fades, gaps) and an optional volume envelope. Playlists are imported from and exported to
// M3U files and saved as playlist files of their own in the chunked stream (format type 1285).
//
// Threads: Lock and Unlock guard the playlist while the background music walks it on the player's
// frame thread; everything else belongs to the thread that owns the document.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "persistence/ZirpStreamInt.h"
#include "slideshow/FMODSound.h"

namespace ost {

constexpr std::int32_t kMusicPlayListFormatType = 1285;
constexpr std::int32_t kMusicPlayListFormatVersion = 256;
constexpr std::int32_t kMusicPlayListChunkID = 256;

class TMusicPlayListItem {
 public:
  TMusicPlayListItem() = default;
  virtual ~TMusicPlayListItem();
  TMusicPlayListItem(const TMusicPlayListItem&) = delete;
  TMusicPlayListItem& operator=(const TMusicPlayListItem&) = delete;

  // The item's fields in a sub-chunk's content; the stream's format type and version choose the
  // layout. Exceptions answer False.
  virtual bool SaveToStream(IZirpStream& stream);
  virtual bool LoadFromStream(IZirpStream& stream);
  virtual std::unique_ptr<TMusicPlayListItem> Clone() const;
  // Copies the file name, volume, timing and length, and a copy of the source's envelope.
  virtual void Assign(const TMusicPlayListItem& source);
  // Opens the file as a sound of the sound system (the registered one when none is given); a
  // non-empty FileName replaces the item's. The length becomes known from the sound.
  virtual void OpenSound(const std::string& fileName, bool accurateTime, Ref<ISoundSystem> soundSystem);
  virtual void CloseSound();
  // The stored length when known, else the open sound's, else -1.
  virtual std::int32_t GetLength();
  virtual void CreateEnvelope();
  virtual void FreeEnvelope();
  bool IsLengthKnown() const { return Length != -2; }
  std::int32_t GetPlayLength();

  TVolumeEnvelope* Envelope() const { return envelope_.get(); }
  TSlideShowSound* Sound() const { return sound_.get(); }

  std::string FileName;
  std::int32_t Volume = 255;
  std::int32_t InPoint = 0;
  std::int32_t OutPoint = 0;  // 0: the end of the file
  std::int32_t FadeIn = 0;
  std::int32_t FadeOut = 0;
  std::int32_t GapAfter = 1000;
  std::int32_t DelayBefore = 0;
  std::int32_t Length = -2;  // -2 not yet known, -1 unknown

 private:
  TOwned<TVolumeEnvelope> envelope_;
  TOwned<TSlideShowSound> sound_;
};

class TMusicPlayList {
 public:
  TMusicPlayList() = default;
  virtual ~TMusicPlayList() = default;
  TMusicPlayList(const TMusicPlayList&) = delete;
  TMusicPlayList& operator=(const TMusicPlayList&) = delete;

  // Appends an item for every file line: absolute paths and URLs as they stand, relative ones
  // against the list's folder; blank lines and comments ("#...") are skipped. ".m3u8" files are
  // UTF-8, others the Windows code page (a UTF-8 byte-order mark wins). False when the file cannot be
  // read; the list is then unchanged.
  virtual bool LoadFromM3U(const std::string& fileName);
  // LoadFromM3U's work on the file's bytes: BaseFolder ends in "/"; Utf8 chooses the encoding (a
  // byte-order mark means UTF-8 whatever Utf8 says).
  void AddM3UText(std::string bytes, const std::string& baseFolder, bool utf8);
  // "#EXTM3U", then each item's path relative to the list's folder; written whole or not at all.
  virtual bool SaveToM3U(const std::string& fileName);
  virtual bool WriteItems(IZirpStream& stream);
  virtual bool ReadItems(IZirpStream& stream);
  virtual bool SaveToZirpStream(IZirpStream& stream);
  // A stream of a foreign format type or a version above 256 answers False and reads nothing.
  virtual bool LoadFromZirpStream(IZirpStream& stream);
  virtual bool SaveToFile(const std::string& fileName);
  // Why the last SaveToM3U or SaveToFile failed, where the system said it ("No space left on
  // device"); else empty.
  std::string SaveError;
  virtual bool LoadFromFile(const std::string& fileName);
  virtual void Assign(const TMusicPlayList& source);
  virtual std::unique_ptr<TMusicPlayList> Clone() const;
  virtual void Reset() { CurrentItem = -1; }
  virtual void Lock() { lock_.lock(); }
  virtual void Unlock() { lock_.unlock(); }

  int Count() const { return static_cast<int>(items_.size()); }
  TMusicPlayListItem* Item(int index) const { return items_.at(static_cast<std::size_t>(index)).get(); }
  TMusicPlayListItem* Add(std::unique_ptr<TMusicPlayListItem> item);
  TMusicPlayListItem* Add(const std::string& fileName);
  void Delete(int index);
  void Clear() { items_.clear(); }
  // Delay before and play length of every item, plus the gap after every item but the last.
  std::int64_t GetTotalDuration();

  int CurrentItem = -1;

 private:
  std::vector<std::unique_ptr<TMusicPlayListItem>> items_;
  std::recursive_mutex lock_;
};

}  // namespace ost
