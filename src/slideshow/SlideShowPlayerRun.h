// The run of a player: the show it plays (borrowed or a copy it owns), setting a run up (the show's
// fonts, the music, the expansion of composite objects into chapters before the show's first run, run
// ids and show start times, the first preparation) and ending it, starting playback, and what the
// show's end action decides.
//
// Threads: the frame thread (see SlideShowPlayerBase.h).
//
// The run is the top of the parts: it uses the object lists, the sound, the frames and the jumps, and
// tells the lists and the sound the show whenever it changes; no part uses the run except the
// device loss, which asks it for the show. It reaches the player's clocks, its output and its
// overridable steps (InitSlideShow, DoneSlideShow, Restart, SetFinished, QueryEndOfShow, DoResume, the
// sound system's set-up and end) through the hooks, so that a run restarted at the show's end runs
// the concrete player's versions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Interface.h"
#include "slideshow/SlideShowPlayerOptions.h"

namespace ost {

class TBaseSlideShowPlayer;
class TSlideShow;
class TSlideShowObject;
class TSlideShowObjectList;
class TSlideShowPlayerFrames;
class TSlideShowPlayerHooks;
class TSlideShowPlayerJumps;
class TSlideShowPlayerObjectLists;
class TSlideShowPlayerSound;

// What HandleShowEnd decided: 0 and 4 restart the show, 1 finishes the player.
enum : std::uint8_t { kShowEndRestart = 0, kShowEndFinish = 1, kShowEndRestartAsked = 4 };

class TSlideShowPlayerRun {
 public:
  // Player is what an object that expands to a list is given (the owning player); the run calls
  // nothing on it.
  TSlideShowPlayerRun(TSlideShowPlayerHooks& hooks, const TSlideShowPlayerOptions& options,
                      TSlideShowPlayerObjectLists& lists, TSlideShowPlayerSound& sound, TSlideShowPlayerFrames& frames,
                      TSlideShowPlayerJumps& jumps, TBaseSlideShowPlayer* player);
  ~TSlideShowPlayerRun();
  TSlideShowPlayerRun(const TSlideShowPlayerRun&) = delete;
  TSlideShowPlayerRun& operator=(const TSlideShowPlayerRun&) = delete;

  // Takes Show (a copy the run owns with MakeCopy) and the player settings the show keeps.
  void SetSlideShow(TSlideShow* show, bool makeCopy);
  TSlideShow* Show() const { return show_; }
  // The list the run plays (the show's objects inside the watermark chapters); nullptr without a run.
  TSlideShowObjectList* ObjectsToPlay() const { return objectsToPlay_; }

  void InitSlideShow(std::int32_t startTime, TSlideShowObject* startObject);
  void DoneSlideShow();
  void StartPlayback();
  void Restart();
  std::uint8_t HandleShowEnd(bool flag);

  bool IsInitialized() const { return initialized_; }
  bool IsFinished() const { return finished_; }
  void SetFinished() { finished_ = true; }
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

  TSlideShowPlayerHooks& hooks_;
  const TSlideShowPlayerOptions& options_;
  TSlideShowPlayerObjectLists& lists_;
  TSlideShowPlayerSound& sound_;
  TSlideShowPlayerFrames& frames_;
  TSlideShowPlayerJumps& jumps_;
  TBaseSlideShowPlayer* forExpansion_;
  TSlideShow* show_ = nullptr;
  TOwned<TSlideShow> ownedShow_;
  // The list the run plays: the show's root list, or the first watermark chapter's list.
  TSlideShowObjectList* objectsToPlay_ = nullptr;
  std::vector<std::string> showFonts_;
  std::int32_t startPosition_ = 0;
  bool initialized_ = false;
  bool finished_ = false;
  bool watermarkAllowed_ = true;
};

}  // namespace ost
