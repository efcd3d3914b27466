// Settings objects stored as small XML texts: every published property of the object is one element,
// "<Name>value</Name>" on a line of its own, in alphabetical order of the names, inside one element
// named after the class without its leading "T". Values are encoded by their kind (see
// XMLPropertiesTools.h for the texts); objects that speak IXMLElements nest their own elements,
// string lists give their comma text, variants (arrays included) use a small element vocabulary:
//   <VariantType>3</VariantType><VariantData>5</VariantData>
//   <VariantType>8195</VariantType><VariantData><VariantType>3</VariantType><DimCount>1</DimCount>
//     <DimBound1>0:1</DimBound1><VariantArrayElements><ArrayElement0>7</ArrayElement0>...
// A document type declaration can be made from the same description.
//
// The writer is ours (the escaping is part of the stored form), and so is the reader of the property
// elements: each is taken up to its matching closing tag, so one ill-formed element loses no other
// property, and a markup value that would not read back as it stands is written in a CDATA section.
// Only a variant's content goes through an XML parser (tinyxml2: no entity expansion, no external
// definitions, a nesting limit). Texts in memory are UTF-8; files are in the ANSI code page.
//
// Threads: an object is written and read by one thread at a time.
#pragma once

#include <string>

#include "persistence/Properties.h"
#include "persistence/PublishedProperties.h"

namespace ost {

class EXMLException : public Exception {
 public:
  using Exception::Exception;
};

class EXMLIOException : public EXMLException {
 public:
  using EXMLException::EXMLException;
};

inline constexpr const char* SXMLErrorWithProperty = "(%s)Error with property - %s";
inline constexpr const char* SXMLErrorProcessing = "(%s)Error Processing XML - %s";
inline constexpr const char* SXMLCouldNotSave = "Could not save to Stream: Stream is not assigned";
inline constexpr const char* SXMLCouldNotLoad = "Could not load from Stream: Stream is not assigned";
inline constexpr const char* SXMLTextTooLarge = "Der XML-Text ist zu groß (%s Bytes)";

class IXMLElements : public IInterface {
  OST_INTERFACE(IInterface, "{FF809F5B-0856-4BFB-A1D0-7271DFD306A5}")
  // One "<!ELEMENT Name(content)>" line per published property, nested objects' lines after theirs.
  virtual std::string GetDTDElements() = 0;
  // The property names joined by ", ".
  virtual std::string GetDTDSequence() = 0;
  // One line per published property.
  virtual std::string GetXMLElements() = 0;
  // The elements inside the element named by the tag name; no declaration.
  virtual std::string GetXMLDocument() = 0;
  // Reads an existing file whole (up to its first zero byte) and gives it to SetXMLDocument; a
  // missing file changes nothing.
  virtual void LoadFromXMLFile(const std::string& fileName) = 0;
  // Writes GetXMLDocument to the file, replacing it only once it is completely written.
  virtual void SaveToXMLFile(const std::string& fileName) = 0;
  // Sets each property named by an element from that element's content; unknown names are skipped.
  virtual void SetXMLElements(const std::string& text) = 0;
  // Finds the top-level element named by the tag name (any case), after an optional declaration and
  // document type, and gives its content to SetXMLElements; without one nothing is set.
  virtual void SetXMLDocument(const std::string& text) = 0;
};

class TXMLProperties : public Implements<TProperties, IXMLElements> {
  OST_CLASS(TXMLProperties, TProperties)

 public:
  // The largest file or stream the loaders read.
  static constexpr std::int64_t kMaxFileSize = 16 << 20;

  // The published properties of the object; none here. A descendant takes its parent's list and
  // adds its own.
  virtual TPublishedProperties GetPublishedProperties() const { return {}; }

  std::string GetDTDElements() override;
  std::string GetDTDSequence() override;
  std::string GetXMLElements() override;
  std::string GetXMLDocument() override;
  void LoadFromXMLFile(const std::string& fileName) override;
  void SaveToXMLFile(const std::string& fileName) override;
  void SetXMLElements(const std::string& text) override;
  void SetXMLDocument(const std::string& text) override;
  // The class name without its first character.
  virtual std::string GetXMLTagName() const;

  // The document in the ANSI code page to Stream / from Stream's remaining bytes. Raise
  // EXMLIOException when Stream is nil.
  void SaveToXMLStream(TStream* stream);
  void LoadFromXMLStream(TStream* stream);
};

}  // namespace ost
