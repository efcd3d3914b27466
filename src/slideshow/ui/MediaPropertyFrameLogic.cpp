#include "slideshow/ui/MediaPropertyFrameLogic.h"

#include "slideshow/BaseBitmapSlideShowObject.h"
#include "slideshow/SoundSlideShowObject.h"
#include "slideshow/UndoListInt.h"

namespace ost {

namespace {

void RecordUndoStep(TSlideShowObject& obj, const char* caption) {
  if (Ref<ISlideShowUndo> undo = QueryAs<ISlideShowUndo>(&obj)) undo->AddStep(&obj, caption, 0, kUndoModify);
}

}  // namespace

TPictureObjectValues ReadPictureObjectValues(TBaseBitmapSlideShowObject& obj) {
  TPictureObjectValues values;
  values.FitMode = obj.GetFitMode();
  values.Alignment = obj.GetAlignment();
  return values;
}

std::string CheckPictureObjectValues(const TPictureObjectValues& values) {
  if (values.FitMode > kMaxPictureFitMode) return "Bitte wählen Sie, wie das Bild die Fläche füllt.";
  if (values.Alignment > kMaxPictureAlignment) return "Bitte wählen Sie eine Ausrichtung des Bildes.";
  return {};
}

bool CommitPictureObjectValues(TBaseBitmapSlideShowObject& obj, const TPictureObjectValues& values) {
  if (!CheckPictureObjectValues(values).empty()) return false;
  const TPictureObjectValues old = ReadPictureObjectValues(obj);
  if (values == old) return false;
  RecordUndoStep(obj, kPictureUndoCaption);
  if (values.FitMode != old.FitMode) obj.SetFitMode(values.FitMode);
  if (values.Alignment != old.Alignment) obj.SetAlignment(values.Alignment);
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

std::string CheckSoundObjectValues(const TSoundObjectValues& values) {
  if (values.Volume < 0 || values.Volume > kMaxSoundVolume)
    return "Die Lautstärke muss zwischen 0 und " + std::to_string(kMaxSoundVolume) + " liegen.";
  if (values.FadeTime < 0 || values.FadeTime > kMaxSoundTime)
    return "Die Überblendzeit muss zwischen 0 und " + std::to_string(kMaxSoundTime) + " ms liegen.";
  if (values.StartOffset < 0 || values.StartOffset > kMaxSoundTime)
    return "Der Startpunkt muss zwischen 0 und " + std::to_string(kMaxSoundTime) + " ms liegen.";
  if (values.EndMode > kMaxSoundEndMode) return "Bitte wählen Sie, was am Ende des Objekts mit dem Sound geschieht.";
  return {};
}

bool CommitSoundObjectValues(TSoundSlideShowObject& obj, const TSoundObjectValues& values) {
  if (!CheckSoundObjectValues(values).empty()) return false;
  const TSoundObjectValues old = ReadSoundObjectValues(obj);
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
