// The window player: plays a slide show in a window of the toolkit, with sound. The show runs on a
// frame thread of its own (a player over the engine's base player with a real-time clock); the GUI
// thread only shows the frames the frame thread hands over and passes the keys on as requests:
// Space pauses and resumes, the right and left arrows jump to the next and the previous picture,
// F11 switches between the window and the full screen, Escape ends.
//
// The show's end action decides what happens after its last frame: 0 starts the show again, 1 ends
// it (the window closes), 2 and 3 ask the viewer: the last frame stays on screen (the frame thread
// sleeps) until a key answers, Space or an arrow starting the show again, Escape ending it.
//
// Frames: the frame thread renders at most one frame per frame interval and sleeps in between; every
// frame it presents goes into a hand-over slot. The GUI thread repaints only from that slot, taking
// the newest frame there; a frame that is replaced before the window took it counts as dropped.
//
// Threads: PlaySlideShowInWindow belongs to the program's main thread, which becomes the GUI thread
// for the call. The GUI thread never waits for the frame thread while the show runs: finished frames
// reach it through the hand-over slot (whose lock the frame thread holds only to swap a frame in and
// the GUI thread only tries to take), requests through atomic flags; it joins the frame thread only
// after its event loop has ended.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ost {

class TSlideShow;
class TSlideShowObject;

struct TPlayWindowOptions {
  // The output's size in pixels; the window opens at this size and scales the output to its own.
  int Width = 960;
  int Height = 540;
  bool FullScreen = false;
  // Draws the frame rate at the output's top left.
  bool ShowFrameRate = false;
  // Told on the frame thread of a picture that cannot be drawn (once per picture).
  std::function<void(TSlideShowObject*)> OnObjectNotShown;
};

// What reached the screen during a run.
struct TPlayWindowStats {
  std::int64_t Presented = 0;  // frames the frame thread handed over
  std::int64_t Shown = 0;      // frames the window took and painted
  std::int64_t Dropped = 0;    // frames replaced by a newer one before the window took them
};

// Plays Show (which must outlive the call) in a window titled Title until Escape is pressed, the
// window is closed or the show has ended. Makes the toolkit's application object when there is
// none. Answers 0, or 1 when no window can be shown or the player failed (setting the run up, a
// frame, a jump): the window then closes and Error says why.
int PlaySlideShowInWindow(TSlideShow* show, const std::string& title, const TPlayWindowOptions& options,
                          TPlayWindowStats& stats, std::string& error);

}  // namespace ost
