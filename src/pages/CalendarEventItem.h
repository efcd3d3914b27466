// The calendar events of an event tree: tree-item plug-ins stored by class name, each owning one
// settings object of its kind (CalendarEvent.h) to which it hands its stream form, its occurrence
// test and its text. The kind's class functions say which settings class it uses, its default colour
// and caption, and whether it gets a style entry of its own in an event tree.
//
//   TCalendarEventItem                    "Termin", never occurs
//   TCalendarFixedEventItem               "Fester Termin"
//   TCalendarFixedDayInMonthEventItem     "Wochentag im Monat"
//   TCalendarRangeEventItem               "Zeitraum"
//   TCalendarBirthdayEventItem            "Geburtstag"
//   TCalendarCalculatedEventItem          "Berechneter Termin": occurs when the day equals the date
//                                         GetDateInYear computes for the day's year; the holidays
//                                         (CalculatedCalendarEventItems.h) derive from it
//
// Threads: no lock: an event is changed by one thread at a time while nothing reads it; several
// threads may ask it at once which days it falls on (OccursOn, OccursOnDay).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "pages/CalendarEvent.h"
#include "pages/TreeItemPlugin.h"

namespace ost {

class TCalendarEventItemClassInfo : public TPluginClassInfo {
 public:
  using TPluginClassInfo::TPluginClassInfo;
  virtual TClass GetPropertiesClass() const = 0;
  virtual std::uint32_t GetDefaultColor() const = 0;
  virtual std::string GetKindCaption() const = 0;
  virtual bool HasOwnStyle() const = 0;
  virtual bool IsUserDefinedKind() const = 0;
};

template <class T, class Base = TCalendarEventItemClassInfo>
class TCalendarEventItemMeta : public TPluginMeta<T, Base> {
 public:
  using TPluginMeta<T, Base>::TPluginMeta;
  TClass GetPropertiesClass() const override { return T::GetPropertiesClass(); }
  std::uint32_t GetDefaultColor() const override { return T::GetDefaultColor(); }
  std::string GetKindCaption() const override { return T::GetKindCaption(); }
  bool HasOwnStyle() const override { return T::HasOwnStyle(); }
  bool IsUserDefinedKind() const override { return T::IsUserDefinedKind(); }
};

// The event class of Cls; nullptr when Cls is no calendar event class.
inline const TCalendarEventItemClassInfo* AsCalendarEventClass(TClass cls) {
  return dynamic_cast<const TCalendarEventItemClassInfo*>(cls);
}

class TCalendarEventItem : public TCustomTreeItemPlugin {
  OST_CLASS(TCalendarEventItem, TCustomTreeItemPlugin)

 public:
  template <class T>
  using ClassFunctions = TCalendarEventItemMeta<T>;

  static TClass GetPropertiesClass() { return TCalendarEventProperties::StaticClass(); }
  static std::uint32_t GetDefaultColor() { return 0xFF92F9FA; }
  static std::string GetKindCaption() { return "Termin"; }
  // False: the kind gets no style entry of its own in an event tree.
  static bool HasOwnStyle() { return false; }
  static bool IsUserDefinedKind() { return false; }

  // Makes the settings of the class's kind, titled with its kind caption (here, because the class
  // is known only once construction is over).
  void AfterConstruction() override;

  // The settings' stream form; False when the stream is no chunked stream object or reading fails.
  bool LoadFromZirpStream(IZirpStream& stream) override;
  bool SaveToZirpStream(IZirpStream& stream) override;

  bool OccursOn(TDateTime date) { return OccursOnDay(MakeCalendarQueryDay(date)); }
  // The same for a day decoded once for many events.
  virtual bool OccursOnDay(const TCalendarQueryDay& day);
  virtual void GetDisplayText(std::string& text, TDateTime date);
  // A new item of the same class with a copy of the settings (no children).
  virtual Ref<ITreeItem> CloneItem();

  TCalendarEventProperties& Properties() const { return *properties_; }
  const TCalendarEventItemClassInfo& EventClass() const {
    return *static_cast<const TCalendarEventItemClassInfo*>(ClassType());
  }

 private:
  TOwned<TCalendarEventProperties> properties_;
};

class TCalendarFixedEventItem : public TCalendarEventItem {
  OST_CLASS(TCalendarFixedEventItem, TCalendarEventItem)

 public:
  static TClass GetPropertiesClass() { return TCalendarFixedEventProperties::StaticClass(); }
  static std::string GetKindCaption() { return "Fester Termin"; }
  static bool HasOwnStyle() { return true; }
  static bool IsUserDefinedKind() { return true; }
  TCalendarFixedEventProperties& Fixed() const { return static_cast<TCalendarFixedEventProperties&>(Properties()); }
};

class TCalendarFixedDayInMonthEventItem : public TCalendarEventItem {
  OST_CLASS(TCalendarFixedDayInMonthEventItem, TCalendarEventItem)

 public:
  static TClass GetPropertiesClass() { return TCalendarFixedDayInMonthEventProperties::StaticClass(); }
  static std::string GetKindCaption() { return "Wochentag im Monat"; }
  static bool HasOwnStyle() { return true; }
  static bool IsUserDefinedKind() { return true; }
};

class TCalendarRangeEventItem : public TCalendarEventItem {
  OST_CLASS(TCalendarRangeEventItem, TCalendarEventItem)

 public:
  static TClass GetPropertiesClass() { return TCalendarRangeEventProperties::StaticClass(); }
  static std::string GetKindCaption() { return "Zeitraum"; }
  static bool HasOwnStyle() { return true; }
  static bool IsUserDefinedKind() { return true; }
};

class TCalendarBirthdayEventItem : public TCalendarEventItem {
  OST_CLASS(TCalendarBirthdayEventItem, TCalendarEventItem)

 public:
  static TClass GetPropertiesClass() { return TCalendarEventBirthdayProperties::StaticClass(); }
  static std::uint32_t GetDefaultColor() { return 0xFFFACD98; }
  static std::string GetKindCaption() { return "Geburtstag"; }
  static bool HasOwnStyle() { return true; }
  static bool IsUserDefinedKind() { return true; }
};

class TCalculatedCalendarEventItemClassInfo : public TCalendarEventItemClassInfo {
 public:
  using TCalendarEventItemClassInfo::TCalendarEventItemClassInfo;
  virtual bool IsPredefinedHoliday() const = 0;
};

template <class T>
class TCalculatedCalendarEventItemMeta : public TCalendarEventItemMeta<T, TCalculatedCalendarEventItemClassInfo> {
 public:
  using TCalendarEventItemMeta<T, TCalculatedCalendarEventItemClassInfo>::TCalendarEventItemMeta;
  bool IsPredefinedHoliday() const override { return T::IsPredefinedHoliday(); }
};

class TCalendarCalculatedEventItem : public TCalendarEventItem {
  OST_CLASS(TCalendarCalculatedEventItem, TCalendarEventItem)

 public:
  template <class T>
  using ClassFunctions = TCalculatedCalendarEventItemMeta<T>;

  static TClass GetPropertiesClass() { return TCalculatedCalendarEventProperties::StaticClass(); }
  static std::uint32_t GetDefaultColor() { return 0xFFCCDDFF; }
  static std::string GetKindCaption() { return "Berechneter Termin"; }
  static bool HasOwnStyle() { return true; }
  static bool IsPredefinedHoliday() { return false; }

  // Today here; the holidays compute theirs.
  virtual TDateTime GetDateInYear(int year);
  // Whether GetDateInYear depends on the year alone (not on today's date), so that the date of the
  // last year asked for may be kept.
  virtual bool IsDateFixedPerYear() { return false; }
  // The day equals the date of its year exactly. Threads may ask at once (the kept date is one word).
  bool OccursOnDay(const TCalendarQueryDay& day) override;

 private:
  // The year last asked for and its date (see OccursOnDay); 0 keeps nothing.
  std::atomic<std::uint64_t> keptYearAndDate_{0};
};

}  // namespace ost
