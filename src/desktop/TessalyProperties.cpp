#include "desktop/TessalyProperties.h"

#include "persistence/ZirpStreamImp.h"

namespace ost {

bool TTessalyProperties::SaveToZirpStream(TZirpStream& stream) {
  if (!TProperties::SaveToZirpStream(stream)) return false;
  stream.WriteInteger(Interval);
  stream.WriteByte(Mode);
  stream.WriteInteger(PageIndex);
  return true;
}

bool TTessalyProperties::LoadFromZirpStream(TZirpStream& stream) {
  if (!TProperties::LoadFromZirpStream(stream)) return false;
  try {
    const std::int32_t interval = stream.ReadInteger();
    const std::uint8_t mode = stream.ReadByte();
    const std::int32_t pageIndex = stream.ReadInteger();
    Interval = interval;
    Mode = mode;
    PageIndex = pageIndex;
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace ost
