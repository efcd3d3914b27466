// Arbitrary bytes opened as a slide-show document, with the object classes of the tree registered:
// nothing may crash, hang, leak or allocate far beyond the input; a document that was read must write
// again.
#include <cstddef>
#include <cstdint>

#include "desktop/ProgramModules.h"
#include "platform/Streams.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/DataContainerSlideShowObject.h"
#include "slideshow/DummySlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/VisibleSlideShowObject.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The corpus replay runs every target in one process: a start made by another target is counted.
  static const bool registered = (ost::InitProgramModules(ost::TProgramModules::Documents), true);
  (void)registered;
  ost::TMemoryStream input;
  if (size > 0) input.WriteBuffer(data, static_cast<std::int32_t>(size));
  input.SetPosition(0);
  ost::TOwned<ost::TSlideShow> show = ost::MakeOwned<ost::TSlideShow>();
  if (show->LoadFromStream(input) & ost::kShowReadDocument) {
    ost::TMemoryStream output;
    show->SaveToStream(output);
  }
  return 0;
}
