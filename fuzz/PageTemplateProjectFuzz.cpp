// Arbitrary bytes opened as a page-template project, with a small element class registered so that
// element data is read too: nothing may crash, hang or leak. A project that loads is saved again and
// its stored structure listed.
#include <cstddef>
#include <cstdint>

#include "pages/PageTemplateProject.h"
#include "persistence/PluginStreaming.h"
#include "persistence/StreamImp.h"

namespace {

using namespace ost;

class TFuzzElement : public TPageElement {
  OST_CLASS(TFuzzElement, TPageElement)
};

struct TRegisterFuzzElement {
  TRegisterFuzzElement() { RegisterClass(TFuzzElement::StaticClass()); }
  ~TRegisterFuzzElement() { UnRegisterClass(TFuzzElement::StaticClass()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TRegisterFuzzElement registered;
  if (size > (1u << 20)) return 0;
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
