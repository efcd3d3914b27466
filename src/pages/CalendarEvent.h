// Calendar events: on which days an event occurs and what text it brings to those days. Each kind
// keeps its settings in a settings class of its own, which stores itself in the chunked stream and
// answers the kind's occurrence rule, so that the event items of a calendar event tree hand both
// questions to their settings:
//   TCalendarEventProperties                 text, title, picture; occurs never
//   TCalendarFixedEventProperties            once, yearly, every 4th year, monthly (also on the n-th
//                                            or last masked weekday), daily, weekly, with an interval
//   TCalendarFixedDayInMonthEventProperties  the n-th (or last) weekday of one month every year
//   TCalendarRangeEventProperties            from one date to another, monthly or yearly ranges
//   TCalendarEventBirthdayProperties         every year on the birthday, with the age in the text
//   TCalculatedCalendarEventProperties       no settings; the holidays compute their dates
//
// Dates are compared by their whole days. Intervals count from the event's own date with a true
// modulo, so an event keeps its rhythm before and after that date: months as 12 × year + month,
// weeks as the calendar weeks between the Mondays of the two days.
//
// Stored form: TCalendarEventProperties writes one sub-chunk (an empty string, byte UsePicture, an
// empty string, 32-bit PictureWidth and PictureHeight, byte Visible, an empty string, then the wide
// strings Title, Text, PictureFile; older files carry the texts in the first strings only); each
// kind appends one sub-chunk of its own. Readers take later fields only while the sub-chunk lasts,
// and a failed read leaves the object as it was.
//
// Threads: no lock: changed by one thread at a time while nothing reads it; several threads may ask
// at once which days an event falls on (OccursOn, OccursOnDay).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/FileReferencesInt.h"
#include "pages/CalendarEventTools.h"
#include "persistence/Properties.h"
#include "platform/FloatTypes.h"

namespace ost {

// Recurrence values of a fixed event.
enum : std::uint8_t {
  kRecurOnce = 0,
  kRecurYearly = 1,
  kRecurMonthly = 2,
  kRecurDaily = 3,
  kRecurWeekly = 4,
  kRecurEveryFourthYear = 5,
};

// Weekday-mask bits.
enum : std::int32_t {
  kMaskSunday = 1,
  kMaskMonday = 2,
  kMaskTuesday = 4,
  kMaskWednesday = 8,
  kMaskThursday = 16,
  kMaskFriday = 32,
  kMaskSaturday = 64,
  kMaskAllDays = 127,
};

// As file references the settings report and rename their one file, PictureFile (found and stored
// names alike).
class TCalendarEventProperties : public Implements<TProperties, IFileReferences> {
  OST_CLASS(TCalendarEventProperties, TProperties)

 public:
  std::string GetEditorFrameClassNames() const override;
  // When the file exists: PictureFile := FileName, and the picture is decoded once through the
  // file-access service for its width and height (0 and 0 when it cannot be decoded).
  void SetPictureFile(const std::string& fileName);

  std::string GetFileName() override { return PictureFile; }
  void SetFileName(const std::string& name) override { PictureFile = name; }
  Ref<IStringList> GetFileNames() override;
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
  Ref<IStringList> GetStoredFileNames() override { return GetFileNames(); }
  std::string GetStoredFileName() override { return PictureFile; }
  void AddFileName(const std::string& name) override { PictureFile = name; }
  std::int32_t GetFileCount() override { return 1; }
  Ref<IStringList> GetAllFileNames() override { return GetFileNames(); }

  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;

  // Copies Source's settings straight into this object, with the result a copy through the stream
  // form would give; False (nothing copied) unless both are exactly of a class that copies this
  // way (a kind derived elsewhere may keep settings of its own: it is copied through the stream).
  virtual bool AssignSettings(const TCalendarEventProperties& source);

  // Whether the event occurs on the day of Date; never in the base.
  bool OccursOn(TDateTime date) const { return OccursOnDay(MakeCalendarQueryDay(date)); }
  // The same for a day decoded once for many events.
  virtual bool OccursOnDay(const TCalendarQueryDay& day) const;
  // Text when not empty, else Title.
  virtual std::string GetDisplayText(TDateTime date) const;

  bool Visible = true;
  std::string Text;
  std::string Title = "Termin";
  std::string PictureFile;
  bool UsePicture = false;
  std::int32_t PictureHeight = 0, PictureWidth = 0;

 protected:
  // Both objects are exactly of class Cls.
  bool BothOfClass(const TCalendarEventProperties& source, TClass cls) const {
    return ClassType() == cls && source.ClassType() == cls;
  }
  // The fields of this class.
  void CopyBaseSettings(const TCalendarEventProperties& source);
  // For the kinds: the data of this class, then one sub-chunk that Write fills or Read reads (Read
  // takes the values over only at its end). Any error answers False.
  bool SaveKindChunk(TZirpStream& stream, const std::function<void()>& write);
  bool LoadKindChunk(TZirpStream& stream, const std::function<void()>& read);
};

class TCalendarFixedEventProperties : public TCalendarEventProperties {
  OST_CLASS(TCalendarFixedEventProperties, TCalendarEventProperties)

 public:
  bool AssignSettings(const TCalendarEventProperties& source) override;
  TCalendarFixedEventProperties();
  std::string GetEditorFrameClassNames() const override;
  // Every fourth year is written as yearly with interval 4, and the object takes those two values.
  bool SaveToZirpStream(TZirpStream& stream) override;
  // Yearly with interval 4 reads back as every fourth year.
  bool LoadFromZirpStream(TZirpStream& stream) override;
  bool OccursOnDay(const TCalendarQueryDay& day) const override;

  TDateTime Date = 0;
  std::uint8_t Recurrence = kRecurOnce;
  std::int32_t Interval = 1;
  TDateTime ValidFrom = 0;   // 0: no start
  TDateTime ValidUntil = 0;  // 0: no end
  // Stored; no part of the occurrence test.
  std::int32_t Occurrences = 0;
  std::int32_t WeekdayMask = kMaskAllDays;
  // Weekly: every masked day of the week occurs, not only the weekday of Date.
  bool AnyMaskWeekday = false;
  // Monthly: 0 the day of the month of Date; 1 to 4 the n-th masked weekday of the month; 5 the last.
  std::int32_t NthWeekday = 0;

 private:
  bool MatchesRecurrence(const TCalendarQueryDay& day) const;

  TDecodedDate decodedDate_;
};

class TCalendarFixedDayInMonthEventProperties : public TCalendarEventProperties {
  OST_CLASS(TCalendarFixedDayInMonthEventProperties, TCalendarEventProperties)

 public:
  bool AssignSettings(const TCalendarEventProperties& source) override;
  // Today's week of the month, weekday and month.
  TCalendarFixedDayInMonthEventProperties();
  std::string GetEditorFrameClassNames() const override;
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;
  bool OccursOnDay(const TCalendarQueryDay& day) const override;

  std::uint16_t Week = 1;       // 1 to 4; 5 or more: the last such weekday of the month
  std::uint16_t DayOfWeek = 1;  // 1 Sunday to 7 Saturday
  std::uint16_t Month = 1;      // 1 to 12
};

// Range kinds.
enum : std::uint8_t {
  kRangeDates = 0,
  kRangeYearly = 1,
  kRangeMonthly = 2,
  kRangeAlways = 3,
  kRangeDates2 = 4,
};

class TCalendarRangeEventProperties : public TCalendarEventProperties {
  OST_CLASS(TCalendarRangeEventProperties, TCalendarEventProperties)

 public:
  bool AssignSettings(const TCalendarEventProperties& source) override;
  TCalendarRangeEventProperties();
  std::string GetEditorFrameClassNames() const override;
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;
  // Kinds 0 and 4: FromDate to ToDate. 1: every year from FromDate's month and day to ToDate's, over
  // the year end when the end lies before the start. 2: every month from FromDate's day of the month
  // to ToDate's. 3: every day.
  bool OccursOnDay(const TCalendarQueryDay& day) const override;

  TDateTime FromDate = 0;
  TDateTime ToDate = 0;
  std::uint8_t RangeKind = kRangeDates;

 private:
  TDecodedDate decodedFrom_, decodedTo_;
};

class TCalendarEventBirthdayProperties : public TCalendarEventProperties {
  OST_CLASS(TCalendarEventBirthdayProperties, TCalendarEventProperties)

 public:
  bool AssignSettings(const TCalendarEventProperties& source) override;
  TCalendarEventBirthdayProperties();
  std::string GetEditorFrameClassNames() const override;
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;
  // Every year on BirthDate's month and day, also in years before it.
  bool OccursOnDay(const TCalendarQueryDay& day) const override;
  // The base text; with ShowAge a blank (after a non-empty text) and "(age)" for Date's year.
  std::string GetDisplayText(TDateTime date) const override;

  bool ShowAge = true;
  TDateTime BirthDate = 0;

 private:
  TDecodedDate decodedBirthDate_;
};

class TCalculatedCalendarEventProperties : public TCalendarEventProperties {
  OST_CLASS(TCalculatedCalendarEventProperties, TCalendarEventProperties)

 public:
  bool AssignSettings(const TCalendarEventProperties& source) override;
  std::string GetEditorFrameClassNames() const override;
};

}  // namespace ost
