/*
 * Holds the toolkit-free logic behind the picture and sound property pages: each page reads an
 * object's values into a plain struct, checks them and commits them back. Picture values travel
 * through the display settings found by PicturePageSettings, while sound values are read and
 * written on the sound object directly. Both commit paths run in the same order: check the values,
 * compare them with the object's current ones, record one undo step, then write only the fields
 * that differ.
 */
#include "slideshow/ui/MediaPropertyFrameLogic.h"

#include "editing/BaseMultiPropEditorSrcListInt.h"
#include "slideshow/BaseBitmapSlideShowObject.h"
#include "slideshow/BaseBitmapSlideShowObjectPropertiesImp.h"
#include "slideshow/SoundSlideShowObject.h"
#include "slideshow/UndoListInt.h"

namespace ost {

namespace {

// Objects that do not answer ISlideShowUndo get no undo step, and the change still goes ahead.
void RecordUndoStep(TSlideShowObject& obj, const char* caption) {
  if (Ref<ISlideShowUndo> undo = QueryAs<ISlideShowUndo>(&obj)) undo->AddStep(&obj, caption, 0, kUndoModify);
}

}  // namespace

// Walks the page's sources and, within each, its property objects in order, and answers the first
// one whose implementor serves bitmap settings. Sources or objects that are null, or that are not
// basic bitmap properties, are passed over rather than ending the search.
Ref<IBaseBitmapSlideShowObjectProperties> PicturePageSettings(TSlideShowObject& obj) {
  const Ref<IPropertySupport> support = QueryAs<IPropertySupport>(&obj);
  if (!support || !support->SupportsProperty(kPicturePropertyPage)) return nullptr;
  Ref<IInterfaceList> sources;
  support->AddPropertySources(kPicturePropertyPage, sources);
  // The sources list may stay null after AddPropertySources, so the loop tests it before each
  // count.
  for (int i = 0; sources && i < sources->GetCount(); ++i) {
    const Ref<IBaseMultiPropEditorSrcListItem> item = sources->Get(i).As<IBaseMultiPropEditorSrcListItem>();
    const Ref<IInterfaceList> properties = item ? item->GetObjects() : nullptr;
    for (int j = 0; properties && j < properties->GetCount(); ++j) {
      auto* property = dynamic_cast<TBaseBitmapSlideShowObjectBasicProperties*>(properties->Get(j).get());
      IInterface* edited = property ? property->Implementor() : nullptr;
      if (const Ref<IBaseBitmapSlideShowObjectProperties> settings =
              edited ? QueryAs<IBaseBitmapSlideShowObjectProperties>(edited) : nullptr)
        return settings;
    }
  }
  return nullptr;
}

// With no picture page the struct keeps its defaults (fit mode 0, alignment 0), so a later commit
// on such an object fails at the missing settings, not at the comparison.
TPictureObjectValues ReadPictureObjectValues(TSlideShowObject& obj) {
  TPictureObjectValues values;
  if (const Ref<IBaseBitmapSlideShowObjectProperties> settings = PicturePageSettings(obj)) {
    values.FitMode = settings->GetFitMode();
    values.Alignment = settings->GetAlignment();
  }
  return values;
}

// The fields are unsigned, so only the upper bound needs a test; fit mode is checked first, so fit
// mode 3 with alignment 9 answers the fit mode message.
std::string CheckPictureObjectValues(const TPictureObjectValues& values) {
  if (values.FitMode > kMaxPictureFitMode) return "Bitte wählen Sie, wie das Bild die Fläche füllt.";
  if (values.Alignment > kMaxPictureAlignment) return "Bitte wählen Sie eine Ausrichtung des Bildes.";
  return {};
}

bool CommitPictureObjectValues(TSlideShowObject& obj, const TPictureObjectValues& values) {
  const Ref<IBaseBitmapSlideShowObjectProperties> settings = PicturePageSettings(obj);
  // The settings are looked up before the check, so an object without a picture page answers false
  // even for valid values.
  if (!settings || !CheckPictureObjectValues(values).empty()) return false;
  const TPictureObjectValues old = ReadPictureObjectValues(obj);
  if (values == old) return false;
  // The undo step is taken before any setter runs, so it holds the old values.
  RecordUndoStep(obj, kPictureUndoCaption);
  if (values.FitMode != old.FitMode) settings->SetFitMode(values.FitMode);
  if (values.Alignment != old.Alignment) settings->SetAlignment(values.Alignment);
  return true;
}

TSoundObjectValues ReadSoundObjectValues(TSoundSlideShowObject& obj) {
  TSoundObjectValues values;
  values.Volume = obj.GetVolume();
  values.FadeTime = obj.GetFadeTime();
  values.StartOffset = obj.GetStartOffset();
  values.EndMode = obj.GetEndMode();
  values.FadeBackgroundMusic = obj.GetFadeBackgroundMusic();
  values.DurationFromSound = obj.GetDurationFromSound();
  return values;
}

// The checks run in a fixed order and the first failure wins: Volume -1 with FadeTime -1 answers
// the volume message only.
std::string CheckSoundObjectValues(const TSoundObjectValues& values) {
  if (values.Volume < 0 || values.Volume > kMaxSoundVolume)
    return "Die Lautstärke muss zwischen 0 und " + std::to_string(kMaxSoundVolume) + " liegen.";
  if (values.FadeTime < 0 || values.FadeTime > kMaxSoundTime)
    return "Die Überblendzeit muss zwischen 0 und " + std::to_string(kMaxSoundTime) + " ms liegen.";
  if (values.StartOffset < 0 || values.StartOffset > kMaxSoundTime)
    return "Der Startpunkt muss zwischen 0 und " + std::to_string(kMaxSoundTime) + " ms liegen.";
  // EndMode is unsigned, so only its upper bound needs a test.
  if (values.EndMode > kMaxSoundEndMode) return "Bitte wählen Sie, was am Ende des Objekts mit dem Sound geschieht.";
  return {};
}

bool CommitSoundObjectValues(TSoundSlideShowObject& obj, const TSoundObjectValues& values) {
  if (!CheckSoundObjectValues(values).empty()) return false;
  const TSoundObjectValues old = ReadSoundObjectValues(obj);
  // Equal values return before the undo step and before the timing notice, so an unchanged page
  // leaves neither.
  if (values == old) return false;
  RecordUndoStep(obj, kSoundUndoCaption);
  if (values.Volume != old.Volume) obj.SetVolume(values.Volume);
  if (values.FadeTime != old.FadeTime) obj.SetFadeTime(values.FadeTime);
  if (values.StartOffset != old.StartOffset) obj.SetStartOffset(values.StartOffset);
  if (values.EndMode != old.EndMode) obj.SetEndMode(values.EndMode);
  if (values.FadeBackgroundMusic != old.FadeBackgroundMusic) obj.SetFadeBackgroundMusic(values.FadeBackgroundMusic);
  if (values.DurationFromSound != old.DurationFromSound) obj.SetDurationFromSound(values.DurationFromSound);
  // Volume and start offset are stored without a notice: the document must hear of them all the same.
  obj.NotifyChanged(kChangeTiming, nullptr);
  return true;
}

}  // namespace ost
