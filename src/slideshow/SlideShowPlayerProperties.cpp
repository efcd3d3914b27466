#include "slideshow/SlideShowPlayerProperties.h"

#include "persistence/PluginStreaming.h"

namespace ost {

bool TSlideShowPlayerProperties::SaveToZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::SaveToZirpStream(stream)) return false;
    TWriteSubChunkScope chunk(stream);
    stream.WriteInteger(LookAhead);
    stream.WriteBoolean(CurrentOnly);
    stream.WriteInteger(WorkerLookAhead);
    chunk.Close();
    return true;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TSlideShowPlayerProperties::LoadFromZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::LoadFromZirpStream(stream)) return false;
    std::int32_t lookAhead = 0;
    bool currentOnly = false;
    std::int32_t workerLookAhead = WorkerLookAhead;
    {
      TReadSubChunkScope chunk(stream);
      lookAhead = stream.ReadInteger();
      currentOnly = stream.ReadByte() != 0;
      // Older data ends after the second field.
      if (chunk.ContentSize() >= 9) workerLookAhead = stream.ReadInteger();
    }
    LookAhead = lookAhead;
    CurrentOnly = currentOnly;
    WorkerLookAhead = workerLookAhead;
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

}  // namespace ost
