#include "slideshow/SlideShowModule.h"

#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/DataContainerSlideShowObject.h"
#include "slideshow/DummySlideShowObject.h"
#include "slideshow/MergeSlideShowObject.h"
#include "slideshow/ParticleSlideShowObject.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/PlayableSlideShowObject.h"
#include "slideshow/PluginTask.h"
#include "slideshow/SlideShowObjectEvents.h"
#include "slideshow/SlideShowObjectImp.h"
#include "slideshow/SoundSlideShowObject.h"
#include "slideshow/SoundSystem.h"
#include "slideshow/SoundSystemTagReader.h"
#include "slideshow/VectorTextEffect.h"
#include "slideshow/VisibleSlideShowObject.h"

namespace ost {

namespace {

// The base kinds documents store by class.
constexpr TClass (*kStoredBaseClasses[])() = {&TPlayableSlideShowObject::StaticClass,
                                               &TVisibleSlideShowObject::StaticClass,
                                               &TDataContainerSlideShowObject::StaticClass};

}  // namespace

void StartSlideShowModule() {
  RegisterSoundSystemService();
  // Sound tags of every kind the sound system reads, in place of the metadata layer's ID3v1 reader.
  RegisterSoundTagReader();
  // After the external plug-ins' class registry exists (in a session), which the event kinds join.
  RegisterSlideShowObjectEvents();
  RegisterDummySlideShowObject();
  RegisterCollectionClasses();
  // The object kinds documents store by class; the picture objects of picture lists too.
  for (auto staticClass : kStoredBaseClasses) RegisterSlideShowObjectClass(staticClass());
  RegisterPicSlideShowObjectClasses();
  InitVectorTextEffectsModule();
  // The sound object kind, its composite part and the fade action (after the event kinds).
  RegisterSoundSlideShowObjectClasses();
  RegisterMergeSlideShowObject();
  RegisterParticleSlideShowObject();
  RegisterPictureSlideShowObject();
  RegisterPicTextSoundComposite();
  // Once every kind is registered: their glyphs into the image list.
  InitObjectGlyphsModule();
}

void FinishSlideShowModule() {
  UnregisterPicTextSoundComposite();
  UnregisterPictureSlideShowObject();
  UnregisterParticleSlideShowObject();
  UnregisterMergeSlideShowObject();
  UnregisterSoundSlideShowObjectClasses();
  FinalizeVectorTextEffectsModule();
  UnregisterPicSlideShowObjectClasses();
  for (std::size_t i = std::size(kStoredBaseClasses); i-- > 0;) UnregisterSlideShowObjectClass(kStoredBaseClasses[i]());
  UnregisterCollectionClasses();
  UnregisterDummySlideShowObject();
  UnregisterSlideShowObjectEvents();
}

}  // namespace ost
