// TMusicProperties: the background music of a slide-show document, held in the document's property
// list: two switches, volumes, fade times and the playlist. The music is active when both switches
// are on and the playlist holds at least one item; the document then lasts the end fade-out longer.
//
// Stored form, after the fields of TProperties: music on (byte), music allowed (byte), end fade-out
// (int32), loop (byte), music volume (int32; one byte in documents of versions 1 to 771), follow show
// (byte), object-sound fade (int32), object-sound music volume (int32), a sub-chunk holding the
// playlist's items (MusicPlayList.h), own object lists (byte). Sets stored before the last field
// existed load with its default.
//
// Threads: the thread that owns the document; the playlist's own lock guards it while the background
// music walks it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/FileReferencesInt.h"
#include "persistence/Properties.h"
#include "slideshow/MusicPlayList.h"

namespace ost {

class TSlideShowBase;

class TMusicProperties : public Implements<TProperties, IFileReferences> {
  OST_CLASS(TMusicProperties, TProperties)

 public:
  TMusicProperties();

  // Music on, music allowed and at least one item.
  bool IsActive() const;

  std::string GetEditorFrameClassNames() const override;
  bool SaveToZirpStream(TZirpStream& stream) override;
  // Replaces the playlist with the stored one. False on any error.
  bool LoadFromZirpStream(TZirpStream& stream) override;

  // ---- IFileReferences: the playlist's files
  std::string GetFileName() override { return {}; }
  void SetFileName(const std::string&) override {}
  // Each item's file as the document finds it, else as stored.
  Ref<IStringList> GetFileNames() override;
  // Items stored as Old, or found as Old through the document, get New.
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
  Ref<IStringList> GetStoredFileNames() override;
  std::string GetStoredFileName() override { return {}; }
  void AddFileName(const std::string&) override {}
  std::int32_t GetFileCount() override { return -1; }
  Ref<IStringList> GetAllFileNames() override { return GetFileNames(); }

  // The document the set belongs to (not counted; the document sets and clears it).
  TSlideShowBase* GetShow() const { return show_; }
  void SetShow(TSlideShowBase* show) { show_ = show; }
  TMusicPlayList* PlayList() const { return playList_.get(); }

  bool MusicOn = true;
  bool MusicAllowed = true;
  std::int32_t EndFadeOut = 2000;  // ms
  bool Loop = true;
  std::int32_t MusicVolume = 255;  // 0..255
  bool FollowShow = false;
  std::int32_t ObjectSoundFade = 300;         // ms
  std::int32_t ObjectSoundMusicVolume = 40;   // 0..255
  bool OwnObjectLists = false;

 private:
  // The item's file as the document finds it; '' when it cannot be found or there is no document.
  std::string Located(const std::string& stored) const;

  std::unique_ptr<TMusicPlayList> playList_;
  TSlideShowBase* show_ = nullptr;
};

}  // namespace ost
