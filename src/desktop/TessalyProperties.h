// The refresh settings of the desktop program's main form: how often the wallpaper is rendered
// again, whether at all, and the page shown last.
//
// Threads: main thread only (the form and its settings dialog).
#pragma once

#include <cstdint>

#include "persistence/Properties.h"

namespace ost {

inline constexpr std::int32_t kDefaultRefreshInterval = 1800000;
// The shortest interval between two automatic renders (milliseconds).
inline constexpr std::int32_t kMinRefreshInterval = 60000;
// The most minutes the settings dialog takes: the interval still fits 32 bits of milliseconds.
inline constexpr std::int32_t kMaxRefreshMinutes = 35790;
// The settings file inside the program's package.
inline constexpr const char* kPackageSettingsFile = "|Plenwick.cfg";
// Mode values.
inline constexpr std::uint8_t kRefreshAtInterval = 0;
inline constexpr std::uint8_t kRefreshAtStart = 1;
inline constexpr std::uint8_t kRefreshNever = 2;

// Stream form after the inherited data, directly (no sub-chunk): Interval (32-bit), Mode (one byte),
// PageIndex (32-bit).
class TTessalyProperties : public TProperties {
  OST_CLASS(TTessalyProperties, TProperties)

 public:
  std::string GetEditorFrameClassNames() const override { return "TPlenwickPropertyEditorFrame"; }
  bool SaveToZirpStream(TZirpStream& stream) override;
  // False when reading raises; the object then keeps what it held.
  bool LoadFromZirpStream(TZirpStream& stream) override;

  // Milliseconds between two automatic renders.
  std::int32_t Interval = kDefaultRefreshInterval;
  std::uint8_t Mode = kRefreshAtInterval;
  std::int32_t PageIndex = -1;
};

// The interval the settings dialog takes for the minutes and seconds its fields show: each within
// its field's range (0 to kMaxRefreshMinutes, 0 to 59), the whole at least kMinRefreshInterval. The
// dialog takes it whenever a field is left (OK leaves the field too) and shows it in both fields at
// once, so the fields show what is stored: 0 min 10 s shows as 1 min 0 s, and 10 s typed beside
// that minute is 1 min 10 s.
std::int32_t RefreshIntervalOfFields(double minutes, double seconds);

// The defaults of "Standardwerte": the first TTessalyProperties of the package's settings file
// "|Plenwick.cfg", or the class defaults when the file is missing, unreadable or holds none.
void LoadDefaultTessalySettings(TTessalyProperties& target);

}  // namespace ost
