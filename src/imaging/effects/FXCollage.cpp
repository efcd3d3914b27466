/*
 * Stores the collage's IncludeSource flag in its own sub-chunk after the base effect data, reads
 * it back in the same order, and adds a fixed kind to the inherited dependency list.
 */
#include "imaging/effects/FXCollage.h"

#include "imaging/effects/FXSettingsTools.h"

namespace ost {

bool TFXCollageProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::SaveData(stream, header)) return false;
  TWriteSubChunkScope scope(stream);
  stream.WriteBoolean(IncludeSource);
  scope.Close();
  return true;
}

bool TFXCollageProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  // If the base load fails, the method returns before the sub-chunk is opened, so IncludeSource
  // keeps its previous value.
  if (!Inherited::LoadData(stream, header)) return false;
  TReadSubChunkScope scope(stream);
  IncludeSource = stream.ReadBoolean();
  return true;
}

Ref<IGUIDList> TFXCollageProperty::GetDependencies() {
  return WithDependency(Inherited::GetDependencies(), TGUID{"{F88602EA-9438-4477-953B-66B4685ACCA9}"});
}

}  // namespace ost
