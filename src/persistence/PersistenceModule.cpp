/*
 * Registers on-demand creators for memory, resource and chunked streams with the interface
 * factory, registers the file-access service, then initializes the video-image and media-type
 * modules.
 */
#include "persistence/PersistenceModule.h"

#include "framework/InterfaceFactoryInt.h"
#include "persistence/FileAccessImp.h"
#include "persistence/FileAccessTools.h"
#include "persistence/MediaTypeTools.h"
#include "persistence/StreamImp.h"
#include "persistence/VideoImage.h"
#include "persistence/ZirpStreamImp.h"

namespace ost {

void StartPersistenceModule() {
  const Ref<IInterfaceFactory> factory = GetInterfaceFactory();
  factory->RegisterOnDemand(IMemoryStream::IID, Make<TIMemoryStreamCreator>(), HInstance());
  factory->RegisterOnDemand(IResourceStream::IID, Make<TIResourceStreamCreator>(), HInstance());
  factory->RegisterOnDemand(IZirpStream::IID, Make<TIZirpStreamCreator>(), HInstance());
  RegisterFileAccess(Make<TFileAccess>());
  InitVideoImageModule();
  InitMediaTypesModule();
}

// Finishing only finalizes the video-image module.
void FinishPersistenceModule() { FinalizeVideoImageModule(); }

}  // namespace ost
