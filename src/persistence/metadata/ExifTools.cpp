/*
 * Turns a parsed TExifData into caption/value items for display and handles EXIF date texts.
 * BuildPreparedExifItems reads a fixed set of entries through Text and GetInteger, reshapes some
 * of them (date, camera, resolution, flash, exposure with ISO, orientation) and drops every empty
 * value. BuildRawExifItems lists every entry with its table name, text and description. Dates are
 * read from fixed character positions by ParseExifDateTime and printed day first by
 * FormatDefaultDateTime.
 */
#include "persistence/metadata/ExifTools.h"

#include <cstdio>

#include "persistence/metadata/ExifReader.h"
#include "platform/SysUtils.h"

namespace ost {

namespace {

using D = TExifDirectory;

enum : std::uint16_t {
  kTagImageWidth = 0x0100, kTagImageLength = 0x0101, kTagMake = 0x010F, kTagModel = 0x0110,
  kTagOrientation = 0x0112, kTagDateTime = 0x0132, kTagExposureTime = 0x829A, kTagISOSpeedRatings = 0x8827,
  kTagDateTimeOriginal = 0x9003, kTagSubjectDistance = 0x9206, kTagFlash = 0x9209, kTagFocalLength = 0x920A,
  kTagUserComment = 0x9286, kTagPixelXDimension = 0xA002, kTagPixelYDimension = 0xA003
};

// A field of Text at 1-based Position and Length as a decimal number; 0 when it is none.
int Field(std::string_view text, std::size_t position, std::size_t length) {
  // A position of 0 wraps to the largest size_t and also returns 0; substr clips a field that runs
  // past the end, so "2023:05:0" gives day 0.
  if (position - 1 >= text.size()) return 0;
  const std::string_view field = text.substr(position - 1, length);
  int value = 0;
  for (const char c : field) {
    // Any non-digit zeroes the whole field. A year, month or day of 0 fails ParseExifDateTime, but
    // a time field of 0 passes, so "2023:05:07" with no time, or with blanks in its place, reads
    // as midnight.
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Gregorian leap rule: 2000 gives February 29 days, 1900 gives 28. Month must be 1 to 12, or kDays
// is indexed out of range.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : kDays[month - 1];
}

std::int64_t Dimension(const TExifData& exif, std::uint16_t exifTag, std::uint16_t imageTag) {
  std::int64_t value = 0;
  if (exif.GetInteger(D::Exif, exifTag, value) || exif.GetInteger(D::Image, imageTag, value)) return value;
  return 0;
}

}  // namespace

bool ParseExifDateTime(std::string_view text, TExifDateTime& value) {
  TExifDateTime v;
  v.Year = Field(text, 1, 4);
  v.Month = Field(text, 6, 2);
  v.Day = Field(text, 9, 2);
  v.Hour = Field(text, 12, 2);
  v.Minute = Field(text, 15, 2);
  v.Second = Field(text, 18, 2);
  // The month range tests come before DaysInMonth in the || chain, so it is only called with a
  // valid month. The separator characters are never checked.
  if (v.Year < 1 || v.Month < 1 || v.Month > 12 || v.Day < 1 || v.Day > DaysInMonth(v.Year, v.Month) ||
      v.Hour > 23 || v.Minute > 59 || v.Second > 59)
    return false;
  value = v;
  return true;
}

std::string FormatDefaultDateTime(const TExifDateTime& value) {
  char buffer[48];
  // A time of exactly 00:00:00 prints only the date: 7 May 2023 at midnight gives "07.05.2023",
  // and at 14:03:09 it gives "07.05.2023 14:03:09".
  if (value.Hour == 0 && value.Minute == 0 && value.Second == 0)
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", value.Day, value.Month, value.Year);
  else
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d %02d:%02d:%02d", value.Day, value.Month, value.Year,
                  value.Hour, value.Minute, value.Second);
  return buffer;
}

std::string FormatExifDateTime(std::string_view text) {
  TExifDateTime value;
  return ParseExifDateTime(text, value) ? FormatDefaultDateTime(value) : std::string();
}

std::string OrientationDisplayText(std::string_view readerText) {
  if (readerText == "Normal") return SQuerformat;
  if (readerText == "Clockwise 90°") return SHochformatUhrzeigersinn;
  if (readerText == "CounterClockwise 90°") return SHochformatGegenUhrzeigersinn;
  if (readerText == "Rotated 180°") return S180Gedreht;
  // Mirrored orientations and any other text give an empty result, so no orientation item is
  // listed.
  return {};
}

std::vector<TMetaTextItem> BuildPreparedExifItems(const TExifData& exif) {
  std::vector<TMetaTextItem> items;
  // Values that come out empty are skipped; the order of the add calls is the order of the items.
  const auto add = [&items](const char* name, std::string value) {
    if (!value.empty()) items.push_back({name, std::move(value), {}});
  };
  add(SAufnahmedatum, FormatExifDateTime(exif.Text(D::Exif, kTagDateTimeOriginal)));
  add(SKamera, Format("%s (%s)", {exif.Text(D::Image, kTagMake), exif.Text(D::Image, kTagModel)}));
  add(SAufloesung, Format("%dx%d", {std::to_string(Dimension(exif, kTagPixelXDimension, kTagImageWidth)),
                                    std::to_string(Dimension(exif, kTagPixelYDimension, kTagImageLength))}));
  // The flash entry is a bit field; its lowest bit says whether the flash fired.
  std::int64_t flash = 0;
  // The result is ignored, so a missing flash entry leaves 0 and counts as not fired; Flash 0x19
  // counts as fired, 0x10 does not.
  exif.GetInteger(D::Exif, kTagFlash, flash);
  add(SBlitz, (flash & 1) == 1 ? SJa : SNein);
  add(SBrennweite, exif.Text(D::Exif, kTagFocalLength));
  const std::string iso = exif.Text(D::Exif, kTagISOSpeedRatings);
  std::string exposure = exif.Text(D::Exif, kTagExposureTime);
  // The ISO value is appended to the exposure text only when both exist; it is also listed on its
  // own below.
  if (!exposure.empty() && !iso.empty()) exposure += Format(" (%s %s)", {SISO, iso});
  add(SBelichtungszeit, exposure);
  add(SLichtempfindlichkeit, iso.empty() ? std::string() : "ISO " + iso);
  add(SAbstand, exif.Text(D::Exif, kTagSubjectDistance));
  add(SOrientierung, OrientationDisplayText(exif.Text(D::Image, kTagOrientation)));
  add(SExifKommentar, exif.Text(D::Exif, kTagUserComment));
  return items;
}

std::vector<TMetaTextItem> BuildRawExifItems(const TExifData& exif) {
  std::vector<TMetaTextItem> items;
  items.reserve(exif.Entries().size());
  // Uses each entry's Info without a null check; items follow the reader's stored entry order.
  for (const TExifEntry& e : exif.Entries()) items.push_back({e.Info->Name, e.Text, e.Info->Description});
  return items;
}

}  // namespace ost
