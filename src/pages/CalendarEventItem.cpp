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

bool TCalendarEventItem::OccursOn(TDateTime date) { return properties_->OccursOn(date); }

void TCalendarEventItem::GetDisplayText(std::string& text, TDateTime date) { text = properties_->GetDisplayText(date); }

Ref<ITreeItem> TCalendarEventItem::CloneItem() { return Clone().As<ITreeItem>(); }

TDateTime TCalendarCalculatedEventItem::GetDateInYear(int) { return TodayDate(); }

bool TCalendarCalculatedEventItem::OccursOn(TDateTime date) {
  return GetDateInYear(DecodeCalendarDay(date).Year) == date;
}

}  // namespace ost
