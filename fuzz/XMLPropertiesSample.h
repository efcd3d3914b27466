// A settings object with one published property of every kind the XML property files know, and a
// nested one, for the fuzz target and the test that replays its corpus.
#pragma once

#include <cstddef>
#include <cstdint>

#include "persistence/XMLProperties.h"
#include "platform/Streams.h"
#include "platform/StringList.h"

namespace ost::fuzz {

class TFuzzInnerSettings : public TXMLProperties {
  OST_CLASS(TFuzzInnerSettings, TXMLProperties)

 public:
  TPublishedProperties GetPublishedProperties() const override {
    TPublishedProperties list = TXMLProperties::GetPublishedProperties();
    list.push_back(PublishedField("Label", tkLString, "AnsiString", &TFuzzInnerSettings::Label));
    list.push_back(PublishedField("Value", tkVariant, "Variant", &TFuzzInnerSettings::Value));
    return list;
  }
  std::string Label;
  TVariant Value;
};

class TFuzzSettings : public TXMLProperties {
  OST_CLASS(TFuzzSettings, TXMLProperties)

 public:
  TFuzzSettings() : inner_(New<TFuzzInnerSettings>()) {}

  TPublishedProperties GetPublishedProperties() const override {
    using S = TFuzzSettings;
    TPublishedProperties list = TXMLProperties::GetPublishedProperties();
    list.push_back(PublishedField("Width", tkInteger, "Integer", &S::Width));
    list.push_back(PublishedField("Color", tkInteger, "XMLRGBTColor", &S::Color));
    list.push_back(PublishedField("Visible", tkEnumeration, "Boolean", &S::Visible));
    list.push_back(PublishedField("Scale", tkFloat, "Double", &S::Scale));
    list.push_back(PublishedField("Start", tkFloat, "TDateTime", &S::Start));
    list.push_back(PublishedField("Letter", tkChar, "Char", &S::Letter));
    list.push_back(PublishedField("Caption", tkLString, "AnsiString", &S::Caption));
    list.push_back(PublishedField("Markup", tkLString, "XMLString", &S::Markup));
    list.push_back(PublishedField("Blob", tkLString, "XMLMIMEString", &S::Blob));
    list.push_back(PublishedField("Big", tkInt64, "Int64", &S::Big));
    list.push_back(PublishedField("Value", tkVariant, "Variant", &S::Value));
    list.push_back({"Inner", tkClass, "TFuzzInnerSettings", {},
                    [](TObject& o) -> TPropertyValue { return static_cast<TObject*>(static_cast<S&>(o).inner_.get()); },
                    nullptr});
    list.push_back({"Names", tkClass, "TStringList", {},
                    [](TObject& o) -> TPropertyValue { return static_cast<TObject*>(&static_cast<S&>(o).Names); },
                    nullptr});
    return list;
  }

  std::int32_t Width = 0;
  std::int32_t Color = 0;
  bool Visible = false;
  double Scale = 0;
  TDateTime Start = 0;
  char Letter = 0;
  std::string Caption, Markup, Blob;
  std::int64_t Big = 0;
  TVariant Value;
  TStringList Names;

 private:
  TOwned<TFuzzInnerSettings> inner_;
};

// Reads the bytes as a document; what was read must write again. Errors of the text are expected
// (the system's exceptions); anything else escapes and is a finding.
inline void ReadXMLProperties(const std::uint8_t* data, std::size_t size) {
  TOwned<TFuzzSettings> settings(New<TFuzzSettings>());
  TMemoryStream stream;
  if (size > 0) stream.WriteBuffer(data, static_cast<std::int32_t>(size));
  stream.SetPosition(0);
  try {
    settings->LoadFromXMLStream(&stream);
  } catch (const Exception&) {
    return;
  }
  settings->GetXMLDocument();
}

}  // namespace ost::fuzz
