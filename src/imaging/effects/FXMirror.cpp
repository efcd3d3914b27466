/*
 * Stores and applies the mirror effect. The property saves one byte, MirrorKind. Apply bakes the
 * matrix and flips the pixels by that kind. For kinds 2 to 5 it also shifts the matrix by the
 * baked picture's width or height, so the mirror image lands beside the original.
 */
#include "imaging/effects/FXMirror.h"

#include "imaging/Bitmap32Tools.h"
#include "imaging/effects/BitmapFXTools.h"

namespace ost {
namespace {

constexpr TGUID kMirrorKind{"{7FB2E430-B617-43C0-97B0-B560EB26CCF1}"};

}  // namespace

bool TFXMirrorProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::SaveData(stream, header)) return false;
  TWriteSubChunkScope scope(stream);
  stream.WriteByte(MirrorKind);
  scope.Close();
  return true;
}

bool TFXMirrorProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::LoadData(stream, header)) return false;
  TReadSubChunkScope scope(stream);
  MirrorKind = stream.ReadByte();
  return true;
}

Ref<IGUIDList> TFXMirrorProperty::GetDependencies() {
  Ref<IGUIDList> list = Inherited::GetDependencies();
  if (list) list->Add(kMirrorKind);
  return list;
}

void TFXMirror::Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) {
  if (!bitmap || bitmap->Empty()) return;
  BakeMatrix(bitmap, matrix, 0, 0);
  const std::uint8_t kind = Settings()->MirrorKind;
  // Read after baking, so the shift uses the size the picture has once the matrix is applied.
  const auto w = static_cast<float>(bitmap->GetWidth());
  const auto h = static_cast<float>(bitmap->GetHeight());
  // Kinds 0, 4 and 5 flip top to bottom, and 1, 2 and 3 left to right; any other byte flips
  // nothing and moves nothing.
  switch (kind) {
    case 0:
    case 4:
    case 5:
      bitmap->FlipVert(nullptr);
      break;
    case 1:
    case 2:
    case 3:
      bitmap->FlipHorz(nullptr);
      break;
    default:
      break;
  }
  // Shifting by a whole side puts the mirror image edge to edge with the picture; e.g. kind 3 on a
  // 200-pixel-wide picture moves the matrix 200 pixels right.
  switch (kind) {
    case 2: TranslateMatrix(matrix, -w, 0); break;
    case 3: TranslateMatrix(matrix, w, 0); break;
    case 4: TranslateMatrix(matrix, 0, -h); break;
    case 5: TranslateMatrix(matrix, 0, h); break;
    default: break;
  }
}

}  // namespace ost
