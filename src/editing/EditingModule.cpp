/*
 * Registers the image list and temporary clipboard services at start, and at finish empties the
 * image list if a factory still exists.
 */
#include "editing/EditingModule.h"

#include "editing/ImageListImp.h"
#include "editing/TemporaryClipboardImp.h"

namespace ost {

void StartEditingModule() {
  RegisterImageListService();
  RegisterTemporaryClipboardService();
}

void FinishEditingModule() {
  if (InterfaceFactoryAssigned())
    if (Ref<IBaseImageList> images = GetInterfaceFactory()->TryGet<IBaseImageList>()) images->Clear();
}

}  // namespace ost
