/*
 * Wires the imaging services into the interface factory at start-up: 32-bit bitmaps made on
 * demand, one transformer and one cache as singletons, and the stream decoder the file-access
 * layer calls. Finishing unhooks only the decoder.
 */
#include "imaging/ImagingModule.h"

#include "framework/InterfaceFactoryInt.h"
#include "imaging/Bitmap32CacheImp.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/PictureAccessTools.h"
#include "persistence/FileAccessTools.h"

namespace ost {

void StartImagingModule() {
  const Ref<IInterfaceFactory> factory = GetInterfaceFactory();
  factory->RegisterOnDemand(IBitmap32::IID, Make<TIBitmap32Creator>(), HInstance());
  factory->RegisterSingleton(IBitmap32Transformer::IID, Make<TBitmap32Transformer>(), HInstance());
  factory->RegisterSingleton(IBitmap32Cache::IID, Make<TBitmap32Cache>(), HInstance());
  SetGraphicDecoder(&DecodeGraphicFromStream);
}

void FinishImagingModule() { SetGraphicDecoder(nullptr); }

}  // namespace ost
