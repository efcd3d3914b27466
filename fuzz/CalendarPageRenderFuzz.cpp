// Arbitrary bytes opened as a calendar project and its first page drawn at 64 x 64 pixels the way
// the wallpaper is drawn (no picture list): nothing may crash, hang or leak, whatever the elements,
// effect trees, event trees and structure hold.
#include <cstddef>
#include <cstdint>

#include "desktop/PhotoalbumDesktopChanger.h"
#include "desktop/PrintWizardPictureEngine.h"
#include "desktop/ProgramModules.h"
#include "persistence/StreamImp.h"

using namespace ost;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  // Registered for each input and taken down after it, so that nothing outlives the classes at exit.
  const TProgramModulesScope modules(TProgramModules::Pages);
  TMemoryStream input;
  if (size > 0) input.WriteBuffer(data, static_cast<std::int32_t>(size));
  input.SetPosition(0);
  try {
    const TOwned<TPrintWizardPageTemplateProject> project = MakeOwned<TPrintWizardPageTemplateProject>();
    if (!project->LoadFromStreamDefault(input)) return 0;
    TOwned<TPrintWizardPictureEngineProperties> settings(New<TPrintWizardPictureEngineProperties>());
    settings->Width = 64;
    settings->Height = 64;
    settings->Unit = muPixels;
    settings->Resolution = 96;
    const Ref<TPrintWizardPictureEngine> engine = Make<TPrintWizardPictureEngine>();
    engine->SetProperties(settings.get());
    engine->Project = project.get();
    const TOwned<TRenderPageTemplateList> pages = engine->BuildPageList();
    if (!pages || pages->GetCount() == 0) return 0;
    project->Settings().CalendarEventTrees.RefreshAll();
    TRenderContext context;
    context.Today = EncodeCalendarDay(2026, 4, 5);
    Ref<IBitmap32> bitmap;
    engine->RenderToBitmap(*pages->Item(0), bitmap, context);
  } catch (const Exception&) {
    // Damaged input is refused with the program's own errors.
  }
  return 0;
}
