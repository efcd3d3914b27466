/*
 * Writes a visible element's bounds and designer flags into its own settings sub-chunk and reads
 * them back. It gives a new element its default width and height. It draws the element through the
 * abstract Render, either into a target reached as IBitmap32 or into a TBitmap32 through a
 * wrapper.
 */
#include "pages/VisiblePageElement.h"

#include "imaging/Bitmap32Tools.h"
#include "imaging/RectTools.h"
#include "persistence/PluginStreaming.h"

namespace ost {

// ---- TVisiblePageElementProperties

bool TVisiblePageElementProperties::SaveToZirpStream(TZirpStream& stream) {
  return TPageElementProperties::SaveToZirpStream(stream) && WriteSettingsSubChunk(stream, [&] {
    // The bounds go out as Left, Top, Right, Bottom, the same order the loader reads them in,
    // followed by the three flags.
    for (double v : {Bounds.Left, Bounds.Top, Bounds.Right, Bounds.Bottom}) stream.WriteDouble(v);
    stream.WriteBoolean(Locked);
    stream.WriteBoolean(Moveable);
    stream.WriteBoolean(Sizeable);
  });
}

bool TVisiblePageElementProperties::LoadFromZirpStream(TZirpStream& stream) {
  return TPageElementProperties::LoadFromZirpStream(stream) && ReadSettingsSubChunk(stream, [&] {
    for (double* v : {&Bounds.Left, &Bounds.Top, &Bounds.Right, &Bounds.Bottom}) *v = stream.ReadDouble();
    // Older files end after the bounds.
    if (stream.EndOfSubChunk()) return;
    Locked = stream.ReadBoolean();
    Moveable = stream.ReadBoolean();
    Sizeable = stream.ReadBoolean();
  });
}

// ---- TVisiblePageElement

void TVisiblePageElement::AfterConstruction() {
  TPageElement::AfterConstruction();
  TDoubleRect& bounds = VisibleSettings().Bounds;
  // With Left 0.2 and the default width 0.1, Right becomes 0.3. A default of 0 leaves the stored
  // edge as it is.
  if (const double w = GetDefaultWidth(); w != 0) bounds.Right = bounds.Left + w;
  if (const double h = GetDefaultHeight(); h != 0) bounds.Bottom = bounds.Top + h;
}

TRect TVisiblePageElement::MapBounds(const TRect& pageRect) { return RelativeToAbsoluteRect(GetBounds(), pageRect); }

bool TVisiblePageElement::RenderTo(const Ref<IInterface>& target, const TRect& pageRect) {
  // A null target, or one that does not offer IBitmap32, gives false without calling Render. The
  // drawn rectangle is thrown away in both overloads.
  const Ref<IBitmap32> bitmap = target ? target.As<IBitmap32>() : nullptr;
  if (!bitmap) return false;
  TRect drawn{};
  return Render(bitmap, pageRect, drawn);
}

bool TVisiblePageElement::RenderTo(TBitmap32& target, const TRect& pageRect) {
  const Ref<IBitmap32> wrapper = CreateBitmap32FromTBitmap32(&target);
  TRect drawn{};
  const bool result = Render(wrapper, pageRect, drawn);
  // The wrapper's pixels are copied back into target only when Render reports success.
  if (result) AssignBitmap32ToTBitmap32(wrapper, target);
  return result;
}

}  // namespace ost
