// Arbitrary bytes opened as a slide-show document whose background music and sound objects are what
// the seeds hold: the music set with its playlist items and envelopes, and sound-object records of the
// current and the old layouts. Nothing may crash, hang, leak or allocate far beyond the input; a
// document that was read writes again, and once written and read, writes the same bytes again.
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
  // The first load may settle what the input left open (a newer version's root offsets, records of
  // unknown classes); from the second writing on the document is a fixed point.
  std::vector<std::uint8_t> written = Saved(*show);
  for (int round = 0; round < 2 && !written.empty(); ++round) {
    ost::TMemoryStream again;
    again.WriteBuffer(written.data(), static_cast<std::int32_t>(written.size()));
    again.SetPosition(0);
    ost::TOwned<ost::TSlideShow> back = ost::MakeOwned<ost::TSlideShow>();
    if (!(back->LoadFromStream(again) & ost::kShowReadDocument)) __builtin_trap();
    std::vector<std::uint8_t> rewritten = Saved(*back);
    if (round == 1 && rewritten != written) __builtin_trap();
    written = std::move(rewritten);
  }
  return 0;
}
