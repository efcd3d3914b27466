/*
 * Reads, checks and writes the values that property frames edit for text objects, their vector
 * text effects, their motion path modes and their transparency curves, and decides which property
 * pages an object gets. Each area follows one order: Read copies the object's state into a plain
 * values struct, Check returns a German message or an empty string, and Commit checks again and
 * compares with a fresh Read. Only when something differs does Commit open an undo step before
 * calling the setters, answering whether anything changed. Effect edits work on a clone of the
 * effect pair and compare stored stream forms, so an edit that leaves the bytes equal records no
 * step.
 */
#include "slideshow/ui/TextPropertyFrameLogic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/GUIDListInt.h"
#include "platform/Streams.h"
#include "slideshow/BaseBitmapSlideShowObject.h"
#include "slideshow/BaseBitmapSlideShowObjectPropertiesInt.h"
#include "slideshow/BaseSimpleTextSlideShowObject.h"
#include "slideshow/ComplexVectorTextEffect.h"
#include "slideshow/PathTextEffectPlugin.h"
#include "slideshow/PictureSlideShowObject.h"
#include "slideshow/SoundSlideShowObject.h"
#include "slideshow/SlideShowObjectInt.h"
#include "slideshow/TextSlideShowObject.h"
#include "slideshow/TextSlideShowObjectProperties.h"
#include "slideshow/UndoListInt.h"
#include "slideshow/VectorTextEffect.h"
#include "slideshow/ui/MediaPropertyFrameLogic.h"

namespace ost {

namespace {

// Font styles the frame offers; others the object holds stay as they are.
constexpr TFontStyles kFrameFontStyles = fsBold | fsItalic | fsUnderline;

// Opens an undo step of the object's document before a change; a detached object records nothing.
void RecordUndoStep(TSlideShowObject& obj, const char* caption) {
  if (Ref<ISlideShowUndo> undo = QueryAs<ISlideShowUndo>(&obj)) undo->AddStep(&obj, caption, 0, kUndoModify);
}

// Both bounds are inclusive: FiniteIn(100, 0, 100) is true, while NaN and infinities are false.
bool FiniteIn(float value, float low, float high) { return std::isfinite(value) && value >= low && value <= high; }

// The stored form of a pair, to tell whether an edit changed anything.
std::string StoredForm(const TComplexVectorTextEffect& pair) {
  TMemoryStream stream;
  // A pair that fails to save gives an empty string, so two such pairs compare equal and callers
  // treat the edit as no change.
  if (!pair.SaveToStream(stream)) return {};
  return std::string(static_cast<const char*>(stream.GetMemory()), static_cast<std::size_t>(stream.GetSize()));
}

}  // namespace

TTextObjectValues ReadTextObjectValues(TBaseSimpleTextSlideShowObject& obj) {
  TTextObjectValues values;
  values.Text = obj.GetWideText();
  values.FontName = obj.GetFontName();
  values.FontSize = obj.GetFontSize();
  // Only bold, italic and underline reach the frame; CommitTextObjectValues keeps the masked-off
  // bits.
  values.FontStyle = static_cast<TFontStyles>(obj.GetFontStyle() & kFrameFontStyles);
  values.TextColor = obj.GetTextColor();
  values.OutlineColor = obj.GetOutlineColor();
  values.DrawStyle = obj.GetDrawStyle();
  values.Alignment = obj.GetAlignment();
  values.Placement = obj.GetPlacement();
  values.Antialiased = obj.GetAntialiased();
  return values;
}

std::string CheckTextObjectValues(const TTextObjectValues& values) {
  // The checks return at the first failure, so the message names only the first bad field.
  if (values.FontName.empty()) return "Bitte wählen Sie eine Schriftart.";
  if (values.FontSize < 1 || values.FontSize > kMaxTextFontSize)
    return "Die Schriftgröße muss zwischen 1 und " + std::to_string(kMaxTextFontSize) + " liegen.";
  // DrawStyle above 3, Alignment above 2 and Placement above 4 are refused.
  if (values.DrawStyle > 3) return "Unbekannte Darstellung.";
  if (values.Alignment > 2) return "Unbekannte Ausrichtung.";
  if (values.Placement > 4) return "Unbekannte Position.";
  return {};
}

bool CommitTextObjectValues(TBaseSimpleTextSlideShowObject& obj, const TTextObjectValues& values) {
  // Invalid values change nothing and answer false without a message; the text comes from
  // CheckTextObjectValues.
  if (!CheckTextObjectValues(values).empty()) return false;
  const TTextObjectValues old = ReadTextObjectValues(obj);
  // Whole structs are compared, so an edit that writes every value back unchanged records no undo
  // step.
  if (old == values) return false;
  RecordUndoStep(obj, kTextUndoCaption);
  // Each setter runs only for a field that differs from the values read just before.
  if (values.Text != old.Text) obj.SetWideText(values.Text);
  if (values.FontName != old.FontName) obj.SetFontName(values.FontName);
  if (values.FontSize != old.FontSize) obj.SetFontSize(values.FontSize);
  if (values.FontStyle != old.FontStyle)
    obj.SetFontStyle(static_cast<TFontStyles>((obj.GetFontStyle() & ~kFrameFontStyles) | values.FontStyle));
  if (values.TextColor != old.TextColor) obj.SetTextColor(values.TextColor);
  if (values.OutlineColor != old.OutlineColor) obj.SetOutlineColor(values.OutlineColor);
  if (values.DrawStyle != old.DrawStyle) obj.SetDrawStyle(values.DrawStyle);
  if (values.Alignment != old.Alignment) obj.SetAlignment(values.Alignment);
  if (values.Placement != old.Placement) obj.SetPlacement(values.Placement);
  if (values.Antialiased != old.Antialiased) {
    // The object stores this one without telling anybody: the layout must follow it all the same.
    obj.SetAntialiased(values.Antialiased);
    obj.InvalidateLayout();
  }
  return true;
}

TZoomEffectValues ReadZoomEffectValues(TVectorTextEffect& effect) {
  TZoomEffectValues values;
  values.Duration = effect.GetDuration();
  // Only the simple zoom effect has the remaining fields; any other effect answers its duration,
  // with struct defaults for the rest.
  auto* zoom = dynamic_cast<TSimpleZoomVectorTextEffect*>(&effect);
  if (!zoom) return values;
  values.ZoomX = zoom->ZoomX;
  values.ZoomY = zoom->ZoomY;
  values.CharacterOverlap = zoom->CharacterOverlap;
  values.Fade = zoom->Fade != 0;
  values.RandomOrder = zoom->RandomOrder != 0;
  values.Move = zoom->Move != 0;
  values.MoveKind = zoom->MoveKind;
  values.Relative = zoom->Relative != 0;
  values.MoveXPercent = zoom->MoveXPercent;
  values.MoveYPercent = zoom->MoveYPercent;
  values.PathPointCount = zoom->PathPointCount;
  // The path shape travels by class name, empty when there is none; ApplyZoomEffectValues looks
  // the name up again among PathShapeClasses.
  values.PathShape = zoom->PathShape ? zoom->PathShape->ClassName() : std::string();
  values.Rotations = zoom->Rotations;
  values.Pivot = zoom->Pivot;
  values.TurnWithDirection = zoom->TurnWithDirection != 0;
  // The values' array size bounds both arrays, so the effect's array is indexed with the same
  // count.
  for (std::size_t i = 0; i < values.Oscillations.size(); ++i) values.Oscillations[i] = zoom->Oscillations[i];
  return values;
}

std::string CheckEffectDuration(std::int32_t duration) {
  // The range 1..kMaxTextEffectDuration ms is inclusive, so 0 or a negative duration fails.
  if (duration < 1 || duration > kMaxTextEffectDuration)
    return "Die Dauer muss zwischen 1 und " + std::to_string(kMaxTextEffectDuration) + " ms liegen.";
  return {};
}

std::string CheckZoomEffectValues(const TZoomEffectValues& values) {
  if (std::string message = CheckEffectDuration(values.Duration); !message.empty()) return message;
  if (!FiniteIn(values.ZoomX, kMinZoom, kMaxZoom) || !FiniteIn(values.ZoomY, kMinZoom, kMaxZoom))
    return "Der Zoomfaktor muss zwischen 0,01 und 100 liegen.";
  if (values.CharacterOverlap < 1 || values.CharacterOverlap > kMaxCharacterOverlap)
    return "Die Überlappung muss zwischen 1 und " + std::to_string(kMaxCharacterOverlap) + " liegen.";
  // MoveKind above 12 is refused; Pivot above 8 is refused further down.
  if (values.MoveKind > 12) return "Unbekannte Bewegungsart.";
  if (!FiniteIn(values.MoveXPercent, 0, 100) || !FiniteIn(values.MoveYPercent, 0, 100))
    return "Die Startposition muss zwischen 0 und 100 % liegen.";
  if (values.PathPointCount < kMinPathPoints || values.PathPointCount > kMaxPathPoints)
    return "Die Anzahl der Pfadpunkte muss zwischen " + std::to_string(kMinPathPoints) + " und " +
           std::to_string(kMaxPathPoints) + " liegen.";
  // The bound is symmetric around zero: with a bound of 10, both -10 and 10 pass and -11 fails.
  if (values.Rotations < -kMaxRotations || values.Rotations > kMaxRotations)
    return "Die Anzahl der Drehungen muss zwischen -" + std::to_string(kMaxRotations) + " und " +
           std::to_string(kMaxRotations) + " liegen.";
  if (values.Pivot > 8) return "Unbekannter Drehpunkt.";
  // Every oscillation is checked, each with its frequency, amplitude and phase inside symmetric
  // bounds.
  for (const TTextOscillation& o : values.Oscillations)
    if (!FiniteIn(o.Frequency, -kMaxOscillationFrequency, kMaxOscillationFrequency) ||
        !FiniteIn(o.Amplitude, -kMaxOscillationAmplitude, kMaxOscillationAmplitude) ||
        !FiniteIn(o.Phase, -kMaxOscillationPhase, kMaxOscillationPhase))
      return "Die Werte der Schwingungen liegen außerhalb des erlaubten Bereichs.";
  return {};
}

// Works on any effect kind, unlike ApplyZoomEffectValues, which needs the simple zoom class.
void ApplyEffectDuration(std::int32_t duration, TVectorTextEffect& effect) { effect.SetDuration(duration); }

// Writes the values as given without checking them; CheckZoomEffectValues is the check that covers
// these fields.
void ApplyZoomEffectValues(const TZoomEffectValues& values, TSimpleZoomVectorTextEffect& effect) {
  effect.SetDuration(values.Duration);
  effect.ZoomX = values.ZoomX;
  effect.ZoomY = values.ZoomY;
  effect.CharacterOverlap = values.CharacterOverlap;
  effect.Fade = values.Fade ? 1 : 0;
  effect.RandomOrder = values.RandomOrder ? 1 : 0;
  effect.Move = values.Move ? 1 : 0;
  effect.MoveKind = values.MoveKind;
  effect.Relative = values.Relative ? 1 : 0;
  effect.MoveXPercent = values.MoveXPercent;
  effect.MoveYPercent = values.MoveYPercent;
  effect.PathPointCount = values.PathPointCount;
  // A name that matches no class in PathShapeClasses leaves PathShape unchanged; if several
  // classes carry the name, the last match wins.
  for (TClass shape : PathShapeClasses())
    if (shape->ClassName() == values.PathShape) effect.PathShape = shape;
  effect.Rotations = values.Rotations;
  effect.Pivot = values.Pivot;
  effect.TurnWithDirection = values.TurnWithDirection ? 1 : 0;
  for (std::size_t i = 0; i < values.Oscillations.size(); ++i) effect.Oscillations[i] = values.Oscillations[i];
}

bool CommitTextObjectEffect(TTextSlideShowObject& obj, bool outEffect,
                            const std::function<void(TVectorTextEffect& effect)>& edit) {
  const TComplexVectorTextEffect* pair = obj.GetTextEffect();
  if (!pair) return false;
  // The edit runs on a clone, so the object's own pair stays untouched until SetTextEffect, and an
  // edit that changes nothing simply drops the clone.
  std::unique_ptr<TComplexVectorTextEffect> copy = pair->Clone();
  TVectorTextEffect* effect = outEffect ? copy->GetOutEffect() : copy->GetInEffect();
  if (!effect) return false;
  edit(*effect);
  // Equal stored bytes count as no change, which also covers an edit that writes the same values
  // back.
  if (StoredForm(*copy) == StoredForm(*pair)) return false;
  RecordUndoStep(obj, kTextEffectUndoCaption);
  // copy keeps ownership of the clone and frees it when this function returns.
  obj.SetTextEffect(copy.get());
  return true;
}

// ---- motion

TTextMotionValues ReadTextMotionValues(TSlideShowObject& obj) {
  TTextMotionValues values;
  // Each part is read only when the object answers its interface; otherwise it keeps the struct
  // default.
  if (const Ref<ITextPathMode> mode = QueryAs<ITextPathMode>(&obj)) values.PathMode = mode->GetPathMode();
  if (const Ref<ITextPathTransformMode> transform = QueryAs<ITextPathTransformMode>(&obj))
    values.PathTransformMode = transform->GetPathTransformMode();
  if (const Ref<IMovableText> motion = QueryAs<IMovableText>(&obj)) values.KeyCount = motion->GetMotionPath().GetKeyCount();
  return values;
}

std::string CheckTextMotionValues(const TTextMotionValues& values) {
  // Only PathMode is range-checked; the transform mode passes as given.
  if (values.PathMode > 3) return "Unbekannte Pfadart.";
  return {};
}

bool CommitTextMotionValues(TSlideShowObject& obj, const TTextMotionValues& values) {
  const Ref<ITextPathMode> mode = QueryAs<ITextPathMode>(&obj);
  const Ref<ITextPathTransformMode> transform = QueryAs<ITextPathTransformMode>(&obj);
  const Ref<IMovableText> motion = QueryAs<IMovableText>(&obj);
  // All three interfaces are required even when only one value changed; an object lacking any of
  // them answers false.
  if (!mode || !transform || !motion || !CheckTextMotionValues(values).empty()) return false;
  const TTextMotionValues old = ReadTextMotionValues(obj);
  const bool modeChanged = values.PathMode != old.PathMode;
  const bool transformChanged = values.PathTransformMode != old.PathTransformMode;
  // ResetPath is not compared with the old values, so asking for it commits even when both modes
  // are unchanged.
  if (!modeChanged && !transformChanged && !values.ResetPath) return false;
  RecordUndoStep(obj, kTextMotionUndoCaption);
  if (values.ResetPath) {
    // The moving text's reset: the path goes back to its one default key.
    motion->ResetPosition();
    obj.NotifyChanged(kChangePosition, nullptr);
  }
  if (modeChanged) mode->SetPathMode(values.PathMode);
  if (transformChanged) transform->SetPathTransformMode(values.PathTransformMode);
  return true;
}

// ---- transparency

namespace {

// Keys in time order; a time that is no number (a damaged document) sorts last.
bool KeyTimeLess(const TTransparencyKey& a, const TTransparencyKey& b) {
  // When one time is NaN, the finite key is less: (1, NaN) gives true and (NaN, 1) gives false,
  // while (NaN, NaN) gives false. NaN keys therefore compare as equivalent, and stable_sort keeps
  // them in curve order.
  if (std::isnan(a.Time) || std::isnan(b.Time)) return !std::isnan(a.Time) && std::isnan(b.Time);
  return a.Time < b.Time;
}

}  // namespace

TTransparencyValues ReadTransparencyValues(TSlideShowObject& obj) {
  TTransparencyValues values;
  const Ref<ITransparency> transparency = QueryAs<ITransparency>(&obj);
  TTransparencyCurve* curve = transparency ? transparency->GetTransparencyCurve() : nullptr;
  if (!curve) return values;
  values.Animated = true;
  for (int i = 0; i < curve->GetKeyCount(); ++i) {
    const TTimeInteger* key = curve->GetKey(i);
    // A stored value may be anything: one outside 0..255 shows as just outside, so the check
    // names it instead of the frame quietly changing it.
    const double alpha = key->GetValue(0);
    // Alpha 300.7 clamps to 256, -5 clamps to -1 and NaN becomes -1, while 127.5 rounds to 128;
    // the check later refuses -1 and 256.
    const std::int32_t shown =
        std::isfinite(alpha) ? static_cast<std::int32_t>(std::lround(std::clamp(alpha, -1.0, 256.0))) : -1;
    // HardEdge is true only for etHardEdge; any other edge type reads as smooth and is written
    // back as etSmooth on commit.
    values.Keys.push_back({key->GetTime(), shown, key->GetEdgeType() == etHardEdge});
  }
  // Read sorts its keys, so Commit can compare them against its own sorted copy; keys with equal
  // times keep their curve order.
  std::stable_sort(values.Keys.begin(), values.Keys.end(), KeyTimeLess);
  return values;
}

std::string CheckTransparencyValues(const TTransparencyValues& values) {
  // A non-animated transparency needs no keys, and any keys it has are ignored.
  if (!values.Animated) return {};
  if (values.Keys.empty()) return "Bitte legen Sie mindestens einen Zeitpunkt an.";
  std::vector<double> times;
  for (const TTransparencyKey& key : values.Keys) {
    // NaN fails isfinite before the range test; both ends of 0..kMaxTransparencyKeyTime are
    // allowed.
    if (!std::isfinite(key.Time) || key.Time < 0 || key.Time > kMaxTransparencyKeyTime)
      return "Die Zeitpunkte müssen zwischen 0 und " + std::to_string(kMaxTransparencyKeyTime) + " ms liegen.";
    if (key.Alpha < 0 || key.Alpha > 255) return "Die Deckkraft muss zwischen 0 und 255 liegen.";
    times.push_back(key.Time);
  }
  // Sorting makes duplicates adjacent: times 0, 500, 0 become 0, 0, 500, and adjacent_find reports
  // the pair. Only exact equality counts, so 500 and 500.0001 both pass.
  std::sort(times.begin(), times.end());
  if (std::adjacent_find(times.begin(), times.end()) != times.end())
    return "Zwei Zeitpunkte dürfen nicht gleich sein.";
  return {};
}

bool CommitTransparencyValues(TSlideShowObject& obj, const TTransparencyValues& values) {
  const Ref<ITransparency> transparency = QueryAs<ITransparency>(&obj);
  if (!transparency || !CheckTransparencyValues(values).empty()) return false;
  TTransparencyValues wanted = values;
  // With its keys cleared, a non-animated request equals what Read gives for an object without a
  // curve, so switching off an already static object records nothing.
  if (!wanted.Animated) wanted.Keys.clear();
  std::stable_sort(wanted.Keys.begin(), wanted.Keys.end(), KeyTimeLess);
  // Keys entered in another order but otherwise equal count as unchanged, because both sides are
  // sorted.
  if (ReadTransparencyValues(obj) == wanted) return false;
  RecordUndoStep(obj, kTransparencyUndoCaption);
  if (!wanted.Animated) {
    transparency->FreeTransparencyCurve();
  } else {
    TTransparencyCurve* curve = transparency->CreateTransparencyCurve();
    // The curve's keys are all replaced by wanted's keys, added in time order.
    curve->DeleteAllKeys();
    for (const TTransparencyKey& key : wanted.Keys) {
      TTimeInteger* added = curve->AddKey();
      added->SetTime(key.Time);
      added->SetValue(0, key.Alpha);
      added->SetEdgeType(key.HardEdge ? etHardEdge : etSmooth);
    }
  }
  // One display notification follows either branch.
  obj.NotifyChanged(kChangeDisplay, nullptr);
  return true;
}

// Walks from the property to its controller and then to the slide-show object; any missing link
// gives nil, including a property of another class.
TSlideShowObject* TransparencyPropertyObject(const Ref<IProperty>& property) {
  auto* own = dynamic_cast<TSlideShowObjectTransparencyProperty*>(property.get());
  IInterface* controller = own ? own->Controller() : nullptr;
  const Ref<ISlideShowObject> owner = controller ? QueryAs<ISlideShowObject>(controller) : nullptr;
  return owner ? owner->GetObject() : nullptr;
}

// ---- effect-pair files

bool LoadTextObjectEffectFile(TTextSlideShowObject& obj, const std::string& fileName, std::string& message) {
  // message is cleared up front, so a success, including the no-change case, leaves it empty.
  message.clear();
  TComplexVectorTextEffect loaded;
  if (!loaded.LoadFromFile(fileName)) {
    message = "Die Datei \"" + fileName + "\" ist keine gültige Texteffekt-Datei.";
    return false;
  }
  // A file that loads but holds neither effect is refused.
  if (!loaded.GetInEffect() && !loaded.GetOutEffect()) {
    message = "Die Datei \"" + fileName + "\" enthält keinen bekannten Texteffekt.";
    return false;
  }
  // A file equal to the current pair answers true with no undo step, since the object already
  // holds what was asked.
  if (const TComplexVectorTextEffect* own = obj.GetTextEffect(); own && StoredForm(*own) == StoredForm(loaded))
    return true;
  RecordUndoStep(obj, kTextEffectUndoCaption);
  // loaded is a local that ends with this call.
  obj.SetTextEffect(&loaded);
  return true;
}

// ---- the pages an editor window shows

std::vector<TPropertyPageFrame> PropertyPageFramesOf(TSlideShowObject& obj) {
  std::vector<TPropertyPageFrame> pages;
  if (auto* picture = dynamic_cast<TPictureSlideShowObject*>(&obj)) {
    // A picture's caption pages come from its text part by recursion; motion pages are then
    // pointed at the picture.
    if (picture->TextPart()) pages = PropertyPageFramesOf(*picture->TextPart());
    // The caption's motion and the picture's display settings are edited on the object itself,
    // which answers them through its parts: the motion through the caption's path interfaces, the
    // picture page through the property wrapper over its picture part.
    for (TPropertyPageFrame& page : pages)
      if (page.FrameClassName == kTextMotionPropertyFrame) page.Object = picture;
    if (picture->PicturePart()) pages.push_back({kPicturePropertyFrame, picture});
    // The sound page points at the sound part itself, while the picture page points at the whole
    // object.
    if (picture->SoundPart()) pages.push_back({kSoundPropertyFrame, picture->SoundPart()});
  } else if (auto* text = dynamic_cast<TTextSlideShowObject*>(&obj)) {
    const Ref<IGUIDList> guids = text->GetSupportedProperties();
    // The loop condition tolerates a nil list; a frame class that several properties name is
    // listed only once.
    for (int i = 0; guids && i < guids->GetCount(); ++i) {
      const std::string name = text->GetPageFrameClassName(guids->GetItem(i));
      const bool listed = std::any_of(pages.begin(), pages.end(), [&](const TPropertyPageFrame& p) {
        return p.FrameClassName == name;
      });
      // A property with an empty frame class name adds no page.
      if (!name.empty() && !listed) pages.push_back({name, text});
    }
    // The effect pair's effects, each on the page its class names.
    if (const TComplexVectorTextEffect* pair = text->GetTextEffect()) {
      // side is 0 for the in effect and 1 for the out effect, counted even when an effect is
      // missing, so it reads as CommitTextObjectEffect's outEffect.
      int side = 0;
      for (TVectorTextEffect* effect : {pair->GetInEffect(), pair->GetOutEffect()}) {
        if (effect && !effect->GetFrameClass().empty()) pages.push_back({effect->GetFrameClass(), text, side});
        ++side;
      }
    }
  } else if (dynamic_cast<TBaseSimpleTextSlideShowObject*>(&obj)) {
    // The class tests run in order, so an object that matches several of them gets only the first
    // matching branch's pages.
    pages.push_back({"TTextSlideShowObjectPropertyFrame", &obj});
  } else if (dynamic_cast<TBaseBitmapSlideShowObject*>(&obj)) {
    pages.push_back({kPicturePropertyFrame, &obj});
  } else if (dynamic_cast<TSoundSlideShowObject*>(&obj)) {
    pages.push_back({kSoundPropertyFrame, &obj});
  }
  return pages;
}

}  // namespace ost
