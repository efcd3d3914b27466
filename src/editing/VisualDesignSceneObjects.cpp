/*
 * Draws the layout designer's grips onto an IBitmap32 target. Each Draw works out where its object
 * lands in pixels through the object's matrix and the camera, then blits a named image and, for
 * point and rotation grips, a text label beside it. Images are looked up in the image service, and
 * a resource decoded here is added to it so later draws find it there.
 */
#include "editing/VisualDesignSceneObjects.h"

#include <cmath>

#include "editing/ImageListInt.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/ServiceLookup.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/FontInt.h"
#include "imaging/bitmap/Blend.h"
#include "platform/Color32.h"

namespace ost {

Ref<IBitmap32> GetGripImage(const std::string& name) {
  const Ref<IBaseImageList> images = FindService<IBaseImageList>();
  // An empty name or a missing image service gives no image, even if a resource exists.
  if (!images || name.empty()) return nullptr;
  Ref<IInterface> image;
  images->GetImageByName(name, image);
  if (image) return image.As<IBitmap32>();
  Ref<IBitmap32> bitmap;
  try {
    bitmap = LoadBitmap32FromResource(HInstance(), name, "PNG", dmBlend);
  } catch (const Exception&) {
    return nullptr;  // a resource that does not decode is a missing image
  }
  // Only a decoded bitmap is stored, so a missing resource is tried again on the next draw.
  if (bitmap) images->Add(bitmap.As<IInterface>(), name);
  return bitmap;
}

void PaintGripLabel(const Ref<IBitmap32>& bitmap, std::int32_t x, std::int32_t y, const std::string& text) {
  if (!bitmap || text.empty()) return;
  Ref<IFont> font;
  bitmap->GetFont(font);
  if (font) {
    font->SetName("Arial");
    font->SetSize(8);
  }
  // Black first and white over it, so the dark copy shows one pixel right and below as a shadow.
  Bitmap32TextOut(bitmap, x + 1, y + 1, Color32(0, 0, 0), 0, text);
  Bitmap32TextOut(bitmap, x, y, Color32(255, 255, 255), 0, text);
}

TPoint SceneObjectPixel(TSceneObject& obj, ICamera* camera) {
  TFloatMatrix m;
  obj.GetMatrix(camera, m);
  const TFloatRect b = obj.GetBounds();
  // Takes the centre of the bounds before transforming: bounds 0..12 give (6, 6), which the matrix
  // then moves.
  const TFloatPoint c = TransformFloatPoint(m, {(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2});
  return {static_cast<std::int32_t>(std::lround(c.X)), static_cast<std::int32_t>(std::lround(c.Y))};
}

void TSceneObject_MovePoint::Draw(IInterface* target, ICamera* camera) {
  const Ref<IBitmap32> bitmap = target ? QueryAs<IBitmap32>(target) : nullptr;
  // With one key or fewer, no point grip is drawn.
  if (!bitmap || !Point || !Path || Path->GetKeyCount() <= 1) return;
  const TPoint p = SceneObjectPixel(*this, camera);
  const auto w = static_cast<std::int32_t>(std::lround(bounds_.Right - bounds_.Left));
  const auto h = static_cast<std::int32_t>(std::lround(bounds_.Bottom - bounds_.Top));
  // The box is one pixel larger on each side and centred on the pixel: w = 13 at X = 100 gives
  // Left 93 and Right 108.
  TRect r{p.X - w / 2 - 1, p.Y - h / 2 - 1, 0, 0};
  r.Right = r.Left + w + 2;
  r.Bottom = r.Top + h + 2;
  if (const Ref<IBitmap32> image = GetGripImage(GetPointGripImageName(Point->GetEdgeType(), Selected, Focused)))
    bitmap->Draw(r.Left, r.Top, image);
  // The time label sits one pixel right of the box and one pixel above its top.
  if (ShowTime) PaintGripLabel(bitmap, r.Right + 1, r.Top - 1, FormatPointTimeLabel(Point->GetTime()));
}

void TSceneObject_BoundsRect::Draw(IInterface* target, ICamera* camera) {
  TSceneObject_Rectangle::Draw(target, camera);
  const Ref<IBitmap32> bitmap = target ? QueryAs<IBitmap32>(target) : nullptr;
  if (!bitmap || Points.empty()) return;
  TFloatMatrix m;
  GetMatrix(camera, m);
  const TFloatRect b = bounds_;
  // The corners are transformed one by one so a turned key gets a turned frame. The modulo in the
  // loop joins the last corner back to the first.
  const TFloatPoint corners[4] = {TransformFloatPoint(m, {b.Left, b.Top}), TransformFloatPoint(m, {b.Right, b.Top}),
                                  TransformFloatPoint(m, {b.Right, b.Bottom}),
                                  TransformFloatPoint(m, {b.Left, b.Bottom})};
  bitmap->SetStipple({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000});
  for (int i = 0; i < 4; ++i) {
    const TFloatPoint& a = corners[i];
    const TFloatPoint& c = corners[(i + 1) % 4];
    bitmap->LineFSP(a.X, a.Y, c.X, c.Y, false);
  }
}

void TSceneObject_RotationPoint::Draw(IInterface* target, ICamera* camera) {
  const Ref<IBitmap32> bitmap = target ? QueryAs<IBitmap32>(target) : nullptr;
  if (!bitmap) return;
  const TPoint p = SceneObjectPixel(*this, camera);
  const Ref<IBitmap32> image = GetGripImage("RotationGrip");
  // Without an image, 13 pixels is assumed only to place the angle label.
  const std::int32_t iw = image ? image->GetWidth() : 13, ih = image ? image->GetHeight() : 13;
  if (image) bitmap->Draw(p.X - iw / 2, p.Y - ih / 2, image);
  // The label is placed right of the image, aligned with its top.
  if (Point) PaintGripLabel(bitmap, p.X + iw / 2 + 2, p.Y - ih / 2, FormatAngleLabel(Point->GetAngle()));
}

}  // namespace ost
