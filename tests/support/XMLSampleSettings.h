// A settings object with one published property of every kind the XML property files know, a nested
// settings object and a string list: the sample of the XML property tests and of their fuzz target.
#pragma once

#include <cstdint>
#include <string>

#include "persistence/XMLProperties.h"
#include "platform/StringList.h"

namespace ost::test {

enum TSampleMode { smOff, smOn, smAuto };

// A nested settings object, and a list of names, held by the sample below.
class TInnerSettings : public TXMLProperties {
  OST_CLASS(TInnerSettings, TXMLProperties)

 public:
  TPublishedProperties GetPublishedProperties() const override {
    TPublishedProperties list = TXMLProperties::GetPublishedProperties();
    list.push_back(PublishedField("Depth", tkInteger, "Integer", &TInnerSettings::Depth));
    list.push_back(PublishedField("Label", tkLString, "AnsiString", &TInnerSettings::Label));
    return list;
  }
  std::int32_t Depth = 1;
  std::string Label = "innen";
};

// One published property of every kind the files know.
class TSampleSettings : public TXMLProperties {
  OST_CLASS(TSampleSettings, TXMLProperties)

 public:
  // The nested object is made along with the sample, so the Inner property's getter and Inner()
  // find it in place from the start.
  TSampleSettings() : inner_(New<TInnerSettings>()) {}

  TPublishedProperties GetPublishedProperties() const override {
    using S = TSampleSettings;
    // The base class's properties come first, then these in the order pushed here.
    TPublishedProperties list = TXMLProperties::GetPublishedProperties();
    list.push_back(PublishedField("Width", tkInteger, "Integer", &S::Width));
    // Background is held as a plain 32-bit integer; only the type name "XMLRGBTColor" marks it as
    // a colour, unlike Width beside it.
    list.push_back(PublishedField("Background", tkInteger, "XMLRGBTColor", &S::Background));
    list.push_back(PublishedField("Visible", tkEnumeration, "Boolean", &S::Visible));
    // The names are given in the enum's order, so "smOff", "smOn" and "smAuto" line up with the
    // values 0, 1 and 2 that Mode holds; reordering either side alone would mismatch them.
    list.push_back(PublishedField("Mode", tkEnumeration, "TSampleMode", &S::Mode, {"smOff", "smOn", "smAuto"}));
    list.push_back(PublishedField("Scale", tkFloat, "Double", &S::Scale));
    // Start, Day and Alarm all hold a TDateTime; only their type names TDateTime, TDate and TTime
    // set the three apart.
    list.push_back(PublishedField("Start", tkFloat, "TDateTime", &S::Start));
    list.push_back(PublishedField("Day", tkFloat, "TDate", &S::Day));
    list.push_back(PublishedField("Alarm", tkFloat, "TTime", &S::Alarm));
    list.push_back(PublishedField("Letter", tkChar, "Char", &S::Letter));
    list.push_back(PublishedField("Caption", tkLString, "AnsiString", &S::Caption));
    list.push_back(PublishedField("Markup", tkLString, "XMLString", &S::Markup));
    list.push_back(PublishedField("Blob", tkLString, "XMLMIMEString", &S::Blob));
    list.push_back(PublishedField("Big", tkInt64, "Int64", &S::Big));
    list.push_back(PublishedField("Value", tkVariant, "Variant", &S::Value));
    // Flags is a set kept as a 32-bit mask, and unlike Mode it is given no element names.
    list.push_back(PublishedField("Flags", tkSet, "TSampleFlags", &S::Flags));
    // Class properties are given by a getter alone that answers a pointer to the held object; the
    // setter is nullptr, so the object itself is never replaced through this entry.
    TPublishedProperty inner{"Inner", tkClass, "TInnerSettings", {}, [](TObject& o) -> TPropertyValue {
                               return static_cast<TObject*>(static_cast<S&>(o).inner_.get());
                             }, nullptr};
    list.push_back(inner);
    // Names is a member held by value, so the getter points into the sample itself.
    TPublishedProperty names{"Names", tkClass, "TStringList", {}, [](TObject& o) -> TPropertyValue {
                               return static_cast<TObject*>(&static_cast<S&>(o).Names);
                             }, nullptr};
    list.push_back(names);
    // OnChange has neither getter nor setter: it only lists a method property of type
    // TNotifyEvent.
    TPublishedProperty onChange{"OnChange", tkMethod, "TNotifyEvent", {}, nullptr, nullptr};
    list.push_back(onChange);
    return list;
  }

  TInnerSettings& Inner() { return *inner_; }

  std::int32_t Width = 0;
  std::int32_t Background = 0;
  bool Visible = false;
  TSampleMode Mode = smOff;
  double Scale = 1;
  TDateTime Start = 0;
  TDateTime Day = 0;
  TDateTime Alarm = 0;
  char Letter = 'x';
  std::string Caption;
  std::string Markup;
  std::string Blob;
  std::int64_t Big = 0;
  TVariant Value;
  std::uint32_t Flags = 0;
  TStringList Names;

 private:
  TOwned<TInnerSettings> inner_;
};

}  // namespace ost::test
