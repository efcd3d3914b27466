// The file metadata's start-up module: the container kinds and the creators of EXIF, IPTC, JPEG
// comment, sound tag and file information containers (persistence/metadata/MetaDataRegister.h),
// registered by the after-initialization queue. Sound tags are read through the sound-tag reader the
// slide-show layer registers; without it this layer's own ID3v1 reader serves.
//
// Started only through StartModule (framework/StartupModules.h).
//
// Threads: main thread, at the start and the end of a process or a test.
#pragma once

#include "persistence/PersistenceModule.h"
#include "persistence/metadata/SoundTagData.h"

namespace ost {

void StartMetaDataModule();

inline constexpr const TStartupModule* kMetaDataNeeds[] = {&kPersistenceModule};
// The sound-tag reader is asked for where it may be absent (the ID3v1 reader serves then).
inline constexpr TServiceId kMetaDataOptional[] = {ServiceOf<ISoundTagReader>()};
inline constexpr TStartupModule kMetaDataModule{.Name = "MetaData",
                                                .Needs = kMetaDataNeeds,
                                                .Start = &StartMetaDataModule,
                                                .StartName = "StartMetaDataModule",
                                                .Optional = kMetaDataOptional};

}  // namespace ost
