#include "pages/CalendarEventItem.h"

#include <cmath>
#include <limits>

#include "pages/CalendarEventTools.h"
#include "persistence/ZirpStreamImp.h"

namespace ost {

void TCalendarEventItem::AfterConstruction() {
  TCustomTreeItemPlugin::AfterConstruction();
  properties_ = CreateOwnedAs<TCalendarEventProperties>(EventClass().GetPropertiesClass());
  if (!properties_) throw EAbstractError();
  properties_->Title = EventClass().GetKindCaption();
}

bool TCalendarEventItem::LoadFromZirpStream(IZirpStream& stream) {
  auto* zirp = dynamic_cast<TZirpStream*>(&stream);
  return zirp && properties_->LoadFromZirpStream(*zirp);
}

bool TCalendarEventItem::SaveToZirpStream(IZirpStream& stream) {
  auto* zirp = dynamic_cast<TZirpStream*>(&stream);
  return zirp && properties_->SaveToZirpStream(*zirp);
}

bool TCalendarEventItem::OccursOnDay(const TCalendarQueryDay& day) { return properties_->OccursOnDay(day); }

void TCalendarEventItem::GetDisplayText(std::string& text, TDateTime date) { text = properties_->GetDisplayText(date); }

Ref<ITreeItem> TCalendarEventItem::CloneItem() {
  // The settings are copied straight across where their class allows it (the calendar grid copies
  // every event of every day it shows); otherwise through the stream form.
  auto* copy = static_cast<TCalendarEventItem*>(ClassType()->Create());
  if (!copy) return nullptr;
  if (!copy->properties_->AssignSettings(*properties_)) {
    ReleaseOwnedObject(copy);
    return Clone().As<ITreeItem>();
  }
  // A new plug-in starts owner-managed: the reference is taken before counting is switched.
  Ref<ITreeItem> result(static_cast<ITreeItem*>(copy));
  copy->SetRefCounted(RefCounted());
  return result;
}

TDateTime TCalendarCalculatedEventItem::GetDateInYear(int) { return TodayDate(); }

bool TCalendarCalculatedEventItem::OccursOnDay(const TCalendarQueryDay& day) {
  const int year = day.Civil.Year;
  if (!IsDateFixedPerYear()) return GetDateInYear(year) == day.Value;
  // The year in the high half, the date's day number in the low half; kept only for dates that are
  // whole days (a holiday's always are).
  const std::uint64_t kept = keptYearAndDate_.load(std::memory_order_relaxed);
  if (kept != 0 && static_cast<std::int32_t>(static_cast<std::uint32_t>(kept >> 32)) == year)
    return static_cast<TDateTime>(static_cast<std::int32_t>(static_cast<std::uint32_t>(kept))) == day.Value;
  const TDateTime date = GetDateInYear(year);
  if (date == std::trunc(date) && date >= std::numeric_limits<std::int32_t>::min() &&
      date <= std::numeric_limits<std::int32_t>::max())
    keptYearAndDate_.store(static_cast<std::uint64_t>(static_cast<std::uint32_t>(year)) << 32 |
                               static_cast<std::uint32_t>(static_cast<std::int32_t>(date)),
                           std::memory_order_relaxed);
  return date == day.Value;
}

}  // namespace ost
