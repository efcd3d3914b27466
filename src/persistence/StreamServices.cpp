/*
 * Registers the creators of the memory, resource and chunked streams, the change notifier and the
 * GUID list with the interface factory for the program's module through RegisterOnDemand; it must
 * run before any of these interfaces is asked for.
 */
#include "persistence/StreamServices.h"

#include "framework/ChangeNotifier.h"
#include "framework/GUIDListImp.h"
#include "framework/InterfaceFactoryInt.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamImp.h"

namespace ost {

void RegisterStreamServices() {
  const Ref<IInterfaceFactory> factory = GetInterfaceFactory();
  const HMODULE program = HInstance();
  factory->RegisterOnDemand(IMemoryStream::IID, Make<TIMemoryStreamCreator>(), program);
  factory->RegisterOnDemand(IResourceStream::IID, Make<TIResourceStreamCreator>(), program);
  factory->RegisterOnDemand(IZirpStream::IID, Make<TIZirpStreamCreator>(), program);
  factory->RegisterOnDemand(IChangeNotifier::IID, Make<TIChangeNotifierCreator>(), program);
  factory->RegisterOnDemand(IGUIDList::IID, Make<TIGUIDListCreator>(), program);
}

}  // namespace ost
