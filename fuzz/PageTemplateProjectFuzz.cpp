// Arbitrary bytes opened as a page-template project, with the page set started as the program starts
// it, so that the element, structure and event readers the program has read their data too: nothing
// may crash, hang or leak. A project that loads is saved again and its stored structure listed.
#include <cstddef>
#include <cstdint>

#include "desktop/ProgramModules.h"
#include "pages/PageTemplateProject.h"
#include "persistence/PluginStreaming.h"
#include "persistence/StreamImp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ost;
  if (size > (1u << 20)) return 0;
  // The page set for each input, ended after it as the tools end it, so its plug-ins go with it.
  const TProgramModulesScope modules(TProgramModules::Pages);
  TMemoryStream input;
  if (size > 0) input.WriteBuffer(data, static_cast<std::int32_t>(size));
  input.SetPosition(0);
  const TOwned<TPageTemplateProject> project(New<TPageTemplateProject>());
  if (project->LoadFromStream(input, kPageTemplateProjectFormatType, 0)) {
    TMemoryStream output;
    project->SaveToStream(output, kPageTemplateProjectFormatType, 0);
  }
  try {
    ListStoredStructure(project->StructureBytes());
  } catch (const Exception&) {
    // Damaged structure bytes are refused with the chunked stream's error.
  }
  return 0;
}
