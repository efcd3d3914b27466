// Arbitrary bytes as an undo step's records (the first byte picks the step kind) undone on a small
// document, and the rest as a clipboard object list pasted into it: nothing may crash, hang or leak,
// and the document must write again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "desktop/ProgramModules.h"
#include "platform/Streams.h"
#include "slideshow/ClipboardFormats.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/VisibleSlideShowObject.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = (ost::InitProgramModules(ost::TProgramModules::Documents), true);
  (void)registered;
  if (size < 1) return 0;
  ost::TOwned<ost::TSlideShow> show = ost::MakeOwned<ost::TSlideShow>();
  ost::TSlideShowObjectList* root = show->Items();
  root->AddObject(ost::New<ost::TVisibleSlideShowObject>());
  auto* chapter = ost::New<ost::TParallelSlideShowObject>();
  root->AddObject(chapter);
  chapter->CreateItems()->AddObject(ost::New<ost::TVisibleSlideShowObject>());
  chapter->GetItems()->AddObject(ost::New<ost::TVisibleSlideShowObject>());
  root->AddObject(ost::New<ost::TVisibleSlideShowObject>());

  const std::vector<std::uint8_t> bytes(data + 1, data + size);
  if (auto step = ost::CreateUndoStep(data[0] % 5)) {
    step->LoadStoredBytes(bytes);
    show->GetUndoList()->AppendStep(std::move(step));
    show->GetUndoList()->Undo(false);
  }
  ost::SetClipboard(ost::Make<ost::TMemoryClipboard>());
  ost::GetClipboard()->SetData({{ost::kSlideShowObjectListFormat, bytes}});
  root->PasteFromClipboard(static_cast<int>(data[0] % 4) - 1);
  show->GetUndoList()->Undo(false);
  ost::SetClipboard(nullptr);
  ost::TMemoryStream output;
  show->SaveToStream(output);
  return 0;
}
