/*
 * Tests for TXMLProperties, which turns an object's published properties into XML elements and
 * reads such elements back into the properties. Each test builds a settings object with New, held
 * by TOwned, sets fields, then compares the text from GetXMLElements, GetXMLDocument or the DTD
 * getters, or feeds text to SetXMLElements or SetXMLDocument and checks the fields.
 * TSampleSettings, from the support header, gives one property of each kind. The classes declared
 * here extend a published list by taking the base class's list first and appending to it.
 * Interface-held TCounter shows how nested IXMLElements objects receive and supply their own
 * elements.
 */
#include "persistence/XMLProperties.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/InterfaceImp.h"
#include "platform/Encoding.h"
#include "platform/StringList.h"
#include "support/TempHome.h"
#include "support/XMLSampleSettings.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::TSampleSettings;
using test::smAuto;
using test::smOn;

// The two published properties of the smallest settings object.
class TBoxSettings : public TXMLProperties {
  // The tag name comes from the class registered here: the first test expects "BoxSettings", the
  // class name without its leading T.
  OST_CLASS(TBoxSettings, TXMLProperties)

 public:
  // The base list comes first, then two fields are appended; the order of appending has no effect
  // on output, since Width, pushed first, is still written after Caption.
  TPublishedProperties GetPublishedProperties() const override {
    TPublishedProperties list = TXMLProperties::GetPublishedProperties();
    // Each entry pairs an element name with a kind, a type name and a member pointer, which the
    // reader and writer use to get and set the field.
    list.push_back(PublishedField("Width", tkInteger, "Integer", &TBoxSettings::Width));
    list.push_back(PublishedField("Caption", tkLString, "AnsiString", &TBoxSettings::Caption));
    return list;
  }
  // Defaults matter to the tests: an untouched object writes "<Width>0</Width>" and an empty
  // "<Caption></Caption>".
  std::int32_t Width = 0;
  std::string Caption;
};

// An interface-held object that speaks IXMLElements, for variant and interface properties.
class TCounter : public Implements<TInterfaceImp, IXMLElements> {
  // Registered with TInterfaceImp as base, though it also implements IXMLElements, so properties
  // holding it can delegate to it.
  OST_CLASS(TCounter, TInterfaceImp)

 public:
  std::string GetDTDElements() override { return "<!ELEMENT Count(#PCDATA)>\r\n"; }
  std::string GetDTDSequence() override { return "Count"; }
  // The trailing CRLF shows up inside the enclosing element, as the variant and interface tests
  // expect.
  std::string GetXMLElements() override { return "<Count>" + std::to_string(Count) + "</Count>\r\n"; }
  std::string GetXMLDocument() override { return "<Counter>" + GetXMLElements() + "</Counter>"; }
  // File and document methods do nothing; only the element methods are used by the property code.
  void LoadFromXMLFile(const std::string&) override {}
  void SaveToXMLFile(const std::string&) override {}
  // Records the text it is handed, so tests can check that the reader passes only the inner
  // content, without the surrounding property tags.
  void SetXMLElements(const std::string& text) override { Received = text; }
  void SetXMLDocument(const std::string&) override {}

  // Count is what gets written; Received is what the last SetXMLElements call brought.
  int Count = 0;
  std::string Received;
};

// --------------------------------------------------------------------------------------------------
// Writing

TEST(XMLPropertiesTest, ElementsComeInAlphabeticalOrderOneALine) {
  TOwned<TBoxSettings> box(New<TBoxSettings>());
  box->Width = 12;
  // The '<' must come out as the hex character reference &#x3C;, not as a named entity.
  box->Caption = "a<b";
  // Each element sits on its own line ending in CRLF, and elements are sorted by name.
  EXPECT_EQ(box->GetXMLElements(),
            "<Caption>a&#x3C;b</Caption>\r\n"
            "<Width>12</Width>\r\n");
  // The document is the elements wrapped in the tag name, with no XML declaration and no line
  // break after the opening tag.
  EXPECT_EQ(box->GetXMLDocument(),
            "<BoxSettings>"
            "<Caption>a&#x3C;b</Caption>\r\n"
            "<Width>12</Width>\r\n"
            "</BoxSettings>");
  EXPECT_EQ(box->GetXMLTagName(), "BoxSettings");
}

// One property of each kind, checked against the exact text each one is written as.
TEST(XMLPropertiesTest, EveryKindIsWrittenInItsForm) {
  TOwned<TSampleSettings> s(New<TSampleSettings>());
  s->Width = -7;
  // Written as $FF0000: the three low bytes come out in reverse order, so the round-trip value
  // 0x00563412 would be written $123456.
  s->Background = 0x000000FF;  // pure red in the platform's layout
  s->Visible = true;
  s->Mode = smAuto;
  s->Scale = 2.5;
  // Date values are a day count plus a fraction of a day: 45000.5 is written "15.03.2023
  // 12:00:00", 45000 as the date alone, and 0.75 as the time 18:00:00.
  s->Start = 45000.5;
  s->Day = 45000;
  s->Alarm = 0.75;
  s->Letter = '<';
  // Non-ASCII letters and '&' become character references by code point, ü as &#xFC; and & as
  // &#x26;.
  s->Caption = "Grüße & mehr";
  // Markup properties are written unescaped, so "<b>fett</b>" appears as real child elements.
  s->Markup = "<b>fett</b>";
  // Blob bytes are written as Base64: "foobar" becomes "Zm9vYmFy".
  s->Blob = "foobar";
  s->Big = 1LL << 40;
  s->Value = TVariant::Ordinal(varInteger, 5);
  s->Flags = 5;
  // String lists are written as comma text.
  s->Names.SetCommaText("eins,zwei");
  // The nested object's own elements go inside <Inner>, sorted and with CRLFs, including its
  // default Label "innen".
  s->Inner().Depth = 3;
  EXPECT_EQ(s->GetXMLDocument(),
            "<SampleSettings>"
            "<Alarm>18:00:00</Alarm>\r\n"
            "<Background>$FF0000</Background>\r\n"
            "<Big>1099511627776</Big>\r\n"
            "<Blob>Zm9vYmFy</Blob>\r\n"
            "<Caption>Gr&#xFC;&#xDF;e &#x26; mehr</Caption>\r\n"
            "<Day>15.03.2023</Day>\r\n"
            "<Flags>5</Flags>\r\n"
            "<Inner><Depth>3</Depth>\r\n<Label>innen</Label>\r\n</Inner>\r\n"
            "<Letter>&#x3C;</Letter>\r\n"
            "<Markup><b>fett</b></Markup>\r\n"
            "<Mode>smAuto</Mode>\r\n"
            "<Names>eins,zwei</Names>\r\n"
            "<Scale>2,5</Scale>\r\n"
            "<Start>15.03.2023 12:00:00</Start>\r\n"
            "<Value><VariantType>3</VariantType><VariantData>5</VariantData></Value>\r\n"
            "<Visible>True</Visible>\r\n"
            "<Width>-7</Width>\r\n"
            "</SampleSettings>");
}

// The DTD lists the same sorted names; set and string list properties get empty content models,
// while a nested object lists its children.
TEST(XMLPropertiesTest, DocumentTypeDeclarationNestsObjects) {
  TOwned<TSampleSettings> s(New<TSampleSettings>());
  EXPECT_EQ(s->GetDTDSequence(),
            "Alarm, Background, Big, Blob, Caption, Day, Flags, Inner, Letter, Markup, Mode, Names, Scale, Start, "
            "Value, Visible, Width");
  // A nested object's child declarations follow directly after its own declaration, before the
  // next sibling.
  EXPECT_EQ(s->GetDTDElements(),
            "<!ELEMENT Alarm(#PCDATA)>\r\n"
            "<!ELEMENT Background(#PCDATA)>\r\n"
            "<!ELEMENT Big(#PCDATA)>\r\n"
            "<!ELEMENT Blob(#PCDATA)>\r\n"
            "<!ELEMENT Caption(#PCDATA)>\r\n"
            "<!ELEMENT Day(#PCDATA)>\r\n"
            "<!ELEMENT Flags()>\r\n"  // sets are not among the #PCDATA kinds
            "<!ELEMENT Inner(Depth, Label)>\r\n"
            "<!ELEMENT Depth(#PCDATA)>\r\n"
            "<!ELEMENT Label(#PCDATA)>\r\n"
            "<!ELEMENT Letter(#PCDATA)>\r\n"
            "<!ELEMENT Markup(#PCDATA)>\r\n"
            "<!ELEMENT Mode(#PCDATA)>\r\n"
            "<!ELEMENT Names()>\r\n"  // a string list is no XML element object
            "<!ELEMENT Scale(#PCDATA)>\r\n"
            "<!ELEMENT Start(#PCDATA)>\r\n"
            "<!ELEMENT Value(#PCDATA)>\r\n"
            "<!ELEMENT Visible(#PCDATA)>\r\n"
            "<!ELEMENT Width(#PCDATA)>\r\n");
}

// --------------------------------------------------------------------------------------------------
// Reading

TEST(XMLPropertiesTest, ElementContentsAreReadByKind) {
  // Each case holds an element text, a check on the read object, and a reason shown on failure.
  struct Case {
    const char* elements;
    std::function<bool(TSampleSettings&)> check;
    const char* why;
  };
  // Every case starts from Caption "vorher" and Width 4, so cases where empty content is expected
  // to keep the value can be told apart from reads.
  const Case cases[] = {
      {"<Caption>&#x41;&#x42;</Caption>", [](TSampleSettings& s) { return s.Caption == "AB"; }, "references"},
      {"<Caption><![CDATA[x&y]]></Caption>", [](TSampleSettings& s) { return s.Caption == "x&y"; }, "CDATA"},
      {"<Caption>Gr&#xFC;&#xDF;e</Caption>", [](TSampleSettings& s) { return s.Caption == "Grüße"; },
       "ANSI bytes become UTF-8"},
      {"<Caption></Caption><Width/>", [](TSampleSettings& s) { return s.Caption == "vorher" && s.Width == 4; },
       "empty content keeps the value"},
      {"<Nothing>1</Nothing><Width>9</Width>", [](TSampleSettings& s) { return s.Width == 9; },
       "an unknown element is skipped, the next is read"},
      {"<Nothing><Deeper>x</Deeper></Nothing><Caption>c</Caption>",
       [](TSampleSettings& s) { return s.Caption == "c"; }, "an unknown element's children are skipped too"},
      {"<wIdTh>11</wIdTh>", [](TSampleSettings& s) { return s.Width == 11; }, "names in any case"},
      {"<Background>$FF0000</Background>", [](TSampleSettings& s) { return s.Background == 0x000000FF; },
       "colour swapped back"},
      {"<Visible>True</Visible><Mode>smOn</Mode>",
       [](TSampleSettings& s) { return s.Visible && s.Mode == smOn; }, "enumeration names"},
      {"<Visible>false</Visible>", [](TSampleSettings& s) { return !s.Visible; }, "names in any case"},
      {"<Letter>&#x3C;zz</Letter>", [](TSampleSettings& s) { return s.Letter == '<'; }, "first byte"},
      {"<Markup><i>k</i> &#x41;</Markup>", [](TSampleSettings& s) { return s.Markup == "<i>k</i> &#x41;"; },
       "markup kept unchanged"},
      {"<Blob>Zm9v</Blob>", [](TSampleSettings& s) { return s.Blob == "foo"; }, "Base64"},
      {"<Scale> 0,125 </Scale>", [](TSampleSettings& s) { return s.Scale == 0.125; }, "float, trimmed"},
      {"<Start>15.03.2023 12:00:00</Start><Day>15.03.2023</Day><Alarm>18:00:00</Alarm>",
       [](TSampleSettings& s) { return s.Start == 45000.5 && s.Day == 45000 && s.Alarm == 0.75; }, "dates"},
      {"<Big>-1099511627776</Big>", [](TSampleSettings& s) { return s.Big == -(1LL << 40); }, "64-bit"},
      {"<Names>a,&#x22;b c&#x22;</Names>",
       [](TSampleSettings& s) { return s.Names.GetCount() == 2 && s.Names.Get(1) == "b c"; }, "comma text"},
      {"<Inner><Label>neu</Label></Inner>",
       [](TSampleSettings& s) { return s.Inner().Label == "neu" && s.Inner().Depth == 1; }, "nested object"},
      {"<OnChange>x</OnChange><Width>2</Width>", [](TSampleSettings& s) { return s.Width == 2; },
       "method properties are not read"},
      {"text <!-- note --><Width>3</Width>", [](TSampleSettings& s) { return s.Width == 3; },
       "text and comments between elements"},
  };
  // A fresh object per case keeps one case's reads from leaking into the next.
  for (const Case& c : cases) {
    TOwned<TSampleSettings> s(New<TSampleSettings>());
    s->Caption = "vorher";
    s->Width = 4;
    s->SetXMLElements(c.elements);
    EXPECT_TRUE(c.check(*s)) << c.why << ": " << c.elements;
  }
}

TEST(XMLPropertiesTest, DocumentRootIsFoundInAnyCaseAfterDeclarations) {
  struct Case {
    const char* document;
    std::int32_t width;
  };
  // The root is matched regardless of case, after any XML declaration or DOCTYPE; an element of
  // another name is skipped and a later root is used; with no root, or empty text, Width stays 99.
  const Case cases[] = {
      {"<BoxSettings><Width>1</Width></BoxSettings>", 1},
      {"<BOXSETTINGS><Width>2</Width></BOXSETTINGS>", 2},
      {"<?xml version=\"1.0\"?>\r\n<boxsettings><Width>3</Width></boxsettings>", 3},
      {"<!DOCTYPE BoxSettings [\r\n<!ELEMENT Caption(#PCDATA)>\r\n<!ELEMENT Width(#PCDATA)>\r\n]>"
       "<BoxSettings><Width>4</Width></BoxSettings>",
       4},
      {"<Other><Width>5</Width></Other><BoxSettings><Width>6</Width></BoxSettings>", 6},
      {"<Other><Width>5</Width></Other>", 99},  // no such element: nothing set
      {"", 99},
  };
  for (const Case& c : cases) {
    TOwned<TBoxSettings> box(New<TBoxSettings>());
    box->Width = 99;
    box->SetXMLDocument(c.document);
    EXPECT_EQ(box->Width, c.width) << c.document;
  }
}

// Values chosen to be hard to carry through text: the extreme integer, a float with no short
// decimal form, markup and escapes in strings, a high-bit char, all flag bits.
TEST(XMLPropertiesTest, EveryKindRoundTripsIntoAFreshObject) {
  TOwned<TSampleSettings> s(New<TSampleSettings>());
  // Written as -2147483647 - 1 so the expression stays an int; the literal 2147483648 does not fit
  // an int.
  s->Width = -2147483647 - 1;
  s->Background = 0x00563412;
  s->Visible = true;
  s->Mode = smOn;
  // 0.1 + 0.2 has no short exact decimal, so the exact comparison below needs the written float
  // text to rebuild the same double.
  s->Scale = 0.1 + 0.2;
  s->Start = 46369.25;
  s->Day = 2;
  s->Alarm = 0.5;
  // A single byte above 127, which must come back as the same byte.
  s->Letter = '\xE4';
  s->Caption = "<&> \"ä€\"";
  s->Markup = "<p class=\"x\">a &#x26; b</p>";
  s->Blob = "Grüße\r\n";
  s->Big = -(1LL << 62);
  s->Value = TVariant::Text(varOleStr, "v<w>");
  s->Flags = 0xFFFFFFFF;
  s->Names.SetCommaText("a,\"b c\",d");
  s->Inner().Depth = 42;
  s->Inner().Label = "<tief>";

  TOwned<TSampleSettings> t(New<TSampleSettings>());
  // The copy reads only what the original wrote.
  t->SetXMLDocument(s->GetXMLDocument());
  EXPECT_EQ(t->Width, s->Width);
  EXPECT_EQ(t->Background, s->Background);
  EXPECT_EQ(t->Visible, s->Visible);
  EXPECT_EQ(t->Mode, s->Mode);
  EXPECT_EQ(t->Scale, s->Scale);
  EXPECT_EQ(t->Start, s->Start);
  EXPECT_EQ(t->Day, s->Day);
  EXPECT_EQ(t->Alarm, s->Alarm);
  EXPECT_EQ(t->Letter, s->Letter);
  EXPECT_EQ(t->Caption, s->Caption);
  EXPECT_EQ(t->Markup, s->Markup);
  EXPECT_EQ(t->Blob, s->Blob);
  EXPECT_EQ(t->Big, s->Big);
  EXPECT_TRUE(t->Value == s->Value);
  EXPECT_EQ(t->Flags, s->Flags);
  EXPECT_EQ(t->Names.GetCommaText(), s->Names.GetCommaText());
  EXPECT_EQ(t->Inner().Depth, 42);
  EXPECT_EQ(t->Inner().Label, "<tief>");
  // Writing both again must give identical text, so the read leaves no trace that changes the
  // output.
  EXPECT_EQ(t->GetXMLDocument(), s->GetXMLDocument());
}

// --------------------------------------------------------------------------------------------------
// Variants

TEST(XMLPropertiesTest, VariantIntegerIsWrittenWithItsTypeCode) {
  // Variants are written as two child elements, the type code and the data; varInteger's code is
  // 3.
  TOwned<TSampleSettings> s(New<TSampleSettings>());
  s->Value = TVariant::Ordinal(varInteger, 5);
  const std::string xml = s->GetXMLElements();
  EXPECT_NE(xml.find("<Value><VariantType>3</VariantType><VariantData>5</VariantData></Value>\r\n"),
            std::string::npos);
}

TEST(XMLPropertiesTest, VariantsRoundTrip) {
  struct Case {
    TVariant value;
    const char* data;  // the VariantData content written
  };
  // Bounds 1..2 and 0..2 give 2 × 3 = 6 elements; filled with k*10-20 they are -20 to 30, written
  // in storage order as ArrayElement0 to ArrayElement5, with each bound written "low:high".
  TVariant grid = TVariant::Array(varInteger, {{1, 2}, {0, 2}});
  for (std::size_t k = 0; k < grid.Elements().size(); ++k)
    grid.Elements()[k] = TVariant::Ordinal(varInteger, static_cast<std::int64_t>(k) * 10 - 20);
  // True elements of a boolean array are expected as 65535 and false as 0.
  TVariant flags = TVariant::Array(varBoolean, {{0, 1}});
  flags.Elements()[0] = TVariant::Boolean(true);
  // Three elements, bounds -1..1, holding a string, a double and the whole grid; its data text is
  // not checked, only that it reads back equal.
  TVariant mixed = TVariant::Array(varVariant, {{-1, 1}});
  mixed.Elements()[0] = TVariant::Text(varOleStr, "a<b");
  mixed.Elements()[1] = TVariant::Float(varDouble, 0.5);
  mixed.Elements()[2] = grid;
  TVariant texts = TVariant::Array(varOleStr, {{0, 0}});
  texts.Elements()[0] = TVariant::Text(varOleStr, "x&y");
  // An empty variant writes empty data and Null writes "null"; floats use a comma for the decimal
  // point; currency -12345 is written "-1,2345", four decimals.
  const Case cases[] = {
      {TVariant(), ""},
      {TVariant::Null(), "null"},
      {TVariant::Ordinal(varSmallint, -32768), "-32768"},
      {TVariant::Ordinal(varByte, 255), "255"},
      {TVariant::Ordinal(varError, 17), "17"},
      {TVariant::Float(varSingle, 0.5), "0,5"},
      {TVariant::Float(varDouble, -1.25e-9), "-1,25E-9"},
      {TVariant::Currency(-12345), "-1,2345"},
      {TVariant::Float(varDate, 45000.5), "15.03.2023 12:00:00"},
      {TVariant::Text(varOleStr, "<ä>"), "&#x3C;&#xE4;&#x3E;"},
      {TVariant::Text(varString, "b"), "b"},
      {TVariant::Text(varStrArg, "c"), "c"},
      {TVariant::Boolean(false), "False"},
      {grid,
       "<VariantType>3</VariantType><DimCount>2</DimCount><DimBound1>1:2</DimBound1><DimBound2>0:2</DimBound2>"
       "<VariantArrayElements><ArrayElement0>-20</ArrayElement0><ArrayElement1>-10</ArrayElement1>"
       "<ArrayElement2>0</ArrayElement2><ArrayElement3>10</ArrayElement3><ArrayElement4>20</ArrayElement4>"
       "<ArrayElement5>30</ArrayElement5></VariantArrayElements>"},
      {flags,
       "<VariantType>11</VariantType><DimCount>1</DimCount><DimBound1>0:1</DimBound1>"
       "<VariantArrayElements><ArrayElement0>65535</ArrayElement0><ArrayElement1>0</ArrayElement1>"
       "</VariantArrayElements>"},
      {texts,
       "<VariantType>8</VariantType><DimCount>1</DimCount><DimBound1>0:0</DimBound1>"
       "<VariantArrayElements><ArrayElement0>x&#x26;y</ArrayElement0></VariantArrayElements>"},
      {mixed, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.VType());
    TOwned<TSampleSettings> s(New<TSampleSettings>());
    s->Value = c.value;
    const std::string xml = s->GetXMLElements();
    // Cases with a null data text skip the text check and test only the round trip.
    if (c.data) {
      const std::string element = "<Value><VariantType>" + std::to_string(c.value.VType()) +
                                  "</VariantType><VariantData>" + c.data + "</VariantData></Value>";
      EXPECT_NE(xml.find(element), std::string::npos) << xml;
    }
    TOwned<TSampleSettings> t(New<TSampleSettings>());
    // The reader must replace this integer, even with an empty variant.
    t->Value = TVariant::Ordinal(varInteger, 77);
    t->SetXMLElements(xml);
    EXPECT_TRUE(t->Value == c.value) << xml;
  }
}

// A type the writer cannot put as text still writes its code (20 for varInt64) together with the
// marker "Unsupported Variant Type".
TEST(XMLPropertiesTest, TypesWithoutTextAreMarkedUnsupported) {
  TOwned<TSampleSettings> s(New<TSampleSettings>());
  s->Value = TVariant::Ordinal(varInt64, 1);
  EXPECT_NE(s->GetXMLElements().find("<VariantType>20</VariantType><VariantData>Unsupported Variant Type</VariantData>"),
            std::string::npos);
}

// An interface variant (code 13) writes what the held object's GetXMLElements gives; reading
// passes the inner data to that same object rather than making a new one.
TEST(XMLPropertiesTest, VariantInterfacesGoThroughTheirElements) {
  const Ref<TCounter> counter = Make<TCounter>();
  counter->Count = 6;
  TOwned<TSampleSettings> s(New<TSampleSettings>());
  s->Value = TVariant::Interface(varUnknown, Ref<IInterface>(counter));
  const std::string xml = s->GetXMLElements();
  EXPECT_NE(xml.find("<Value><VariantType>13</VariantType><VariantData><Count>6</Count>\r\n</VariantData></Value>"),
            std::string::npos);
  // Reading gives the data to the interface the property already holds.
  s->SetXMLElements("<Value><VariantType>13</VariantType><VariantData><Count>8</Count></VariantData></Value>");
  EXPECT_EQ(counter->Received, "<Count>8</Count>");
  EXPECT_TRUE(s->Value == TVariant::Interface(varUnknown, Ref<IInterface>(counter)));
}

// An interface property, and a property that can only be read.
class THelperSettings : public TBoxSettings {
  // Adds an interface field and a property with a getter but no setter.
  OST_CLASS(THelperSettings, TBoxSettings)

 public:
  TPublishedProperties GetPublishedProperties() const override {
    TPublishedProperties list = TBoxSettings::GetPublishedProperties();
    list.push_back(PublishedField("Helper", tkInterface, "IInterface", &THelperSettings::Helper));
    // The entry is built directly: name, kind, type name, no member, a getter returning 5, and a
    // null setter, which makes the property read-only.
    list.push_back({"Fixed", tkInteger, "Integer", {}, [](TObject&) -> TPropertyValue { return std::int64_t{5}; },
                    nullptr});
    return list;
  }
  Ref<IInterface> Helper;
};

TEST(XMLPropertiesTest, InterfacePropertiesGoThroughTheirElementsAndReadOnlyOnesAreNotRead) {
  const Ref<TCounter> counter = Make<TCounter>();
  counter->Count = 3;
  TOwned<THelperSettings> s(New<THelperSettings>());
  s->Helper = Ref<IInterface>(counter);
  // The read-only property is written like any other, sorted between Caption and Helper.
  EXPECT_EQ(s->GetXMLElements(),
            "<Caption></Caption>\r\n"
            "<Fixed>5</Fixed>\r\n"
            "<Helper><Count>3</Count>\r\n</Helper>\r\n"
            "<Width>0</Width>\r\n");
  // Fixed is skipped because it has no setter; Helper's inner text goes to the counter, and Width
  // after it is still read.
  s->SetXMLElements("<Fixed>9</Fixed><Helper><Count>4</Count></Helper><Width>1</Width>");
  EXPECT_EQ(counter->Received, "<Count>4</Count>");
  EXPECT_EQ(s->Width, 1);
  // An interface without XML elements writes nothing.
  s->Helper = Make<TInterfaceImp>();
  EXPECT_NE(s->GetXMLElements().find("<Helper></Helper>"), std::string::npos);
}

// --------------------------------------------------------------------------------------------------
// Failures

TEST(XMLPropertiesTest, ErrorsNameTheElementAndStopTheReading) {
  struct Case {
    const char* elements;
    const char* message;
  };
  // Messages wrap the conversion error in parentheses followed by "Error Processing XML - " and
  // the element name; a nested object's error is wrapped once more with "Error with property - "
  // and the outer name. 4294967296 is 2^32, beyond the Integer range.
  const Case cases[] = {
      {"<Width>zwölf</Width><Caption>c</Caption>", "('zwölf' ist kein gültiger Integerwert)Error Processing XML - Width"},
      {"<Width>4294967296</Width>", "('4294967296' ist kein gültiger Integerwert)Error Processing XML - Width"},
      {"<Mode>smNever</Mode>", "(Ungültiger Eigenschaftswert 'smNever')Error Processing XML - Mode"},
      {"<Day>30.02.2023</Day>", "('30.02.2023' ist kein gültiges Datum)Error Processing XML - Day"},
      {"<Inner><Depth>tief</Depth></Inner>",
       "(('tief' ist kein gültiger Integerwert)Error Processing XML - Depth)Error with property - Inner"},
  };
  for (const Case& c : cases) {
    TOwned<TSampleSettings> s(New<TSampleSettings>());
    try {
      s->SetXMLElements(c.elements);
      ADD_FAILURE() << "no error for " << c.elements;
    } catch (const EXMLException& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    // Caption, placed after the bad Width in the first case, stays empty: the first error ends
    // reading.
    EXPECT_EQ(s->Caption, "") << "reading stops at the error";
  }
}

TEST(XMLPropertiesTest, MalformedAndHostileTextsGiveAnErrorNotACrash) {
  std::string deep;
  // 100000 nested opening tags, never closed, which must end in an EXMLException rather than
  // stopping the test.
  for (int i = 0; i < 100000; ++i) deep += "<Inner>";
  // A closing tag of the wrong name, an unclosed element, array bounds giving a huge element
  // count, 65 dimensions, a lower bound above the upper one, and a type code beyond any known one.
  const char* hostile[] = {
      "<Width>1</Caption>",
      "<Width>1",
      "<Value><VariantType>8195</VariantType><VariantData><VariantType>3</VariantType><DimCount>2</DimCount>"
      "<DimBound1>0:2147483647</DimBound1><DimBound2>-2147483648:2147483647</DimBound2>"
      "<VariantArrayElements><ArrayElement0>1</ArrayElement0></VariantArrayElements></VariantData></Value>",
      "<Value><VariantType>8195</VariantType><VariantData><VariantType>3</VariantType><DimCount>65</DimCount>"
      "</VariantData></Value>",
      "<Value><VariantType>8195</VariantType><VariantData><VariantType>3</VariantType><DimCount>1</DimCount>"
      "<DimBound1>5:3</DimBound1></VariantData></Value>",
      "<Value><VariantType>70000</VariantType><VariantData>1</VariantData></Value>",
  };
  for (const char* text : hostile) {
    TOwned<TSampleSettings> s(New<TSampleSettings>());
    EXPECT_THROW(s->SetXMLElements(text), EXMLException) << text;
  }
  TOwned<TSampleSettings> s(New<TSampleSettings>());
  EXPECT_THROW(s->SetXMLElements(deep), EXMLException);
  EXPECT_THROW(s->SetXMLDocument("<SampleSettings>" + deep), EXMLException);
}

TEST(XMLPropertiesTest, OneIllFormedElementLosesNoOtherProperty) {
  // Each element is read on its own: a stray "<" in a text, or an element that is never closed,
  // leaves the elements before it read; only the broken one fails.
  TOwned<TSampleSettings> s(New<TSampleSettings>());
  // A '<' in text and an unclosed child inside Markup are read literally, since each property's
  // content runs to its own closing tag.
  s->SetXMLElements("<Width>7</Width>\r\n<Caption>a<b</Caption>\r\n<Markup><p></Markup>\r\n<Mode>smOn</Mode>\r\n");
  EXPECT_EQ(s->Width, 7);
  EXPECT_EQ(s->Caption, "a<b");
  EXPECT_EQ(s->Markup, "<p>");
  EXPECT_EQ(s->Mode, smOn);

  TOwned<TSampleSettings> t(New<TSampleSettings>());
  // The unclosed Mode at the end throws, yet Width and Caption before it are already set.
  EXPECT_THROW(t->SetXMLElements("<Width>7</Width><Caption>ok</Caption><Mode>smOn"), EXMLException);
  EXPECT_EQ(t->Width, 7);
  EXPECT_EQ(t->Caption, "ok");
  // smOff is the sample object's default Mode.
  EXPECT_EQ(t->Mode, test::smOff) << "the unclosed element is not read";
}

TEST(XMLPropertiesTest, MarkupValuesReadBackAsTheyWereWritten) {
  struct Case {
    const char* value;
    bool writtenAsItStands;
  };
  // Values that would end the element early or open an unterminated CDATA are written in another
  // form, but must still read back unchanged.
  const Case cases[] = {
      {"<p class=\"x\">a &#x26; b</p>", true},
      {"x < y", true},
      {"<Markup>inner</Markup>", true},  // balanced: nested elements of the same name are counted
      {"a</Markup>b", false},
      {"<Markup>", false},
      {"<![CDATA[z", false},
      {"x <![CDATA[ y", false},
      {"", true},
  };
  for (const Case& c : cases) {
    TOwned<TSampleSettings> s(New<TSampleSettings>());
    s->Markup = c.value;
    const std::string document = s->GetXMLDocument();
    EXPECT_EQ(document.find("<Markup>" + std::string(c.value) + "</Markup>") != std::string::npos, c.writtenAsItStands)
        << c.value << " in " << document;
    TOwned<TSampleSettings> t(New<TSampleSettings>());
    t->Markup = "unverändert";
    t->SetXMLDocument(document);
    // Empty content keeps the value the object had, as for the other kinds.
    EXPECT_EQ(t->Markup, *c.value ? c.value : "unverändert") << c.value << " in " << document;
    // Inner sorts before Markup and Width after it, so both sides of the Markup element are
    // checked.
    EXPECT_EQ(t->Width, s->Width) << "the elements after it are read: " << c.value;
    EXPECT_EQ(t->Inner().Label, s->Inner().Label) << c.value;
  }
}

// DOCTYPE entity declarations are not acted on: the references stay as literal text in Caption.
TEST(XMLPropertiesTest, EntitiesAreNeitherExpandedNorLoaded) {
  TOwned<TBoxSettings> box(New<TBoxSettings>());
  box->SetXMLDocument(
      "<!DOCTYPE BoxSettings [<!ENTITY x SYSTEM \"file:///etc/passwd\"><!ENTITY y \"yyyyyyyy\">]>"
      "<BoxSettings><Caption>&x;&y;</Caption></BoxSettings>");
  EXPECT_EQ(box->Caption, "&x;&y;");
}

// A null stream raises EXMLIOException for saving and loading, each with its own message.
TEST(XMLPropertiesTest, MissingStreamsRaiseIOErrors) {
  TOwned<TBoxSettings> box(New<TBoxSettings>());
  try {
    box->SaveToXMLStream(nullptr);
    ADD_FAILURE();
  } catch (const EXMLIOException& e) {
    EXPECT_EQ(e.Message(), "Could not save to Stream: Stream is not assigned");
  }
  try {
    box->LoadFromXMLStream(nullptr);
    ADD_FAILURE();
  } catch (const EXMLIOException& e) {
    EXPECT_EQ(e.Message(), "Could not load from Stream: Stream is not assigned");
  }
}

// --------------------------------------------------------------------------------------------------
// Files

std::string ReadBytes(const fs::path& path) {
  // Reads the whole file as raw bytes, with no newline translation.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  // Writes the bytes as given, in binary mode.
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Saved files are ANSI rather than UTF-8: raw Markup text "ä" becomes the single byte E4, while
// escaped Caption text stays as &#xFC;.
TEST(XMLPropertiesTest, FilesAreWrittenInTheAnsiCodePageAndReadBack) {
  test::TTempHome home;
  const fs::path file = fs::path(home.Temp()) / "box.xml";
  TOwned<TSampleSettings> s(New<TSampleSettings>());
  s->Markup = "ä";
  s->Caption = "ü";
  s->SaveToXMLFile(file.string());
  const std::string bytes = ReadBytes(file);
  EXPECT_NE(bytes.find("<Markup>\xE4</Markup>"), std::string::npos) << "one ANSI byte, not UTF-8";
  EXPECT_NE(bytes.find("<Caption>&#xFC;</Caption>"), std::string::npos);
  // The whole file is the document text converted from UTF-8 to ANSI.
  EXPECT_EQ(bytes, Utf8ToAnsi(s->GetXMLDocument()));

  TOwned<TSampleSettings> t(New<TSampleSettings>());
  t->LoadFromXMLFile(file.string());
  EXPECT_EQ(t->Markup, "ä");
  EXPECT_EQ(t->Caption, "ü");
}

TEST(XMLPropertiesTest, LoadingStopsAtAZeroByteAndIgnoresMissingFiles) {
  test::TTempHome home;
  const fs::path file = fs::path(home.Temp()) / "box.xml";
  TOwned<TBoxSettings> box(New<TBoxSettings>());
  box->Width = 5;
  // A missing file is ignored and leaves Width at 5.
  box->LoadFromXMLFile((fs::path(home.Temp()) / "fehlt.xml").string());
  EXPECT_EQ(box->Width, 5);
  // The length 50 is needed to keep the NUL: the root element is 43 bytes, then the NUL and the
  // 6-byte "<Rest>"; reading stops at the NUL, so the unclosed "<Rest>" is never seen.
  WriteBytes(file, std::string("<BoxSettings><Width>8</Width></BoxSettings>\0<Rest>", 50));
  box->LoadFromXMLFile(file.string());
  EXPECT_EQ(box->Width, 8);
  // A folder is no file to read.
  EXPECT_THROW(box->LoadFromXMLFile(home.Temp()), EStreamError);
}

// A property whose value cannot be written: saving fails before the file is touched.
class TFailingSettings : public TBoxSettings {
  // Its extra property's value cannot be turned into a date text, so saving throws.
  OST_CLASS(TFailingSettings, TBoxSettings)

 public:
  TPublishedProperties GetPublishedProperties() const override {
    TPublishedProperties list = TBoxSettings::GetPublishedProperties();
    // The getter returns 1e300 for a TDateTime property, far beyond any date, and there is no
    // setter.
    list.push_back({"When", tkFloat, "TDateTime", {}, [](TObject&) -> TPropertyValue { return 1e300; }, nullptr});
    return list;
  }
};

TEST(XMLPropertiesTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  test::TTempHome home;
  const fs::path file = fs::path(home.Temp()) / "box.xml";
  WriteBytes(file, "alt");
  TOwned<TFailingSettings> failing(New<TFailingSettings>());
  // The conversion error comes out of SaveToXMLFile itself as EConvertError.
  EXPECT_THROW(failing->SaveToXMLFile(file.string()), EConvertError);
  // The old file keeps its bytes, so the text is built before the file is opened.
  EXPECT_EQ(ReadBytes(file), "alt");
  int entries = 0;
  // Counting regular files in the folder checks that no temporary file was left beside box.xml.
  for (const auto& entry : fs::directory_iterator(home.Temp())) entries += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace ost
