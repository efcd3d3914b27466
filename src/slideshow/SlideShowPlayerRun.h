// The run of a player: the show it plays (borrowed or a copy it owns), setting a run up (the show's
// fonts, the music, the expansion of composite objects into chapters before the show's first run, run
// ids and show start times, the first preparation) and ending it, starting playback, and what the
// show's end action decides.
//
// Threads: the frame thread (see SlideShowPlayerBase.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Interface.h"

namespace ost {

class TBaseSlideShowPlayer;
class TSlideShow;
class TSlideShowObject;
class TSlideShowObjectList;

// What HandleShowEnd decided: 0 and 4 restart the show, 1 finishes the player.
enum : std::uint8_t { kShowEndRestart = 0, kShowEndFinish = 1, kShowEndRestartAsked = 4 };

class TSlideShowPlayerRun {
 public:
  explicit TSlideShowPlayerRun(TBaseSlideShowPlayer& player);
  ~TSlideShowPlayerRun();
  TSlideShowPlayerRun(const TSlideShowPlayerRun&) = delete;
  TSlideShowPlayerRun& operator=(const TSlideShowPlayerRun&) = delete;

  // Takes Show (a copy the run owns with MakeCopy) and the player settings the show keeps.
  void SetSlideShow(TSlideShow* show, bool makeCopy);
  TSlideShow* Show() const { return show_; }
  // The list the run plays (the show's objects inside the watermark chapters); nullptr without a run.
  TSlideShowObjectList* ObjectsToPlay() const { return objectsToPlay_; }
  std::int32_t ShowDuration() const { return showDuration_; }

  void InitSlideShow(std::int32_t startTime, TSlideShowObject* startObject);
  void DoneSlideShow();
  void StartPlayback();
  void Restart();
  std::uint8_t HandleShowEnd(bool flag);

  bool IsInitialized() const { return initialized_; }
  bool IsFinished() const { return finished_; }
  void SetFinished() { finished_ = true; }
  // Set while a run is being set up, until its first list update.
  bool InInitialUpdate() const { return initialUpdate_; }
  void EndInitialUpdate() { initialUpdate_ = false; }
  void SetWatermarkAllowed(bool value) { watermarkAllowed_ = value; }
  bool WatermarkAllowed() const { return watermarkAllowed_; }

  const std::vector<std::string>& ShowFonts() const { return showFonts_; }
  void RemoveShowFonts();

 private:
  void InstallShowFonts();
  // Run ids, expansion and show start times before a run.
  void PrepareRun();
  // Before a show's first run: the watermark chapters and the expansion of composite objects.
  void ExpandShow();
  void ExpandList(TSlideShowObjectList* list, int from);
  void ComputeShowStartTimes();

  TBaseSlideShowPlayer& player_;
  TSlideShow* show_ = nullptr;
  TOwned<TSlideShow> ownedShow_;
  // The list the run plays: the show's root list, or the first watermark chapter's list.
  TSlideShowObjectList* objectsToPlay_ = nullptr;
  std::vector<std::string> showFonts_;
  std::int32_t startPosition_ = 0;
  std::int32_t showDuration_ = 0;
  bool initialized_ = false;
  bool finished_ = false;
  bool initialUpdate_ = false;
  bool watermarkAllowed_ = true;
};

}  // namespace ost
