// Makes the metadata kinds known at start-up: every container class goes to the plug-in factory
// under IInterfaceIdent (its identity GUID with a creator of its class, so stored containers can be
// made again), and the creators go on demand under IMetaDataCreator in this order: JPEG (EXIF, IPTC
// and comment), MP3 tags, file information. So every file gets a file-information container, JPEG
// files their EXIF, IPTC and comment containers too, MP3 files their tag container.
//
//   InitMetaDataRegisterModule();   // at start-up; the registration runs with the start-up queue
#pragma once

#include "framework/InterfaceFactoryInt.h"

namespace ost {

// The container kinds, then the creators, for Module.
void RegisterMetaData(HMODULE module = HInstance());
// Queues RegisterMetaData in the after-initialization queue (it needs the factories).
void InitMetaDataRegisterModule();

// The JPEG containers' part of the registration, supplied by the JPEG metadata module: its three
// container kinds, and a new JPEG creator (nullptr: no JPEG creator is registered).
void RegisterJPEGMetaDataKinds(HMODULE module);
Ref<ICreator> NewJPEGMetaDataCreator();

}  // namespace ost
