/*
 * Holds a slide show's player settings and stores them as four sub-chunks after the base
 * properties: the main fields, one spare byte, the transition exclusions and the player class.
 * Loading fills a local set of fields and copies it over only after all four chunks are read. A
 * size check that fails, or anything thrown, comes back as false and leaves these fields as they
 * were. The quality preset chooses the resamplers and the kernel class. LimitPictureSize shrinks a
 * picture to an area limit chosen by the size-limit mode.
 */
#include "slideshow/SlideShowProperties.h"

#include <algorithm>
#include <cmath>

#include "persistence/ExternalPlugins.h"
#include "persistence/PluginStreaming.h"
#include "slideshow/SlideShowPlayerBase.h"
#include "slideshow/TransitionPlugin.h"

namespace ost {

namespace {

// Bytes of the fixed fields of the first sub-chunk and of the third before its names.
constexpr std::int32_t kMainFieldBytes = 4 + 5 + 4 + 4;
// The transition head is the NoTransitions byte plus the count word.
constexpr std::int32_t kTransitionHeadBytes = 1 + 4;
// The least a stored name takes: its length word.
constexpr std::int32_t kMinNameBytes = 4;

// Presets from this value up are custom, and GetAnimationResampler then returns the object's own
// customAnimationResampler_.
constexpr std::uint8_t kFirstCustomPreset = 5;

// Fields read past the end of their sub-chunk would be the next sub-chunk's bytes: damage.
void CheckInside(TZirpStream& stream, std::int64_t end) {
  if (stream.GetPosition() > end) stream.Error(zeReadError);
}

}  // namespace

// A new object starts with the default player class and the exclusions
// CollectTransitionsOutOfRandom finds among the external plugin classes.
TSlideShowProperties::TSlideShowProperties() {
  stored_.PlayerClass = GetPlayerClass();
  stored_.TransitionExclusions = CollectTransitionsOutOfRandom(GetExternalPluginClasses());
}

std::string TSlideShowProperties::GetEditorFrameClassNames() const {
  return AppendEditorFrameNames(TProperties::GetEditorFrameClassNames(),
                                {"TSlideShowPropertiesMainEditorFrame", "TfraSlideShowCoursePropertiesEditor",
                                 "TSlideShowPropertiesSlideShowEndFrame", "TSlideShowPropertiesTransitionFrame"});
}

TClass TSlideShowProperties::GetPlayerClass() { return FindDefaultPlayerClass(GetExternalPluginClasses()); }

bool TSlideShowProperties::SaveToZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::SaveToZirpStream(stream)) return false;
    {
      TWriteSubChunkScope chunk(stream);
      stream.WriteInteger(stored_.DefaultObjectDuration);
      stream.WriteByte(stored_.QualityPreset);
      stream.WriteByte(stored_.CustomDrawResampler);
      // prepareResampler_ is written, but loading reads this byte and drops it.
      stream.WriteByte(prepareResampler_);
      stream.WriteByte(stored_.EndAction);
      stream.WriteBoolean(stored_.EndOption);
      stream.WriteInteger(stored_.AspectWidth);
      stream.WriteInteger(stored_.AspectHeight);
      chunk.Close();
    }
    {
      TWriteSubChunkScope chunk(stream);
      stream.WriteByte(stored_.SpareOption);
      chunk.Close();
    }
    {
      TWriteSubChunkScope chunk(stream);
      stream.WriteBoolean(stored_.NoTransitions);
      // The count covers known and unknown exclusions together. Classes come first and unknown
      // names after them as strings, and loading reads every entry back as a name.
      stream.WriteInteger(
          static_cast<std::int32_t>(stored_.TransitionExclusions.size() + stored_.UnknownTransitionExclusions.size()));
      for (TClass cls : stored_.TransitionExclusions) stream.WriteClass(cls);
      for (const std::string& name : stored_.UnknownTransitionExclusions) stream.WriteString(name);
      chunk.Close();
    }
    {
      TWriteSubChunkScope chunk(stream);
      stream.WriteClass(stored_.PlayerClass);
      chunk.Close();
    }
    return true;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TSlideShowProperties::LoadFromZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::LoadFromZirpStream(stream)) return false;
    TStoredFields stored;
    {
      TReadSubChunkScope chunk(stream);
      // A chunk shorter than the 17 fixed bytes fails before any read.
      if (chunk.ContentSize() < kMainFieldBytes) return false;
      stored.DefaultObjectDuration = stream.ReadInteger();
      stored.QualityPreset = stream.ReadByte();
      stored.CustomDrawResampler = stream.ReadByte();
      stream.ReadByte();  // the prepare resampler stays the object's own
      stored.EndAction = stream.ReadByte();
      stored.EndOption = stream.ReadBoolean();
      stored.AspectWidth = stream.ReadInteger();
      stored.AspectHeight = stream.ReadInteger();
    }
    {
      TReadSubChunkScope chunk(stream);
      if (chunk.ContentSize() < 1) return false;
      stored.SpareOption = stream.ReadByte();
    }
    {
      TReadSubChunkScope chunk(stream);
      // end is taken before any read, so CheckInside can test each name against the chunk's end.
      const std::int64_t end = stream.GetPosition() + chunk.ContentSize();
      if (chunk.ContentSize() < kTransitionHeadBytes) return false;
      stored.NoTransitions = stream.ReadBoolean();
      const std::int32_t count = stream.ReadInteger();
      // The count is bounded by how many length words could fit. A content size of 25 allows (25 -
      // 5) / 4 = 5 names, so a damaged count cannot drive a long loop.
      if (count < 0 || count > (chunk.ContentSize() - kTransitionHeadBytes) / kMinNameBytes) return false;
      for (std::int32_t i = 0; i < count; ++i) {
        const std::string name = stream.ReadString();
        CheckInside(stream, end);
        // Empty names are skipped. A name with a registered class becomes that class, and any
        // other name is kept as a string so that saving writes it back.
        if (name.empty()) continue;
        if (TClass cls = GetClass(name))
          stored.TransitionExclusions.push_back(cls);
        else
          stored.UnknownTransitionExclusions.push_back(name);
      }
    }
    {
      TReadSubChunkScope chunk(stream);
      const std::int64_t end = stream.GetPosition() + chunk.ContentSize();
      const std::string name = stream.ReadString();
      CheckInside(stream, end);
      stored.PlayerClass = FindRegisteredPlayerClass(GetExternalPluginClasses(), name);
      // An unknown player name falls back to the default player class.
      if (!stored.PlayerClass) stored.PlayerClass = GetPlayerClass();
    }
    stored_ = std::move(stored);
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

// Presets 0, 1 and 4 share one value, presets 2 and 3 each have their own, and every other preset,
// custom ones included, uses CustomDrawResampler.
std::uint8_t TSlideShowProperties::GetDrawResampler() {
  switch (stored_.QualityPreset) {
    case 0:
    case 1:
    case 4:
      return 6;
    case 2:
      return 1;
    case 3:
      return 0;
    default:
      return stored_.CustomDrawResampler;
  }
}

// Only presets 0 and 4 return something other than 0, custom presets included.
std::uint8_t TSlideShowProperties::GetMotionResampler() {
  switch (stored_.QualityPreset) {
    case 0:
      return 6;
    case 4:
      return 1;
    default:
      return 0;
  }
}

std::uint8_t TSlideShowProperties::GetAnimationResampler() {
  // Presets 1 to 4 give 0. The custom value is the object's own and is never loaded from the
  // stream.
  if (stored_.QualityPreset == 0) return 6;
  return stored_.QualityPreset >= kFirstCustomPreset ? customAnimationResampler_ : 0;
}

std::string TSlideShowProperties::GetPlayerClassName() {
  return stored_.PlayerClass ? stored_.PlayerClass->ClassName() : std::string();
}

bool TSlideShowProperties::UsesKernelResampler() {
  const std::uint8_t preset = stored_.QualityPreset;
  // Presets 0, 1, 2 and 4 take the kernel resampler. Preset 3 and the custom presets take the
  // linear one, and for them GetKernelClassName returns an empty name.
  return preset == 0 || preset == 1 || preset == 2 || preset == 4;
}

std::string TSlideShowProperties::GetResamplerClassName() {
  return UsesKernelResampler() ? "TKernelResampler" : "TLinearResampler";
}

std::string TSlideShowProperties::GetKernelClassName() {
  if (!UsesKernelResampler()) return {};
  // Preset 2 takes the linear kernel, while presets 0, 1 and 4 take the Lanczos kernel.
  return stored_.QualityPreset == 2 ? "TLinearKernel" : "TLanczosKernel";
}

void TSlideShowProperties::LimitPictureSize(std::int32_t targetWidth, std::int32_t targetHeight, std::int32_t& width,
                                            std::int32_t& height) const {
  // Sizes are compared as whole-number areas, so a picture exactly as large as its target stays
  // as it is and large pictures cannot overflow.
  if (width <= 0 || height <= 0 || targetWidth < 0 || targetHeight < 0) return;
  const std::int64_t area = std::int64_t{width} * height;
  const std::int64_t targetArea = std::int64_t{targetWidth} * targetHeight;
  // In mode 1 with factor 2, a 4000x3000 picture (12,000,000) against a 1000x1000 target
  // (1,000,000) gets an allowed area of 4,000,000. That gives f = sqrt(1/3) ≈ 0.57735 and a size
  // of 2309x1732.
  if (area <= targetArea) return;
  double allowedArea;
  if (sizeLimitMode_ == 0) {
    // In mode 0, a target larger than the fixed limit gives the picture the target's size
    // outright. Otherwise the picture shrinks to the limit's area.
    if (targetArea > kPictureSizeLimit) {
      width = targetWidth;
      height = targetHeight;
      return;
    }
    allowedArea = static_cast<double>(kPictureSizeLimit);
  } else if (sizeLimitMode_ == 1) {
    // A factor of 0 leaves the picture as it is.
    if (sizeLimitFactor_ == 0) return;
    const double factor = sizeLimitFactor_;
    const double scaled = factor * factor * static_cast<double>(targetArea);
    // Not finite, or at least the picture's area: the limit takes nothing off.
    if (!(scaled < static_cast<double>(area))) return;
    // The factor scales each side, so the allowed area grows with its square.
    allowedArea = std::nearbyint(scaled);
  } else {
    // Any other mode leaves the size alone.
    return;
  }
  // The side factor is the square root of the area ratio, capped at 1 so the picture never grows.
  const float f = static_cast<float>(std::min(1.0, std::sqrt(allowedArea / static_cast<double>(area))));
  // A side factor of 0 leaves the size unchanged.
  if (f == 0) return;
  // Each side is truncated toward zero and kept at least 1.
  width = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::trunc(static_cast<long double>(width) * f)));
  height = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::trunc(static_cast<long double>(height) * f)));
}

}  // namespace ost
