// The interfaces through which property pages, property objects and the document reach the display
// settings of a bitmap object: placement, prescaling, background, blending, the stored orientation
// and the position rectangle; and those of the moving bitmap objects: transition, transparency
// curve, movement and pan-zoom paths.
//
// Setters compare first and signal a change only when the value changes: change kind 8 for the
// display settings, 72 for the follow-path flag, 2048 for the position rectangle.
//
// Threads: the thread that owns the show.
#pragma once

#include <cstdint>

#include "imaging/RectTools.h"
#include "imaging/TimeToValue.h"
#include "imaging/TimeValueImp.h"
#include "platform/Interface.h"

namespace ost {

class TTransitionPlugin;

class IBaseBitmapSlideShowObjectProperties : public IInterface {
  OST_INTERFACE(IInterface, "{9DFC8F17-7659-400F-BD18-2CACAAF20880}")
  virtual std::uint8_t GetFitMode() = 0;
  virtual void SetFitMode(std::uint8_t value) = 0;
  virtual std::uint8_t GetAlignment() = 0;
  virtual void SetAlignment(std::uint8_t value) = 0;
  virtual std::uint8_t GetPrescaleMode() = 0;
  virtual void SetPrescaleMode(std::uint8_t value) = 0;
  virtual std::uint32_t GetBackgroundColor() = 0;
  virtual void SetBackgroundColor(std::uint32_t value) = 0;
  // The blend mode the picture is drawn with (1 for a format that may carry transparency).
  virtual std::uint8_t GetBlendMode() = 0;
  virtual void SetBlendMode(std::uint8_t value) = 0;
  virtual bool SupportsBlendMode() = 0;
  virtual void SetFollowPath(bool value) = 0;
  virtual bool GetFollowPath() = 0;
  virtual bool UsesPrescaledBitmap() = 0;
  virtual std::uint8_t GetStoredOrientation() = 0;
  virtual void SetStoredOrientation(std::uint8_t value) = 0;
};

class IPositionRect : public IInterface {
  OST_INTERFACE(IInterface, "{AA081749-8A69-4470-BCB4-7F2D5C38C025}")
  virtual TDoubleRect GetStartRect() = 0;
  virtual void SetPositionRect(const TDoubleRect& r) = 0;
};

// Documents written before the orientation was stored ask their picture objects to keep the
// orientation their file has now, so that settings made for the turned picture stay valid.
class IStoredOrientation : public IInterface {
  OST_INTERFACE(IInterface, "{24E9543B-9AA1-4EFA-B807-490678FBCAC0}")
  virtual void StoreCurrentOrientation() = 0;
};

class IPrescaleSupport : public IInterface {
  OST_INTERFACE(IInterface, "{A3368A95-89F4-4D95-A41E-02ECD2D7CE9D}")
  virtual bool UsesPrescaledBitmap() = 0;
  // Prescale mode 0 without a change notification.
  virtual void DisablePrescaling() = 0;
};

// ---- the moving bitmap objects

using TTransparencyCurve = TTimeToInteger<TTimeInteger>;
using TPanZoomPath = TTimeToVectorAndAngleAndSize<TTimeRect>;
using TPositionTrack = TTimeToVectorAndAngleAndSize<TTimeRect>;

class IHasTransition : public IInterface {
  OST_INTERFACE(IInterface, "{82715B8F-3BE1-4E73-A42E-000000000240}")
  // The object's transition; nullptr without one. The object owns it.
  virtual TTransitionPlugin* GetTransition() = 0;
  // Takes Transition (change kind 0x4000); the previous one is the caller's to free.
  virtual void SetTransition(TTransitionPlugin* transition) = 0;
  virtual bool SupportsTransition() = 0;
};

class ITransparency : public IInterface {
  OST_INTERFACE(IInterface, "{82715B8F-3BE1-4E73-A42E-000000000241}")
  // The master alpha over time; nullptr until created. The object owns it.
  virtual TTransparencyCurve* GetTransparencyCurve() = 0;
  virtual TTransparencyCurve* CreateTransparencyCurve() = 0;
  virtual void FreeTransparencyCurve() = 0;
};

class IMovable : public IInterface {
  OST_INTERFACE(IInterface, "{82715B8F-3BE1-4E73-A42E-000000000242}")
  virtual TPositionTrack& GetMotionPath() = 0;
  virtual void UpdateMotionPath() = 0;
  virtual void ClearMotionPath() = 0;
  virtual void ResetPosition() = 0;
};

class IPanZoom : public IInterface {
  OST_INTERFACE(IInterface, "{1DEE8F58-D282-4019-B2E9-C7D8E1B7549E}")
  virtual TPanZoomPath& GetPanZoomPath() = 0;
  virtual void ClearPanZoomPath() = 0;
  virtual void ResetPanZoomPath() = 0;
};

}  // namespace ost
