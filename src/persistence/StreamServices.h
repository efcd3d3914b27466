// The creators of the services every stored document needs: memory and resource streams, the
// chunked stream, change notifiers and GUID lists. The program's service registration calls this at
// its place in the fixed order; processes that only read and write documents (tests of the lower
// layers) call it on its own.
//
// Threads: main thread, during start-up, once the interface factories exist.
#pragma once

namespace ost {

// Registers IMemoryStream, IResourceStream, IZirpStream, IChangeNotifier and IGUIDList, in this
// order, each as a creator for the program module.
void RegisterStreamServices();

}  // namespace ost
