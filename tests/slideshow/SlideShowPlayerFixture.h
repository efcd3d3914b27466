// The slide-show player tests' painters, events and fixture: objects that fill their area in every
// frame and record when they were drawn, over a document set of their own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "imaging/effects/BitmapFXImp.h"
#include "persistence/FileAccessImp.h"
#include "persistence/FileAccessTools.h"
#include "persistence/PluginStreaming.h"
#include "platform/Streams.h"
#include "platform/fonts/FontLookup.h"
#include "slideshow/HeadlessSlideShowPlayer.h"
#include "slideshow/MusicPlayList.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SoundSystem.h"
#include "slideshow/ThreadedInitialization.h"
#include "slideshow/VisibleSlideShowObject.h"
#include "support/SoundFixtures.h"
#include "support/TempHome.h"
#include "support/TrackerModule.h"

namespace ost::slideshow_player_test {

inline constexpr TColor32 kBlack = 0xFF000000;

inline constexpr TColor32 kRed = 0xFFFF0000;

inline constexpr TColor32 kGreen = 0xFF00FF00;

inline constexpr TColor32 kBlue = 0xFF0000FF;

// An object that fills its area with its colour in every frame and records the times it was drawn.
class TTestPainter : public Implements<TVisibleSlideShowObject, IPlayerFrame> {
  OST_CLASS(TTestPainter, TVisibleSlideShowObject)

 public:
  TTestPainter() { SetStayVisible(false); }
  std::int32_t PlayFrame(TBitmap32& output, TBitmap32* restore, std::int32_t time, bool finalCall) override {
    SetPlayState(kPlayPlaying);
    ClearUpdateRects();
    output.FillRectS(Area, Color);
    AddUpdateRect(Area);
    if (finalCall && restore && GetStayVisible()) restore->FillRectS(Area, Color);
    Frames.push_back(time);
    if (finalCall) ++FinalCalls;
    return GetDuration() - (time - GetShowStartTime());
  }

  TRect Area{0, 0, 10, 10};
  TColor32 Color = kRed;
  std::vector<std::int32_t> Frames;
  int FinalCalls = 0;
};

// A painter that records what the player tells it about jumps and the output device.
class TListeningPainter : public Implements<TTestPainter, IJumpListener, IDeviceLossListener> {
  OST_CLASS(TListeningPainter, TTestPainter)

 public:
  void PlayerJumped(TBaseSlideShowPlayer*, std::int32_t kind, std::int32_t time) override {
    Jumps.push_back({kind, time});
  }
  void DeviceLossChanged(TBaseSlideShowPlayer*, bool lost) override { DeviceLost.push_back(lost); }

  std::vector<std::pair<std::int32_t, std::int32_t>> Jumps;
  std::vector<bool> DeviceLost;
};

// A painter that expands to the painters in its list (taken out by the player).
class TExpandingPainter : public Implements<TTestPainter, IExpandToList> {
  OST_CLASS(TExpandingPainter, TTestPainter)

 public:
  TSlideShowObjectList* ExpandToList(TBaseSlideShowPlayer*) override { return &Expansion; }
  TSlideShowObjectList Expansion{nullptr, true};
};

// An event kind of the tests carrying a number, and an action recording the number its event carries.
class TNumberEvent : public TSlideShowObjectEvent {
  OST_CLASS(TNumberEvent, TSlideShowObjectEvent)

 public:
  void AssignData(TSlideShowObjectEvent* source) override {
    if (auto* other = dynamic_cast<TNumberEvent*>(source)) Number = other->Number;
  }
  int Number = 0;
};

class TOtherNumberEvent : public TNumberEvent {
  OST_CLASS(TOtherNumberEvent, TNumberEvent)
};

class TRecordingAction : public TSlideShowObjectEventAction {
  OST_CLASS(TRecordingAction, TSlideShowObjectEventAction)

 public:
  void Execute(TObject*, TSlideShowObject* obj, TSlideShowObjectEvent* event) override {
    if (Seen) Seen->push_back({obj, static_cast<TNumberEvent*>(event)->Number});
  }
  std::vector<std::pair<TSlideShowObject*, int>>* Seen = nullptr;
};

class TAskingPlayer : public THeadlessSlideShowPlayer {
  OST_CLASS(TAskingPlayer, THeadlessSlideShowPlayer)

 public:
  std::uint8_t QueryEndOfShow() override {
    ++Asked;
    return Answer;
  }
  std::uint8_t Answer = 1;
  int Asked = 0;
};

class SlideShowPlayerTest : public test::TDocumentSetTest {
 protected:
  // Adds a painter of Duration ms in Color over Area to List.
  static TTestPainter* AddPainter(TSlideShowObjectList* list, std::int32_t duration, TColor32 color,
                                  TRect area = {0, 0, 40, 30}) {
    auto* obj = New<TTestPainter>();
    obj->SetDuration(duration);
    obj->Color = color;
    obj->Area = area;
    list->AddObject(obj);
    return obj;
  }
  static TOwned<TSlideShow> NewShow(std::uint8_t endAction = 1) {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    show->ShowProperties()->SetEndAction(endAction);
    return show;
  }
};

}  // namespace ost::slideshow_player_test
