// What the layout designer's two small dialogs compute, free of any toolkit (the widgets in
// editing/ui show it):
//
// TScaleMovementPathModel, the "Dauer anpassen" dialog: a new duration for the whole path, typed as
// seconds or as a percentage of the old one; both fields follow each other through one factor. A
// path whose last key lies at 0 ms has no duration to scale (the factor would be infinite and every
// key time lost), so the dialog is disabled then and its factor stays 1.
//
// TRotateMovePathModel, the "Pfad drehen" dialog: an angle and a direction.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace ost {

class TScaleMovementPathModel {
 public:
  // The edits' ranges: seconds and percent.
  static constexpr double kMinSeconds = 0.0001;
  static constexpr double kMaxSeconds = 99999;
  static constexpr double kMinPercent = 1;
  static constexpr double kMaxPercent = 99999;

  explicit TScaleMovementPathModel(std::int32_t durationMs) : duration_(durationMs) {}

  // The dialog opens: the factor goes back to 1.
  void Activate() { factor_ = 1; }
  // False while the old duration is not positive: every field and OK are disabled.
  bool IsEnabled() const { return duration_ > 0; }
  // The duration field changed (seconds) / the percent field changed; ignored while disabled.
  void SetSeconds(double seconds);
  void SetPercent(double percent);

  std::int32_t GetDuration() const { return duration_; }
  float GetFactor() const { return factor_; }
  // What the two fields show for the factor.
  double GetSeconds() const { return duration_ * static_cast<double>(factor_) / 1000; }
  double GetPercent() const { return static_cast<double>(factor_) * 100; }

 private:
  std::int32_t duration_;
  float factor_ = 1;
};

struct TRotateMovePathModel {
  static constexpr double kMinAngle = -359;
  static constexpr double kMaxAngle = 359;
  // Degrees as entered; the direction says which way.
  float Angle = 0;
  bool Clockwise = true;
  // The turn in degrees: clockwise on screen is positive, counter-clockwise negative.
  float SignedAngle() const { return Clockwise ? Angle : -Angle; }
};

}  // namespace ost
