// What the property frames of text objects (text, motion, transparency) and of vector-text effects
// do, without the toolkit: the values a frame shows, their checks, how confirmed values reach the
// object, and loading an effect-pair file. The frames (TextPropertyFrames.h) only move these values
// between their controls and these functions, so everything that decides is tested without a
// display.
//
// An object inside a document records one undo step ("Text", "Texteffekt", "Bewegung" or
// "Transparenz") before a confirmed change; values that equal the object's change nothing and
// record nothing.
//
// Threads: the thread that owns the object (the main thread for frames).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "persistence/PropertyInt.h"
#include "platform/FontTypes.h"
#include "platform/Interface.h"
#include "platform/Types.h"
#include "slideshow/VectorTextEffect.h"

namespace ost {

class TBaseSimpleTextSlideShowObject;
class TTextSlideShowObject;
class TVectorTextEffect;
class TSimpleZoomVectorTextEffect;
class TSlideShowObject;

// The undo captions of the frames.
inline constexpr const char* kTextUndoCaption = "Text";
inline constexpr const char* kTextEffectUndoCaption = "Texteffekt";
inline constexpr const char* kTextMotionUndoCaption = "Bewegung";
inline constexpr const char* kTransparencyUndoCaption = "Transparenz";

// The longest effect the frames accept: one hour in milliseconds.
inline constexpr std::int32_t kMaxTextEffectDuration = 3600000;
// The largest character overlap (9999 makes every character animate together).
inline constexpr std::int32_t kMaxCharacterOverlap = 9999;
inline constexpr float kMinZoom = 0.01f, kMaxZoom = 100.0f;
inline constexpr std::int32_t kMinPathPoints = 2, kMaxPathPoints = 100;
inline constexpr std::int32_t kMaxRotations = 100;
// The latest time of a transparency key: one day in milliseconds.
inline constexpr std::int32_t kMaxTransparencyKeyTime = 86400000;
// The limits of an oscillation's frequency, amplitude and phase.
inline constexpr float kMaxOscillationFrequency = 1000, kMaxOscillationAmplitude = 10000,
                       kMaxOscillationPhase = 10000;

// ---- the text object's frame

struct TTextObjectValues {
  std::string Text;
  std::string FontName;
  std::int32_t FontSize = 26;  // points
  TFontStyles FontStyle = 0;   // bold, italic, underline
  std::uint32_t TextColor = 0xFFFFFFFF;
  std::uint32_t OutlineColor = 0xFF000000;
  std::uint8_t DrawStyle = 1;  // 0 fill, 1 fill and outline, 2 embossed, 3 shadowed
  std::uint8_t Alignment = 0;  // 0 left, 1 right, 2 centre
  std::uint8_t Placement = 3;  // 0 whole target, 1 centred, 2 bottom, 3 free, 4 below the picture
  bool Antialiased = true;
  friend bool operator==(const TTextObjectValues&, const TTextObjectValues&) = default;
};

TTextObjectValues ReadTextObjectValues(TBaseSimpleTextSlideShowObject& obj);
// '' when the values may be confirmed, else the message that says what is wrong.
std::string CheckTextObjectValues(const TTextObjectValues& values);
// Writes the values that differ from the object's through its setters, after one undo step of the
// object's document (when it belongs to one). False, with nothing written, when the values do not
// pass the check or equal the object's.
bool CommitTextObjectValues(TBaseSimpleTextSlideShowObject& obj, const TTextObjectValues& values);

// ---- the effects' frames

// The base frame edits the duration only; the zoom effect's frame all of these.
struct TZoomEffectValues {
  std::int32_t Duration = 2000;  // ms
  float ZoomX = 5, ZoomY = 5;
  std::int32_t CharacterOverlap = 8;
  bool Fade = true;
  bool RandomOrder = false;
  bool Move = false;
  std::uint8_t MoveKind = 4;  // 0..12
  bool Relative = false;
  float MoveXPercent = 0, MoveYPercent = 0;
  std::int32_t PathPointCount = 5;
  std::string PathShape;  // class name of the path shape of move kind 12, '' for none
  std::int32_t Rotations = 0;
  std::uint8_t Pivot = 0;  // 0..8
  bool TurnWithDirection = false;
  // Horizontal scale, vertical scale, horizontal offset, vertical offset; a kind other than 1 is off
  // and stays as stored until the frame switches it.
  std::array<TTextOscillation, 4> Oscillations{};
  friend bool operator==(const TZoomEffectValues&, const TZoomEffectValues&) = default;
};

// The duration of any effect; the other fields from a zoom effect (the defaults for other effects).
TZoomEffectValues ReadZoomEffectValues(TVectorTextEffect& effect);
// '' when the duration may be confirmed (an effect of 0 ms would show no animation at all).
std::string CheckEffectDuration(std::int32_t duration);
// '' when every value may be confirmed (an overlap of 0 would leave the characters no window to
// move in).
std::string CheckZoomEffectValues(const TZoomEffectValues& values);
// Sets the duration of Effect.
void ApplyEffectDuration(std::int32_t duration, TVectorTextEffect& effect);
// Sets every value of a zoom effect (an unknown path shape name keeps the effect's shape).
void ApplyZoomEffectValues(const TZoomEffectValues& values, TSimpleZoomVectorTextEffect& effect);

// Edits the appearing (OutEffect false) or disappearing effect of a text object: Edit works on a copy
// of the object's effect pair, which the object takes back (SetTextEffect) after one undo step when
// the copy's stored form differs. False when the object has no such effect or nothing changed.
bool CommitTextObjectEffect(TTextSlideShowObject& obj, bool outEffect,
                            const std::function<void(TVectorTextEffect& effect)>& edit);

// ---- the motion page of a text object

struct TTextMotionValues {
  std::uint8_t PathMode = 0;           // 0 block, 1 characters along the path (2 and 3 as kept)
  std::uint8_t PathTransformMode = 1;  // kept with the object as it stands
  std::int32_t KeyCount = 1;           // shown only: the keys of the motion path
  bool ResetPath = false;              // on commit the path goes back to its one default key
  friend bool operator==(const TTextMotionValues&, const TTextMotionValues&) = default;
};

// Through the object's path interfaces (ITextPathMode, ITextPathTransformMode, IMovableText), which
// a text object answers itself and a picture object through its caption.
TTextMotionValues ReadTextMotionValues(TSlideShowObject& obj);
std::string CheckTextMotionValues(const TTextMotionValues& values);
// Writes what differs after one undo step ("Bewegung"); False, with nothing written, when the object
// has no moving text or the values do not pass the check or change nothing.
bool CommitTextMotionValues(TSlideShowObject& obj, const TTextMotionValues& values);

// ---- the transparency page of any object with a transparency (ITransparency)

struct TTransparencyKey {
  double Time = 0;           // ms from the object's start
  std::int32_t Alpha = 255;  // 0 invisible .. 255 opaque
  bool HardEdge = false;
  friend bool operator==(const TTransparencyKey&, const TTransparencyKey&) = default;
};

struct TTransparencyValues {
  bool Animated = false;  // the object has a transparency curve
  std::vector<TTransparencyKey> Keys;
  friend bool operator==(const TTransparencyValues&, const TTransparencyValues&) = default;
};

// The object's curve, its keys in time order; not animated for an object without ITransparency.
TTransparencyValues ReadTransparencyValues(TSlideShowObject& obj);
// '' when the values may be confirmed: an animated curve needs a key (a curve without keys would
// hide the object), keys at distinct times from 0 on with alphas of 0..255.
std::string CheckTransparencyValues(const TTransparencyValues& values);
// Replaces the object's curve (or frees it) after one undo step ("Transparenz"); False, with
// nothing written, for an object without ITransparency, values that do not pass the check or that
// equal the object's.
bool CommitTransparencyValues(TSlideShowObject& obj, const TTransparencyValues& values);
// The object a transparency property (TSlideShowObjectTransparencyProperty, as the transparency
// page's sources hold it) edits: its controller's object; nullptr for any other property.
TSlideShowObject* TransparencyPropertyObject(const Ref<IProperty>& property);

// ---- effect-pair files in the text frame

// Loads the pair file FileName into a copy and gives it to the object after one undo step
// ("Texteffekt"). A file that cannot be read, is of another format or version, or holds no effect
// this program knows leaves the object as it was: False, with Message saying why. Loading the pair
// the object already holds changes nothing and answers True.
bool LoadTextObjectEffectFile(TTextSlideShowObject& obj, const std::string& fileName, std::string& message);

// ---- the pages an editor window shows

// A property page of an object: the frame class, by name, and the object the frame edits.
struct TPropertyPageFrame {
  std::string FrameClassName;
  TSlideShowObject* Object = nullptr;
  // For an effect's page: 0 the appearing, 1 the disappearing effect of the text object Object;
  // -1 for the object's own pages.
  int EffectSide = -1;
};
// The property pages of Obj in page order: a text object's text, motion and transparency pages and
// the pages of its effect pair's effects, a plain text object's text page, a picture object's those
// of its caption part (the motion page on the picture object itself) followed by its picture page
// (on the picture object, through its property wrapper) and its sound part's page, a bitmap
// object's picture page, a sound object's sound page; none for others.
std::vector<TPropertyPageFrame> PropertyPageFramesOf(TSlideShowObject& obj);

}  // namespace ost
