/*
 * Turns the transformation settings into one matrix step. The property writes and reads the whole
 * 56-byte record raw. Apply bakes the pending matrix into the bitmap, builds a single operation
 * for Mode from the bitmap's bounds and puts it onto the matrix; Apply itself draws no pixels.
 */
#include "imaging/effects/FXTransformation.h"

#include "imaging/Bitmap32Tools.h"
#include "imaging/effects/BitmapFXRandom.h"
#include "imaging/effects/BitmapFXTools.h"
#include "imaging/effects/FXSettingsTools.h"

namespace ost {

bool TFXTransformationProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::SaveData(stream, header)) return false;
  TWriteSubChunkScope scope(stream);
  stream.WriteBuffer(&Data, sizeof Data);
  scope.Close();
  return true;
}

bool TFXTransformationProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::LoadData(stream, header)) return false;
  TReadSubChunkScope scope(stream);
  // The record is read into a local and copied over Data only after ReadBuffer returns, so a read
  // that throws leaves Data as it was.
  TFXTransformationData data;
  stream.ReadBuffer(&data, sizeof data);
  Data = data;
  return true;
}

Ref<IGUIDList> TFXTransformationProperty::GetDependencies() {
  return WithDependency(Inherited::GetDependencies(), TGUID{"{9F2E5054-37FB-4B14-9E59-FBEF7DEA7676}"});
}

void TFXTransformation::Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) {
  if (!bitmap || bitmap->Empty()) return;
  BakeMatrix(bitmap, matrix, 0, 0);
  TRect bounds;
  bitmap->GetBoundsRect(bounds);
  const int w = bounds.Width(), h = bounds.Height();
  const TFXTransformationData& d = Settings()->Data;
  TFloatMatrix op = IdentityMatrix;
  switch (d.Mode) {
    case 0:
      TranslateMatrix(op, ToPixels(d.MoveX), ToPixels(d.MoveY));
      break;
    case 1: {
      float angle = d.RotateAngle;
      // The offset is a whole number drawn from BitmapFXRandom with the range rounded by
      // WholePixels: RotateAngle 30, RotateRandom 10 and a draw of 3 give 30 + 5 - 3 = 32.
      if (d.RotateRandom != 0)
        angle = d.RotateAngle + d.RotateRandom / 2 - static_cast<float>(BitmapFXRandom(WholePixels(d.RotateRandom)));
      // The centre is a fraction of the bounds, not of the bitmap's origin: bounds starting at x =
      // 10 and 200 wide with RotateCenterX 0.5 turn about x = 110.
      RotateMatrix(op, bounds.Left + w * d.RotateCenterX, bounds.Top + h * d.RotateCenterY, angle);
      break;
    }
    case 2: {
      // Scaling works about the centre: shift it to the origin, scale, shift back. Integer halves,
      // so a width of 101 shifts by 50. Any ScaleBySize other than 0 or 1 leaves the two shifts
      // cancelling out.
      TranslateMatrix(op, static_cast<float>(-w / 2), static_cast<float>(-h / 2));
      if (d.ScaleBySize == 0) {
        ScaleMatrix(op, d.ScaleX, d.ScaleY);
      } else if (d.ScaleBySize == 1) {
        // With SizeRelative the stored size is the added size plus 5, so 5 comes off before
        // converting and 1 is added to the factor: SizeX 5 gives 0 / w + 1 = 1. Without it, a
        // target of 100 pixels on a width of 200 gives 0.5.
        const float added = d.SizeRelative != 0 ? 5.0f : 0.0f;
        const float sx = static_cast<float>(WholePixels(ToPixels(d.SizeX - added))) / static_cast<float>(w);
        const float sy = static_cast<float>(WholePixels(ToPixels(d.SizeY - added))) / static_cast<float>(h);
        ScaleMatrix(op, d.SizeRelative != 0 ? sx + 1 : sx, d.SizeRelative != 0 ? sy + 1 : sy);
      }
      TranslateMatrix(op, static_cast<float>(w / 2), static_cast<float>(h / 2));
      break;
    }
    case 3:
      // A skew of N pixels moves the bottom row N pixels sideways against the top row (and the right
      // column N pixels against the left one), as the overlay's skew does.
      SkewMatrix(op, ToPixels(d.SkewX) / static_cast<float>(h), ToPixels(d.SkewY) / static_cast<float>(w));
      break;
    // An unknown Mode returns with the matrix already baked but no operation added.
    default:
      return;
  }
  matrix = Mult(op, matrix);
}

}  // namespace ost
