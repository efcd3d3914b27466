// Shape elements: an ellipse (optionally a circle) and a rectangle, each with a fill and a
// one-pixel outline.
//
// Settings stream form, after the visible element's data: a sub-chunk holding Style (byte),
// LineColor, FillColor (32-bit ARGB) and LineWidth (32-bit); the ellipse adds a sub-chunk with its
// Circle byte.
//
// Threads: none of their own: an element is read, changed and drawn by one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "pages/PrintWizardElement.h"

namespace ost {

// Style flags.
inline constexpr std::uint8_t kShapeFilled = 1, kShapeOutlined = 2;
// The midpoint ellipse walks its whole outline, visible or not: a larger ellipse (from damaged
// bounds) is not drawn, so that it cannot hold the renderer for minutes.
inline constexpr std::int32_t kMaxEllipseSide = 1 << 20;

class TPrintPageElementGeometricProperties : public TVisiblePageElementProperties {
  OST_CLASS(TPrintPageElementGeometricProperties, TVisiblePageElementProperties)

 public:
  TColor32 LineColor = 0xFF000000;
  TColor32 FillColor = 0xFFFFFFFF;
  // Stored; the shapes draw one-pixel outlines.
  std::int32_t LineWidth = 1;
  // kShapeFilled, kShapeOutlined; 0 draws nothing.
  std::uint8_t Style = kShapeFilled | kShapeOutlined;

  std::string GetEditorFrameClassNames() const override { return "TWexoPageElementGeometricPropertyEditorFrame"; }
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;
};

class TPrintPageElementEllipseProperties : public TPrintPageElementGeometricProperties {
  OST_CLASS(TPrintPageElementEllipseProperties, TPrintPageElementGeometricProperties)

 public:
  bool Circle = false;

  std::string GetEditorFrameClassNames() const override { return "TWexoPageElementEllipsePropertyEditorFrame"; }
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;
};

class TPrintPageElementGeometric : public TPrintWizardElement {
  OST_CLASS(TPrintPageElementGeometric, TPrintWizardElement)

 public:
  TClass GetPropertiesClass() const override { return TPrintPageElementGeometricProperties::StaticClass(); }
  TPrintPageElementGeometricProperties& ShapeSettings() const {
    return *static_cast<TPrintPageElementGeometricProperties*>(Properties());
  }
  std::string GetCategory() const override { return "Allgemein"; }
};

class TPrintPageElementEllipse : public TPrintPageElementGeometric {
  OST_CLASS(TPrintPageElementEllipse, TPrintPageElementGeometric)

 public:
  static std::string GetCaption() { return "Ellipse"; }
  static std::string GetDescription() { return "Darstellung einer Ellipse mit oder ohne Füllung bzw. Rand"; }
  TClass GetPropertiesClass() const override { return TPrintPageElementEllipseProperties::StaticClass(); }
  TPrintPageElementEllipseProperties& EllipseSettings() const {
    return *static_cast<TPrintPageElementEllipseProperties*>(Properties());
  }
  // The ellipse inscribed in the element's rectangle (with Circle, in the largest square centred in
  // it); DrawnRect is that rectangle.
  bool Render(const Ref<IBitmap32>& target, const TRect& pageRect, TRect& drawnRect) override;
};

class TPrintPageElementRect : public TPrintPageElementGeometric {
  OST_CLASS(TPrintPageElementRect, TPrintPageElementGeometric)

 public:
  static std::string GetCaption() { return "Rechteck"; }
  static std::string GetDescription() { return "Darstellung eines Rechtecks mit oder ohne Füllung bzw. Rand"; }
  // The fill and the frame blended by their colours' alpha; DrawnRect is the element's rectangle,
  // at least one pixel wide and high.
  bool Render(const Ref<IBitmap32>& target, const TRect& pageRect, TRect& drawnRect) override;
};

}  // namespace ost
