// Objects copied in one process are pasted in another through the desktop's clipboard (a private
// Xvfb server): the stream format crosses, the in-process references are refused. Each side is
// this test program started again in a role (OST_CLIPBOARD_ROLE) that runs one helper test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "../SlideShowTestTools.h"
#include "slideshow/ClipboardFormats.h"
#include "slideshow/ui/QtClipboard.h"
#include "support/VirtualDisplay.h"

namespace ost {
namespace {

using test::TTestPlayable;
using test::TVirtualDisplay;

// This program again, running only the helper test in Role on Display; its stdout comes back
// through the returned descriptor, and its stdin is the returned writer.
struct TRoleProcess {
  // Stays -1 when a pipe could not be made or the fork failed, so the destructor then waits for
  // and kills nothing.
  pid_t Pid = -1;
  int Out = -1;
  int In = -1;
  TRoleProcess(const std::string& role, const std::string& display) {
    int out[2], in[2];
    // If either pipe fails the constructor returns with all three fields at -1; ReadLine then
    // fails each read on -1, sleeps and returns "(nothing)" after its minute.
    if (::pipe(out) != 0 || ::pipe(in) != 0) return;
    Pid = ::fork();
    // In the child, stdout goes to the pipe the parent reads and stdin comes from the pipe it
    // writes; exec reruns this binary with a filter so only QtClipboardRole.Run runs, and exit
    // code 127 marks a failed exec.
    if (Pid == 0) {
      ::dup2(out[1], 1);
      ::dup2(in[0], 0);
      ::close(out[0]);
      ::close(in[1]);
      ::setenv("OST_CLIPBOARD_ROLE", role.c_str(), 1);
      ::setenv("DISPLAY", display.c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      ::execl("/proc/self/exe", "test_slideshow", "--gtest_filter=QtClipboardRole.Run", nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(in[0]);
    // The parent has closed its copies of the child's ends, so a read on Out meets end of file
    // once the child exits, and closing In gives the child end of file.
    Out = out[0];
    In = in[1];
  }
  // The next line the process writes (up to a minute).
  std::string ReadLine() {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    ::fcntl(Out, F_SETFL, O_NONBLOCK);
    while (std::chrono::steady_clock::now() < end) {
      char c;
      const ssize_t n = ::read(Out, &c, 1);
      if (n == 1) {
        if (c == '\n') {
          // Only lines starting "ROLE " count and the test framework's own output is dropped:
          // "ROLE copied" returns "copied".
          if (line.rfind("ROLE ", 0) == 0) return line.substr(5);
          line.clear();
          continue;
        }
        line += c;
      } else if (n == 0) {
        break;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    return "(nothing)";
  }
  ~TRoleProcess() {
    // Closing In first is what ends the copy role's event loop; the child then has up to a minute
    // to exit before it is killed.
    if (In >= 0) ::close(In);
    if (Out >= 0) ::close(Out);
    if (Pid > 0) {
      int status = 0;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (::waitpid(Pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ::kill(Pid, SIGKILL);
      ::waitpid(Pid, &status, 0);
    }
  }
};

void Say(const std::string& text) {
  // The leading newline puts the role line on a line of its own after any partial test output, and
  // the flush is needed because stdout is a pipe.
  std::printf("\nROLE %s\n", text.c_str());
  std::fflush(stdout);
}

// Copies two objects (as a stream and as references) and serves the clipboard until its stdin closes.
void Copy() {
  int argc = 1;
  char name[] = "copy";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  SetClipboard(CreateQtClipboard());
  TOwned<TSlideShowObjectList> list = MakeOwned<TSlideShowObjectList>(nullptr, true);
  for (std::int32_t d : {1111, 2222}) {
    auto* obj = New<TTestPlayable>();
    obj->SetDuration(d);
    list->AddObject(obj);
  }
  TSlideShowObjectDataFormat objects;
  TSlideShowObjectRefDataFormat references;
  objects.SetObjects(list.get());
  references.SetObjects(list.get());
  TClipboardItems items;
  // Both formats go into one item set, so a single SetData publishes the stream and the references
  // together.
  objects.AddTo(items);
  references.AddTo(items);
  GetClipboard()->SetData(items);
  // The references work here.
  TSlideShowObjectRefDataFormat back;
  back.ReadFrom(*GetClipboard());
  TOwned<TSlideShowObjectList> own = back.GetObjects();
  // Read back in the copying process, the references yield the very objects of list, so the first
  // item pointers compare equal.
  Say(own && own->GetCount() == 2 && own->Item(0) == list->Item(0) ? "copied" : "own references lost");
  ::fcntl(0, F_SETFL, O_NONBLOCK);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    char c;
    // With O_NONBLOCK an empty stdin gives -1 and polling goes on; only 0, end of file, quits.
    if (::read(0, &c, 1) == 0) app.quit();
  });
  poll.start(20);
  // Quits after two minutes even if stdin never closes.
  QTimer::singleShot(120000, &app, &QGuiApplication::quit);
  app.exec();
  SetClipboard(nullptr);
}

void Paste() {
  int argc = 1;
  char name[] = "paste";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  Ref<IClipboard> clipboard = CreateQtClipboard();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Events are processed while waiting so clipboard changes from the copy process reach this one.
  while (!clipboard->HasFormat(kSlideShowObjectListFormat) && std::chrono::steady_clock::now() < end) {
    app.processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  TSlideShowObjectDataFormat objects;
  objects.ReadFrom(*clipboard);
  TOwned<TSlideShowObjectList> list = objects.GetObjects();
  std::string text = "objects";
  for (int i = 0; list && i < list->GetCount(); ++i) text += " " + std::to_string(list->Item(i)->GetDuration());
  TSlideShowObjectRefDataFormat references;
  const bool present = references.ReadFrom(*clipboard);
  // Three outcomes: the reference format absent, present and refused (null objects), or present
  // and taken.
  text += present ? (references.GetObjects() ? "; references taken" : "; references refused") : "; no references";
  Say(text);
}

TEST(QtClipboardRole, Run) {
  const char* role = std::getenv("OST_CLIPBOARD_ROLE");
  // Skipped unless started by TRoleProcess with the role variable set.
  if (!role) GTEST_SKIP() << "runs only as a side of the clipboard test";
  test::TTestClasses classes;
  if (std::string(role) == "copy")
    Copy();
  else
    Paste();
}

TEST(QtClipboardTest, ObjectsCopiedInOneProcessArePastedInAnother) {
  TVirtualDisplay display;
  // An empty display name means no Xvfb could be started.
  if (display.Name().empty()) GTEST_SKIP() << "no Xvfb";
  TRoleProcess copy("copy", display.Name());
  // Copy must hold the clipboard before paste starts; locals are destroyed in reverse order, so
  // paste ends before copy's stdin is closed.
  ASSERT_EQ(copy.ReadLine(), "copied");
  TRoleProcess paste("paste", display.Name());
  EXPECT_EQ(paste.ReadLine(), "objects 1111 2222; references refused");
}

TEST(QtClipboardTest, MimeTypes) {
  EXPECT_EQ(ClipboardMimeType(kSlideShowObjectListFormat), "application/x-ost-qvsslideshowobjectlist");
  EXPECT_EQ(ClipboardMimeType(kSlideShowObjectRefListFormat), "application/x-ost-qvsslideshowobjectreflist");
  // This process has no QGuiApplication, so the Qt clipboard cannot be created.
  EXPECT_EQ(CreateQtClipboard(), nullptr) << "no GUI application here";
}

}  // namespace
}  // namespace ost
