// What the property pages of picture and sound objects do, without the toolkit: the values a page
// shows, their checks and how confirmed values reach the object. The picture page edits how the
// picture fills its area (fit mode and alignment); the sound page the sound's
// volume, its fade time and start offset, what happens at the object's end, whether the background
// music fades while it plays and whether the object lasts as long as the sound.
//
// The picture page edits the display settings that the object's picture page serves (its
// IPropertySupport sources for the page): a bitmap object's own, and for a picture object those of
// its picture part, reached through the object's property wrapper while the object answers for them.
//
// An object inside a document records one undo step ("Bild" or "Sound") before a confirmed change;
// values that equal the object's change nothing and record nothing.
//
// Threads: the thread that owns the object (the main thread for frames).
#pragma once

#include <cstdint>
#include <string>

#include "slideshow/BaseBitmapSlideShowObjectPropertiesInt.h"

namespace ost {

class TSlideShowObject;
class TSoundSlideShowObject;

// The pages' frame classes.
inline constexpr const char* kPicturePropertyFrame = "TExtPicSlideShowObjectPropertyFrame";
inline constexpr const char* kSoundPropertyFrame = "TSoundSlideShowObjectPropertyFrame";

inline constexpr const char* kPictureUndoCaption = "Bild";
inline constexpr const char* kSoundUndoCaption = "Sound";

// ---- the picture page

// The fit modes and alignments a page offers (the object's numbering).
inline constexpr std::uint8_t kMaxPictureFitMode = 2;
inline constexpr std::uint8_t kMaxPictureAlignment = 8;

struct TPictureObjectValues {
  std::uint8_t FitMode = 0;    // 0 inside, 1 filling (cropped), 2 stretched
  std::uint8_t Alignment = 0;  // 0 centre, 1 top-left ... 8 centre-right
  friend bool operator==(const TPictureObjectValues&, const TPictureObjectValues&) = default;
};

// The display settings the picture page of Obj edits: the settings reached by the first property
// object of the page's sources that edits bitmap settings; nil when Obj has no picture page.
Ref<IBaseBitmapSlideShowObjectProperties> PicturePageSettings(TSlideShowObject& obj);
// The defaults for an object without a picture page.
TPictureObjectValues ReadPictureObjectValues(TSlideShowObject& obj);
// '' when the values may be confirmed, else the message that says what is wrong.
std::string CheckPictureObjectValues(const TPictureObjectValues& values);
// Writes the values that differ from the object's, after one undo step. False, with nothing
// written, when the object has no picture page or the values do not pass the check or equal the
// object's.
bool CommitPictureObjectValues(TSlideShowObject& obj, const TPictureObjectValues& values);

// ---- the sound page

inline constexpr std::int32_t kMaxSoundVolume = 255;
// The longest fade and start offset the page accepts: one hour in milliseconds.
inline constexpr std::int32_t kMaxSoundTime = 3600000;
inline constexpr std::uint8_t kMaxSoundEndMode = 2;

struct TSoundObjectValues {
  std::int32_t Volume = 255;      // 0 silent .. 255 full
  std::int32_t FadeTime = 0;      // ms
  std::int32_t StartOffset = 0;   // ms into the sound
  std::uint8_t EndMode = 1;       // 0 fade out, 1 stop, 2 play on
  bool FadeBackgroundMusic = false;
  bool DurationFromSound = false;
  friend bool operator==(const TSoundObjectValues&, const TSoundObjectValues&) = default;
};

TSoundObjectValues ReadSoundObjectValues(TSoundSlideShowObject& obj);
std::string CheckSoundObjectValues(const TSoundObjectValues& values);
bool CommitSoundObjectValues(TSoundSlideShowObject& obj, const TSoundObjectValues& values);

}  // namespace ost
