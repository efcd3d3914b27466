// The slide-show engine's start-up module: the sound system (ISoundSystem, made on the first request:
// what sound objects and playlists prepared without a player open their files with) and its tag
// reader for every sound kind (ISoundTagReader, in place of the metadata layer's ID3v1 reader), the
// object events, the object kinds that documents store (the picture list's picture objects too),
// the vector-text effects and their settings, and the kinds' glyphs in the image list (registered by
// the after-initialization queue). Its end takes the kinds away again in reverse order.
//
// Texts of objects expand their variables with the replacement the page layer installs
// (pages/PagesModule.h); without it a text shows as it stands.
//
// Started only through StartModule (framework/StartupModules.h).
//
// Threads: main thread, at the start and the end of a process or a test.
#pragma once

#include "editing/EditingModule.h"
#include "persistence/metadata/SoundTagData.h"
#include "slideshow/SoundSystemInt.h"

namespace ost {

void StartSlideShowModule();
void FinishSlideShowModule();

inline constexpr TServiceId kSlideShowProvides[] = {ServiceOf<ISoundSystem>(), ServiceOf<ISoundTagReader>()};
inline constexpr const TStartupModule* kSlideShowNeeds[] = {&kEditingModule};
inline constexpr TStartupModule kSlideShowModule{.Name = "SlideShow",
                                                 .Needs = kSlideShowNeeds,
                                                 .Start = &StartSlideShowModule,
                                                 .Finish = &FinishSlideShowModule,
                                                 .StartName = "StartSlideShowModule",
                                                 .Provides = kSlideShowProvides};

}  // namespace ost
