// Arbitrary bytes opened as a slide-show document whose background music and sound objects are what
// the seeds hold: the music set with its playlist items and envelopes, and sound-object records of the
// current and the old layouts. Nothing may crash, hang, leak or allocate far beyond the input; a
// document that was read writes again, and what it wrote reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "desktop/ProgramModules.h"
#include "platform/Streams.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SoundSlideShowObject.h"

namespace {

std::vector<std::uint8_t> Saved(ost::TSlideShow& show) {
  ost::TMemoryStream output;
  if (!show.SaveToStream(output)) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(output.GetSize()));
  if (!bytes.empty()) std::memcpy(bytes.data(), output.GetMemory(), bytes.size());
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The corpus replay runs every target in one process: a start made by another target is counted.
  static const bool registered = (ost::InitProgramModules(ost::TProgramModules::Documents), true);
  (void)registered;
  ost::TMemoryStream input;
  if (size > 0) input.WriteBuffer(data, static_cast<std::int32_t>(size));
  input.SetPosition(0);
  ost::TOwned<ost::TSlideShow> show = ost::MakeOwned<ost::TSlideShow>();
  if (!(show->LoadFromStream(input) & ost::kShowReadDocument)) return 0;
  // What the player asks of a loaded document before it plays.
  (void)show->GetDuration();
  (void)show->MusicProperties()->PlayList()->GetTotalDuration();
  std::vector<ost::TSlideShowObject*> all;
  show->CollectObjects(all);
  for (ost::TSlideShowObject* obj : all) {
    if (auto* sound = dynamic_cast<ost::TSoundSlideShowObject*>(obj)) {
      (void)sound->GetDuration();
      ost::TOwned<ost::TSoundSlideShowObject> copy = ost::MakeOwned<ost::TSoundSlideShowObject>();
      copy->AssignSettings(sound);
    }
  }
  const std::vector<std::uint8_t> first = Saved(*show);
  if (first.empty()) return 0;
  ost::TMemoryStream again;
  again.WriteBuffer(first.data(), static_cast<std::int32_t>(first.size()));
  again.SetPosition(0);
  ost::TOwned<ost::TSlideShow> back = ost::MakeOwned<ost::TSlideShow>();
  if (!(back->LoadFromStream(again) & ost::kShowReadDocument)) __builtin_trap();
  if (Saved(*back) != first) __builtin_trap();
  return 0;
}
