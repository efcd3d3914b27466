#include "imaging/effects/FXShadow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imaging/Bitmap32Tools.h"
#include "imaging/effects/BitmapFXTools.h"
#include "imaging/effects/FXSettingsTools.h"

namespace ost {

bool TFXShadowProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::SaveData(stream, header)) return false;
  TWriteSubChunkScope scope(stream);
  stream.WriteSingle(Angle);
  stream.WriteBuffer(&Distance, sizeof Distance);
  stream.WriteBuffer(&Blur, sizeof Blur);
  stream.WriteByte(Opacity);
  scope.Close();
  return true;
}

bool TFXShadowProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::LoadData(stream, header)) return false;
  TReadSubChunkScope scope(stream);
  Angle = stream.ReadSingle();
  stream.ReadBuffer(&Distance, sizeof Distance);
  stream.ReadBuffer(&Blur, sizeof Blur);
  Opacity = stream.ReadByte();
  return true;
}

Ref<IGUIDList> TFXShadowProperty::GetDependencies() {
  return WithDependency(Inherited::GetDependencies(), TGUID{"{F1801727-18E5-41F7-9005-2A9E16EC604B}"});
}

void TFXShadow::Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) {
  if (!bitmap || bitmap->Empty()) return;
  BakeMatrix(bitmap, matrix, 0, 0);
  const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
  const TFXShadowProperty& s = *Settings();
  const double a = s.Angle * 3.14159265358979323846 / 180;
  const int dx = WholePixels(ToPixels(LengthAsFloat(std::cos(a) * s.Distance)));
  const int dy = WholePixels(ToPixels(LengthAsFloat(std::sin(a) * s.Distance)));
  // The blur radius rounded up to whole pixels; a negative blur is none.
  const double b = std::clamp<double>(ToPixels(s.Blur), 0, TBitmap32::kMaxSide);
  const int r = std::isnan(b) ? 0 : static_cast<int>(std::ceil(b));

  // The shadow: the picture's silhouette on a canvas with room for the blur on every side. The
  // picture is copied into the middle, so only the margin is cleared.
  Ref<IBitmap32> work = NewBitmap32();
  work->SetSize(w + 4 * r, h + 4 * r);
  const std::uint8_t drawMode = bitmap->GetDrawMode();
  bitmap->SetDrawMode(dmOpaque);
  ClearCanvasFor(work, {2 * r, 2 * r, 2 * r + w, 2 * r + h}, bitmap);
  work->Draw(2 * r, 2 * r, bitmap);
  bitmap->SetDrawMode(drawMode);
  if (Quality != 0 && r > 0)
    BlurBitmap32ByScaling(work, s.Opacity, true, false, r);
  else
    MakeSilhouette(work, work);

  // The result is a new canvas: the picture is drawn from the old bitmap straight onto the shadow,
  // so it is never copied aside first. The result takes over the bitmap's settings.
  const Ref<IBitmap32> picture = bitmap;
  Ref<IBitmap32> result = NewBitmap32();
  result->SetResamplerIndex(picture->GetResamplerIndex());
  result->SetCombineMode(picture->GetCombineMode());
  result->SetMasterAlpha(picture->GetMasterAlpha());
  result->SetOuterColor(picture->GetOuterColor());
  result->SetSize(w + std::abs(dx) + 2 * r, h + std::abs(dy) + 2 * r);
  // The shadow is copied in whole; only what it leaves free is cleared.
  const int sx = std::max(dx, 0), sy = std::max(dy, 0);
  work->SetDrawMode(dmOpaque);
  ClearCanvasFor(result, {sx, sy, sx + work->GetWidth() - r, sy + work->GetHeight() - r}, work);
  result->Draw(sx, sy, TRect{r, r, work->GetWidth(), work->GetHeight()}, work);
  work = nullptr;
  result->SetDrawMode(dmBlend);
  TranslateMatrix(matrix, static_cast<float>(std::min(dx, 0) - r), static_cast<float>(std::min(dy, 0) - r));

  const std::uint8_t combineMode = picture->GetCombineMode();
  picture->SetDrawMode(dmBlend);
  picture->SetCombineMode(Quality != 0 ? cmMerge : cmBlend);
  result->Draw(r + std::max(-dx, 0), r + std::max(-dy, 0), picture);
  picture->SetDrawMode(drawMode);
  picture->SetCombineMode(combineMode);
  bitmap = result;
}

}  // namespace ost
