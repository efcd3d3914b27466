// The readable texts built from an EXIF block: the items of the list "Exif - Aufbereitet" (capture
// date, camera, resolution, flash, focal length, exposure, sensitivity, distance, orientation,
// comment), the capture dates and the German orientation texts.
//
//   for (const TMetaTextItem& item : BuildPreparedExifItems(exif)) list->AddTag(item.Name, item.Value);
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ost {

class TExifData;

inline constexpr const char* SExifListPrefix = "Exif - ";
inline constexpr const char* SAufbereitet = "Aufbereitet";
inline constexpr const char* SAufnahmedatum = "Aufnahmedatum";
inline constexpr const char* SKamera = "Kamera";
inline constexpr const char* SAufloesung = "Auflösung";
inline constexpr const char* SBlitz = "Blitz";
inline constexpr const char* SJa = "Ja";
inline constexpr const char* SNein = "Nein";
inline constexpr const char* SBrennweite = "Brennweite";
inline constexpr const char* SBelichtungszeit = "Belichtungszeit";
inline constexpr const char* SISO = "ISO";
inline constexpr const char* SLichtempfindlichkeit = "Lichtempfindlichkeit";
inline constexpr const char* SAbstand = "Abstand";
inline constexpr const char* SOrientierung = "Orientierung";
inline constexpr const char* SExifKommentar = "EXIF-Kommentar";
inline constexpr const char* SQuerformat = "Querformat";
inline constexpr const char* SHochformatUhrzeigersinn = "Hochformat (Uhrzeigersinn)";
inline constexpr const char* SHochformatGegenUhrzeigersinn = "Hochformat (gegen Uhrzeigersinn)";
inline constexpr const char* S180Gedreht = "180° gedreht";

struct TMetaTextItem {
  std::string Name;
  std::string Value;
  std::string Caption;
};

// A date and time as EXIF writes it: "YYYY:MM:DD HH:MM:SS".
struct TExifDateTime {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

// Reads the fields at their fixed places (year 1-4, month 6-7, day 9-10, hour 12-13, minute 15-16,
// second 18-19); a field that is no decimal number counts 0. True only for a valid date and time.
bool ParseExifDateTime(std::string_view text, TExifDateTime& value);
// The platform's default date-time text in the German locale: "dd.mm.yyyy hh:nn:ss", the time left
// out at midnight.
std::string FormatDefaultDateTime(const TExifDateTime& value);
// Text parsed and formatted as above; empty when it is no valid date.
std::string FormatExifDateTime(std::string_view text);

// The German orientation text of the reader's orientation text; empty for the mirrored forms.
std::string OrientationDisplayText(std::string_view readerText);

// The items of "Exif - Aufbereitet" in order; each item only when its value is not empty, so
// "Kamera", "Auflösung" and "Blitz" are always there.
std::vector<TMetaTextItem> BuildPreparedExifItems(const TExifData& exif);
// The items of the list "Exif": one per entry, named after its tag, captioned by its description.
std::vector<TMetaTextItem> BuildRawExifItems(const TExifData& exif);

}  // namespace ost
