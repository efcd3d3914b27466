// Arbitrary bytes read as an XML property file: nothing may crash, hang, leak or allocate beyond the
// input. Errors of the text are the system's exceptions; what was read must write again.
#include <cstddef>
#include <cstdint>

#include "../tests/support/XMLSampleSettings.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ost::TOwned<ost::test::TSampleSettings> settings(ost::New<ost::test::TSampleSettings>());
  ost::TMemoryStream stream;
  if (size > 0) stream.WriteBuffer(data, static_cast<std::int32_t>(size));
  stream.SetPosition(0);
  try {
    settings->LoadFromXMLStream(&stream);
  } catch (const ost::Exception&) {
    return 0;
  }
  settings->GetXMLDocument();
  return 0;
}
