// Arbitrary bytes read as the stored forms of text objects: the first byte chooses an object record
// of a document (current layout, or the old one of version 777 or 1000), an effect pair in a plain
// stream, or a pair file. Nothing may crash, hang or leak; what was read must write again.
#include <cstddef>
#include <cstdint>

#include "desktop/ProgramModules.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/Streams.h"
#include "slideshow/TextSlideShowObject.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = (ost::InitProgramModules(ost::TProgramModules::Documents), true);
  (void)registered;
  if (size == 0) return 0;
  ost::TMemoryStream input;
  if (size > 1) input.WriteBuffer(data + 1, static_cast<std::int32_t>(size - 1));
  input.SetPosition(0);
  ost::TMemoryStream output;
  switch (data[0] % 5) {
    case 0: case 1: case 2: {
      const std::int32_t versions[] = {ost::kSlideShowVersion, 777, 1000};
      ost::TZirpStreamWinTypes z(&input, ost::zmNoHeader);
      z.SetFormatType(ost::kSlideShowFormat);
      z.SetFormatVersion(versions[data[0] % 5]);
      ost::TOwned<ost::TSlideShowObject> obj;
      try {
        obj.reset(ost::ReadObjectFromStream(z));
      } catch (const std::exception&) {
      }
      if (obj) {
        ost::TZirpStreamWinTypes out(&output, ost::zmNoHeader);
        obj->WriteObjectChunk(out);
      }
      break;
    }
    case 3: {
      ost::TComplexVectorTextEffect pair;
      if (pair.LoadFromStream(input)) pair.SaveToStream(output);
      break;
    }
    default: {
      ost::TComplexVectorTextEffect pair;
      if (pair.LoadFromFileStream(input, "Paar")) pair.SaveToStream(output);
      break;
    }
  }
  return 0;
}
