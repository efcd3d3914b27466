// plenwick: the desktop calendar. An icon in the notification area; today's calendar page of the
// calendar project and picture list packed into the program file (or named by "-p" and "-t") is
// rendered at the screen's size and installed as the wallpaper, and renewed as the days go by.
//
//   plenwick [-pPICTURELIST -tPROJECT] [-i] [-n] [-a] [-b] [-lLANGUAGE] [--help]
//
// -i starts at today's page whatever was shown last, -n leaves the autostart entry alone, -a and -b
// write and remove it. The program ends with status 2 for arguments it does not take (an unknown
// switch, a value switch without its value, a language it does not know, "-p" or "-t" when it
// carries its own documents), before it writes anything; with status 1 when it cannot start
// (documents missing or damaged, no display), 0 otherwise, also when SIGTERM, SIGINT or SIGHUP ended
// it: they end the event loop, so the closing saves the settings like "beenden".
#include <cstdio>
#include <string>
#include <vector>

#include "UiServices.h"
#include "desktop/InitLanguageAndPlugins.h"
#include "desktop/ParameterParser.h"
#include "desktop/PlenwickForm.h"
#include "desktop/ProgramModules.h"
#include "desktop/SingleInstance.h"
#include "imaging/bitmap/MultiThreadImp.h"
#include "persistence/EmbeddedResources.h"
#include "persistence/FileAccessTools.h"
#include "persistence/Packager.h"
#include "platform/CalendarStore.h"
#include "platform/Localizer.h"
#include "platform/sound/SoundModule.h"
#include "platform/desktop/ProductNames.h"
#include "platform/ui/UiApplication.h"

#if defined(__SANITIZE_ADDRESS__)
// The session bus library keeps a buffer for the life of the process on purpose (the toolkit talks
// to the notification area through it); so does the calendar store's client library with what the
// object manager of its registry thread allocated through GLib (once: the program keeps one store
// connection for its whole run). The leak checker is told so.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libglib-2.0.so\nleak:libgio-2.0.so\n";
}
#endif

#if defined(__SANITIZE_THREAD__)
// The toolkit's libraries are not built for the race checker, so it cannot see the locks with which
// they hand events between threads; races reported inside them are theirs to check, not ours. So is
// the order in which the session bus library takes its own locks (on a real session bus the toolkit's
// bus thread and the main thread both use it). GIO is one of them: the calendar store's client
// threads hand their bus messages to GIO's bus thread under GLib's locks. Fontconfig too: the
// toolkit's windows (the language dialog) and the render thread's glyphs share its configuration,
// whose locks it creates and publishes through its own atomics, which the checker does not see.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libQt6Core.so\nrace:libQt6Gui.so\nrace:libQt6Widgets.so\nrace:libQt6DBus.so\nrace:libQt6XcbQpa.so\n"
         "race:libglib-2.0.so\nrace:libgio-2.0.so\nrace:libdbus-1.so\nrace:libxcb.so\nrace:libfontconfig.so\n"
         "deadlock:libdbus-1.so\n";
}

// Copies and other library calls made from inside those libraries are not checked at all, as the
// checker does by default where it runs on other systems: their locks still order our threads, and
// any race found there would be suppressed above anyway. Without this the checker builds each such
// report (symbolizing its stacks, which takes seconds) before matching it against the suppressions,
// and does so inside the call, so a worker posting an event holds the toolkit's event queue lock all
// that time and the GUI thread, posting its own, stands still.
extern "C" const char* __tsan_default_options() {
  return "ignore_noninstrumented_modules=1";
}
#endif

int main(int argc, char** argv) {
  using namespace ost;
  SetProcessArguments(std::vector<std::string>(argv, argv + argc));
  const std::string programName = argc > 0 ? argv[0] : "plenwick";
  // The help, and arguments the program does not take, end it before anything is written (the
  // autostart entry, the settings): for arguments a line that says why, then the switches it takes.
  // Both in the language "-l" names or else the one chosen for the program.
  const bool packaged = TPackager().HasAppendedPackage(GetProgramFileName());
  const bool help = GetParameterParser().WantsHelp();
  if (help || !ProgramArgumentsProblem(GetParameterParser(), packaged).empty()) {
    const TProgramModulesScope modules(TProgramModules::Documents);
    // A language "-l" names that the program does not take is the line about the arguments; the
    // texts come in the language chosen before, so that no catalogue of it is looked for.
    const std::string named = GetParameterParser().SwitchValue('l');
    UseProgramLanguage(IsLanguageSwitchValue(named) ? named : std::string());
    if (help) {
      std::fputs(ProgramHelpText(programName).c_str(), stdout);
      return 0;
    }
    const std::string problem = ProgramArgumentsProblem(GetParameterParser(), packaged);
    std::fprintf(stderr, "%s: %s\n%s", programName.c_str(), problem.c_str(), ProgramHelpText(programName).c_str());
    return 2;
  }
  // The calendar store's module, carried in the program file for where no module file lies beside it.
  TResourceData store;
  if (FindResourceData(kProgramModule, kCarriedCalendarStoreName, kCarriedCalendarStoreType, store))
    SetCarriedCalendarStoreModule(store.Data, store.Size);
  // So is the sound backend's module.
  TResourceData sound;
  if (FindResourceData(kProgramModule, kCarriedSoundModuleName, kCarriedSoundModuleType, sound))
    SetCarriedSoundModule(sound.Data, sound.Size);
  if (!StartUi(argc, argv)) return 1;
  // What the user interface draws (the about dialog's logo, menu images) it draws itself: the
  // bitmap layer's pool workers may have been started by the render thread, at its low priority,
  // and a busy machine would keep the interface waiting for them.
  RunOperationsInThisThread(true);
  InstallUiScreenAndQuestion();
  InitProgramModules();
  RegisterUiBalloons();
  InstallUiForms();
  // Dialogs of the start-up (the single-instance question) carry the product's name, in the
  // language the start-up chooses before it asks (its switch renames them) and in every language
  // switched to later.
  TProductNames names;
  if (GetProductNames(names)) SetUiDisplayName(names.ProductName);
  const int displayNameListener = AddLanguageListener([] {
    TProductNames switched;
    if (GetProductNames(switched)) SetUiDisplayName(switched.ProductName);
  });
  // The single-instance check runs here; "No" ends this instance before anything renders. A
  // language dialog waits until the first page is on its way.
  StartApplication({.LoadPlugins = false, .ShowLogo = false, .DeferLanguageDialog = true});
  if (GetProductNames(names)) SetUiDisplayName(names.ProductName);
  int status = 0;
  {
    TOwned<TPlenwickForm> form(New<TPlenwickForm>(CreateTrayView()));
    TPlenwickForm* running = form.get();
    // A later instance's "Yes": this one saves (on closing below) and ends.
    SetSingleInstanceCloseHandler([running] { running->ExecuteCommand(TTrayCommand::Exit); });
    SetSessionEndHandler([running] { running->SaveSettings(); });
    form->Start();
    // A new language shows in the names and on the page: the switch renews the menu and makes the
    // page again with the calendar's texts of the new language.
    if (!form->Closing) RunDeferredLanguageDialog();
    if (!form->Closing) RunEventLoop();
    SetSessionEndHandler(nullptr);
    SetSingleInstanceCloseHandler(nullptr);
    form->Close();
    if (form->StartFailed) status = 1;
  }
  RemoveLanguageListener(displayNameListener);
  FinalizeProgramModules();
  UninstallUiServices();
  StopUi();
  return status;
}
