// The desktop program's own part of its set, in a unit of its own: the tools, which start the smaller
// sets, do not link the language settings, the wallpaper setting or the single-instance check.
#include "desktop/LanguagePropertiesUnit.h"
#include "desktop/ProgramModules.h"
#include "desktop/SingleInstance.h"
#include "desktop/WallpaperSetter.h"
#include "framework/AfterInitialization.h"
#include "framework/LanguageInterface.h"
#include "platform/Localizer.h"

namespace ost {

void StartProgramSet() {
  // The program's translator; the start-up sequence names its language folders.
  SetLocalizer(Make<TCatalogLocalizer>());
  InitLanguagePropertiesModule();
  InitWallpaperModule();
  InitSingleInstanceModule();
}

void FinishProgramSet() {
  // The queued un-registrations free what the start-up callbacks made, while the code of every
  // module (plug-ins too) is still there.
  GetUnregisterHooks()->RunList(true);
  FinalizeSingleInstanceModule();
  FinalizeWallpaperModule();
  FinalizeLanguagePropertiesModule();
  SetLanguageAccess(nullptr);
  SetLocalizer(nullptr);
}

}  // namespace ost
