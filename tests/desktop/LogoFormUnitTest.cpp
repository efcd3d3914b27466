// The logo window's logic: its picture (the logo file of "HomeDir" or a given one), its size, and
// when its timer closes it.
#include "desktop/LogoFormUnit.h"

#include <gtest/gtest.h>

#include "desktop/DesktopTestTools.h"
#include "framework/ApplicationInfoInt.h"
#include "framework/DirManagerInt.h"
#include "imaging/Bitmap32Imp.h"
#include "platform/codecs/PictureFormats.h"

namespace ost {
namespace {

Ref<IBitmap32> Picture(int width, int height) {
  Ref<IBitmap32> picture = NewBitmap32();
  picture->SetSize(width, height);
  picture->Clear(0xFF336699);
  return picture;
}

// Stands in for the real window: Show records the form and the modal flag and activates the form
// at the current tick at once, as a shown window would; ProcessEvents only counts its calls, so a
// test can see that waiting pumps events.
class TFakeLogoWindow : public Implements<TInterfacedObject, ILogoWindow> {
  OST_CLASS(TFakeLogoWindow, TInterfacedObject)

 public:
  void Show(const std::shared_ptr<TLogoForm>& form, bool modal) override {
    Form = form;
    Modal = modal;
    form->Activated(LogoTickCount());
  }
  void ProcessEvents() override { ++Processed; }

  std::shared_ptr<TLogoForm> Form;
  bool Modal = false;
  int Processed = 0;
};

class LogoFormUnitTest : public test::TProgramModulesTest {
 protected:
  // The logo window is reset to null so that a fake installed by one test does not stay in place
  // for the next.
  void TearDown() override {
    SetLogoWindow(nullptr);
    TProgramModulesTest::TearDown();
  }
};

TEST_F(LogoFormUnitTest, TheTimerClosesOnceMoreThanTheDisplayTimePassedSinceTheFirstActivation) {
  TLogoForm form;
  EXPECT_EQ(form.DisplayTime, 4000);
  form.DisplayTime = 5000;
  EXPECT_FALSE(form.TimerTick(100000)) << "not activated yet";
  // Start 1000 and display time 5000: at tick 6000 the display time has passed, yet TimerTick
  // still gives false; only at 6001, more than 5000 after the start, does the timer close the
  // form.
  form.Activated(1000);
  form.Activated(3000);  // a later activation does not restart the time
  EXPECT_EQ(form.StartTick, 1000u);
  EXPECT_FALSE(form.TimerTick(6000));
  EXPECT_TRUE(form.DisplayTimePassed(6000));
  EXPECT_TRUE(form.TimerTick(6001));
  // A display time of 0 stops the timer, so even a far later tick leaves the form open.
  form.DisplayTime = 0;
  EXPECT_FALSE(form.TimerRunning());
  EXPECT_FALSE(form.TimerTick(100000)) << "without a display time only a click closes";
}

TEST_F(LogoFormUnitTest, TheWindowTakesThePicturesSize) {
  struct Case {
    const char* What;
    bool WithPicture;
    bool Border;
    bool Panel;
    TSize Size;
  };
  // With a 120x40 picture, a border adds 2 to each side's length (122x42), and the visible extra
  // panel adds its 25 rows below (67); without a picture the size is kLogoEmptySize, border or
  // not.
  const Case cases[] = {
      {"the picture's size", true, false, false, {120, 40}},
      {"2 more each way with a border", true, true, false, {122, 42}},
      {"the extra panel below", true, true, true, {122, 67}},
      {"no picture: the window's own size", false, true, false, kLogoEmptySize},
  };
  for (const Case& c : cases) {
    TLogoForm form;
    if (c.WithPicture) form.LoadPicture(Picture(120, 40));
    form.HasBorder = c.Border;
    form.ExtraPanelVisible = c.Panel;
    form.ExtraPanelHeight = 25;
    EXPECT_EQ(form.WindowSize(), c.Size) << c.What;
  }
}

TEST_F(LogoFormUnitTest, WithoutAGraphicTheLogoFileOfTheHomeFolderIsLoaded) {
  const std::string home = home_.Root() + "/program/";
  std::filesystem::create_directories(home);
  GetDirManager()->SetDir("HomeDir", home, HInstance());
  TLogoForm form;
  // With null and no logo file in HomeDir the form gets no picture; once a file is written under
  // the name GetLogoFileName gives, the same call loads it and the window takes its 30x20 size.
  form.LoadPicture(nullptr);
  EXPECT_FALSE(form.Picture) << "no logo file";

  const Ref<IBitmap32> logo = Picture(30, 20);
  const std::string file = home + GetApplicationInfo()->GetLogoFileName();
  CreateGraphicByExtension(file)->SaveToFile(file, {logo->GetBits(), 30, 20});
  form.LoadPicture(nullptr);
  ASSERT_TRUE(form.Picture);
  EXPECT_EQ(form.WindowSize(), (TSize{30, 20}));
}

TEST_F(LogoFormUnitTest, ShowLogoHandsTheFormToTheWindowAndWaitsForItsTime) {
  // Without a window ShowLogo still returns the form; with a window and free-on-close set it
  // returns null, because the window holds the form.
  EXPECT_TRUE(ShowLogo(false, 5000, Picture(10, 10), false)) << "no window: the form all the same";
  auto window = Make<TFakeLogoWindow>();
  SetLogoWindow(window);
  EXPECT_FALSE(ShowLogo(true, 5000, Picture(10, 10), true)) << "freed on close: the window holds it";
  ASSERT_TRUE(window->Form);
  EXPECT_TRUE(window->Modal);
  EXPECT_EQ(window->Form->DisplayTime, 5000);
  EXPECT_TRUE(window->Form->FreeOnClose);
  EXPECT_EQ(window->Form->WindowSize(), (TSize{10, 10}));

  std::shared_ptr<TLogoForm> form = ShowLogo(false, 120, nullptr, false);
  ASSERT_TRUE(form);
  const std::uint64_t start = LogoTickCount();
  WaitUntilShown(*form);
  // With a 120 ms display time WaitUntilShown returns only once that time is nearly over; the 5
  // ticks allow for rounding, and Processed shows that events were pumped while it waited.
  EXPECT_GE(LogoTickCount() - start + 5, 120u);
  EXPECT_GE(window->Processed, 1);
}

}  // namespace
}  // namespace ost
