/*
 * Copies the base settings and, from a data-container source, a clone of its data, or none when it
 * cannot be cloned.
 */
#include "slideshow/DataContainerSlideShowObject.h"

#include "framework/TreeInt.h"

namespace ost {

void TDataContainerSlideShowObject::AssignSettings(TSlideShowObject* source) {
  TSlideShowObject::AssignSettings(source);
  Ref<IDataContainerObject> container = QueryAs<IDataContainerObject>(source);
  // A source without the interface leaves data_ unchanged.
  if (!container) return;
  Ref<ICloneable> cloneable = container->GetData().As<ICloneable>();
  data_ = cloneable ? cloneable->Clone() : nullptr;
}

}  // namespace ost
