#include "pages/CalendarEventItem.h"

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
  if (!hasKeptDate_ || keptYear_ != year) {
    keptDate_ = GetDateInYear(year);
    keptYear_ = year;
    hasKeptDate_ = true;
  }
  return keptDate_ == day.Value;
}

}  // namespace ost
