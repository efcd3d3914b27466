// The window player: plays a slide show in a window of the toolkit, with sound. The show runs on a
// frame thread of its own (a player over the engine's base player with a real-time clock); the GUI
// thread only shows the frames the frame thread hands over and passes the keys on as requests:
// Space pauses and resumes, the right and left arrows jump to the next and the previous picture,
// Escape ends. The window closes when the show has finished.
//
// Threads: PlaySlideShowInWindow belongs to the program's main thread, which becomes the GUI thread
// for the call. The GUI thread never waits for the frame thread while the show runs: finished frames
// reach it through a hand-over slot it only tries to take, requests through atomic flags; it joins
// the frame thread only after its event loop has ended.
#pragma once

#include <string>

namespace ost {

class TSlideShow;

// Plays Show (which must outlive the call) in a window titled Title until Escape is pressed, the
// window is closed or the show has finished. Makes the toolkit's application object when there is
// none. Answers 0, or 1 when no window can be shown (Error then says why).
int PlaySlideShowInWindow(TSlideShow* show, const std::string& title, std::string& error);

}  // namespace ost
