/*
 * Writes and reads the refresh settings after the inherited properties data, turns the dialog's
 * minutes and seconds into a clamped millisecond interval, and fills a settings object from the
 * package's settings file. Saving and loading both call TProperties first, so the three own fields
 * always follow its data in one fixed order.
 */
#include "desktop/TessalyProperties.h"

#include <algorithm>
#include <exception>

#include "framework/InterfaceFactoryInt.h"
#include "persistence/FileAccessTools.h"
#include "persistence/PropertiesList.h"
#include "persistence/ZirpStreamImp.h"
#include "persistence/ZirpStreamWinTypes.h"

namespace ost {

bool TTessalyProperties::SaveToZirpStream(TZirpStream& stream) {
  // When the base class fails, nothing of this class is written, so these fields never appear
  // without the inherited data before them.
  if (!TProperties::SaveToZirpStream(stream)) return false;
  stream.WriteInteger(Interval);
  stream.WriteByte(Mode);
  stream.WriteInteger(PageIndex);
  return true;
}

bool TTessalyProperties::LoadFromZirpStream(TZirpStream& stream) {
  if (!TProperties::LoadFromZirpStream(stream)) return false;
  try {
    // All three values are read into locals first: if a later read throws, none of the fields has
    // changed.
    const std::int32_t interval = stream.ReadInteger();
    const std::uint8_t mode = stream.ReadByte();
    const std::int32_t pageIndex = stream.ReadInteger();
    Interval = interval;
    Mode = mode;
    PageIndex = pageIndex;
    return true;
  } catch (const Exception&) {
    return false;
  }
}

std::int32_t RefreshIntervalOfFields(double minutes, double seconds) {
  // A value that is no number (NaN) counts as 0.
  const auto within = [](double value, std::int32_t most) {
    // A NaN fails value > 0 and gives 0; otherwise the value is capped at most and truncated, so
    // 2.7 gives 2.
    return value > 0 ? static_cast<std::int32_t>(std::min(value, static_cast<double>(most))) : 0;
  };
  // 0 min 10 s gives max(60000, 10000) = 60000; 1 min 10.5 s gives 70000; 35790 min 59 s gives
  // 2147459000, still below the 32-bit limit.
  return std::max(kMinRefreshInterval, within(minutes, kMaxRefreshMinutes) * 60000 + within(seconds, 59) * 1000);
}

void LoadDefaultTessalySettings(TTessalyProperties& target) {
  // Reset first, so every early return leaves the class defaults in target.
  target.ResetToDefaults();
  TOwned<TPropertiesList> list = MakeOwned<TPropertiesList>();
  TProperties* stored = list->AddClass(TTessalyProperties::StaticClass(), TTessalyProperties::StaticClass(), true, {});
  if (!InterfaceFactoryAssigned()) return;  // no file access: no package either
  try {
    TOwned<TStream> stream = OpenAccessStream(kPackageSettingsFile, nullptr);
    if (!stream) return;
    TZirpStreamWinTypes zirp(stream.get(), zmRead);
    // Target copies the entry only when the whole list loaded.
    if (list->LoadFromZirpStream(zirp)) target.Assign(stored);
  } catch (const std::exception&) {
    // The settings dialog's defaults stay the class's; the start-up report named a damaged file already.
  }
}

}  // namespace ost
