/*
 * Turns an object's published properties into XML elements and back. Writing walks the properties
 * in name order and renders each by its kind and type name; a variant becomes a
 * VariantType/VariantData pair, and an array adds dimension and element children. Reading does not
 * parse the whole text: NextElement cuts out one top-level element at a time by counting
 * same-named tags, and ReadElement finds the property by name. Only variant content goes through
 * tinyxml2. Properties that hold an object speaking IXMLElements recurse through SetXMLElements,
 * whose depth is limited per thread, and the stream and file methods convert between UTF-8 and
 * ANSI.
 */
#include "persistence/XMLProperties.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include "persistence/XMLPropertiesTools.h"
#include "platform/Encoding.h"
#include "platform/Persistent.h"
#include "platform/Streams.h"
#include "platform/StringList.h"
#include "platform/StringUtils.h"

namespace ost {

namespace {

// Written as the data of any variant type that VariantData does not list; on reading, such a code
// falls to ReadScalar's default and keeps the current value.
constexpr std::string_view kUnsupportedVariantType = "Unsupported Variant Type";
constexpr const char* SInvalidPropertyValue = "Ungültiger Eigenschaftswert '%s'";
constexpr const char* SInvalidVariantArray = "Ungültige Grenzen des Variant-Arrays '%s'";
constexpr const char* SInvalidVariantType = "Ungültiger Variant-Typ '%s'";

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

// ---------------------------------------------------------------------------------------------------
// Property descriptions

bool TypeIs(const TPublishedProperty& p, std::string_view name) { return SameText(p.TypeName, name); }

// The published properties without method properties, in alphabetical order of their names.
TPublishedProperties SortedProperties(const TXMLProperties& obj) {
  // Method properties are dropped; GetXMLElements and both DTD methods use this same order.
  TPublishedProperties list = obj.GetPublishedProperties();
  list.erase(std::remove_if(list.begin(), list.end(), [](const TPublishedProperty& p) { return p.Kind == tkMethod; }),
             list.end());
  // stable_sort with case-insensitive CompareText keeps declaration order among names that differ
  // only in case.
  std::stable_sort(list.begin(), list.end(), [](const TPublishedProperty& a, const TPublishedProperty& b) {
    return CompareText(a.Name, b.Name) < 0;
  });
  return list;
}

// What an object or interface property holds, as an XML element object.
Ref<IXMLElements> XMLElementsOf(const TPropertyValue& value) {
  if (const auto* obj = std::get_if<TObject*>(&value))
    return *obj ? QueryAs<IXMLElements>((*obj)->ObjectInterface()) : nullptr;
  if (const auto* intf = std::get_if<Ref<IInterface>>(&value)) return QueryAs<IXMLElements>(intf->get());
  return nullptr;
}

// Only an object property holding a TStringList or a subclass qualifies; interface values never
// do.
TStringList* StringListOf(const TPropertyValue& value) {
  const auto* obj = std::get_if<TObject*>(&value);
  return obj ? dynamic_cast<TStringList*>(*obj) : nullptr;
}

std::string Element(std::string_view name, std::string_view content) {
  std::string out;
  // The extra five are "<", ">", "</" and ">" around the two copies of the name.
  out.reserve(name.size() * 2 + content.size() + 5);
  out.append("<").append(name).append(">").append(content).append("</").append(name).append(">");
  return out;
}

// ---------------------------------------------------------------------------------------------------
// Element by element

constexpr std::string_view kCDataStart = "<![CDATA[";
constexpr std::string_view kCDataEnd = "]]>";
// Limits how deep objects are read within objects on one thread, which bounds the recursion on a
// deeply nested text.
constexpr int kMaxNesting = 256;
constexpr const char* SXMLElementNotClosed = "Element ohne schließendes Tag";
constexpr const char* SXMLTooDeep = "Zu tief verschachtelte Elemente";

// Compares in place without copying; a match that would run past the end of the text fails.
bool At(const std::string& text, std::size_t pos, std::string_view what) {
  return text.compare(pos, what.size(), what) == 0;
}

// The end of the text also ends a name, so a name cut off by the end is still measured to the end.
bool EndsName(const std::string& text, std::size_t pos) {
  return pos >= text.size() || std::strchr(" \t\r\n/>", text[pos]) != nullptr;
}

// Position after the end marker of a section (comment, CDATA, processing instruction) that starts at
// Pos, or npos when the text ends first.
std::size_t AfterSection(const std::string& text, std::size_t pos, std::string_view end) {
  // Gives npos when the end marker is missing; callers treat that as the end of the text.
  const std::size_t found = text.find(end, pos);
  return found == std::string::npos ? found : found + end.size();
}

struct TElementSpan {
  std::string Name;
  std::string Content;
};

// Takes the next element from Pos on: its name and its content up to the matching closing tag,
// counting elements of the same name nested inside; comments, CDATA sections, processing
// instructions, declarations and stray closing tags between elements are passed over. Pos moves
// after the element. Answers false at the end of the text; an element without its closing tag
// raises, naming it.
bool NextElement(const std::string& text, std::size_t& pos, TElementSpan& out) {
  // Each pass either returns an element or skips one non-element section and searches again after
  // it.
  while (true) {
    const std::size_t lt = text.find('<', pos);
    if (lt == std::string::npos) {
      pos = text.size();
      return false;
    }
    std::size_t next = std::string::npos;
    if (At(text, lt, "<?")) {
      next = AfterSection(text, lt, "?>");
    } else if (At(text, lt, "<!--")) {
      next = AfterSection(text, lt, "-->");
    } else if (At(text, lt, kCDataStart)) {
      next = AfterSection(text, lt, kCDataEnd);
    } else if (At(text, lt, "<!")) {  // a declaration, with its internal subset "[...]>"
      const std::size_t gt = text.find('>', lt), bracket = text.find('[', lt);
      // When "[" comes before the first ">", the declaration has an internal subset and runs to
      // "]>". Example: <!DOCTYPE a [<!ELEMENT b (#PCDATA)>]> ends after "]>", not at the ">"
      // inside the brackets.
      next = bracket < gt ? AfterSection(text, bracket, "]>") : AfterSection(text, lt, ">");
    } else if (At(text, lt, "</")) {
      next = AfterSection(text, lt, ">");
    } else {
      std::size_t nameEnd = lt + 1;
      while (!EndsName(text, nameEnd)) ++nameEnd;
      if (nameEnd == lt + 1) {
        pos = lt + 1;  // a lone "<" in text between elements
        continue;
      }
      out.Name = text.substr(lt + 1, nameEnd - lt - 1);
      const std::size_t tagEnd = text.find('>', nameEnd);
      if (tagEnd == std::string::npos) throw EXMLException(Format(SXMLErrorProcessing, {SXMLElementNotClosed, out.Name}));
      // A "/" right before the ">" marks a self-closing element, whose content is empty.
      if (text[tagEnd - 1] == '/') {
        out.Content.clear();
        pos = tagEnd + 1;
        return true;
      }
      const std::string open = "<" + out.Name, close = "</" + out.Name;
      // Only tags of the same name are counted, so in <a><a></a></a> the second </a> closes the
      // outer element; other names do not change the depth.
      int depth = 1;
      std::size_t scan = tagEnd + 1;
      while (true) {
        const std::size_t at = text.find('<', scan);
        if (at == std::string::npos) break;
        // CDATA sections and comments inside the content are skipped whole, so tag-like text in
        // them leaves the depth alone.
        if (At(text, at, kCDataStart)) {
          scan = AfterSection(text, at, kCDataEnd);
        } else if (At(text, at, "<!--")) {
          scan = AfterSection(text, at, "-->");
        } else if (At(text, at, close) && EndsName(text, at + close.size())) {
          const std::size_t gt = text.find('>', at);
          if (gt == std::string::npos) break;
          if (--depth == 0) {
            out.Content = text.substr(tagEnd + 1, at - tagEnd - 1);
            pos = gt + 1;
            return true;
          }
          scan = gt + 1;
        } else if (At(text, at, open) && EndsName(text, at + open.size())) {
          const std::size_t gt = text.find('>', at);
          if (gt == std::string::npos) break;
          // A self-closing element of the same name inside does not raise the depth.
          if (text[gt - 1] != '/') ++depth;
          scan = gt + 1;
        } else {
          scan = at + 1;
        }
        // An unterminated CDATA section or comment makes the scan position npos; the search stops
        // and the element is reported as not closed.
        if (scan == std::string::npos) break;
      }
      throw EXMLException(Format(SXMLErrorProcessing, {SXMLElementNotClosed, out.Name}));
    }
    // An unterminated section hides the rest of the text: reading stops as if the text had ended.
    if (next == std::string::npos) {
      pos = text.size();
      return false;
    }
    pos = next;
  }
}

// The opening marker is matched case-insensitively through SameText; the closing "]]>" must match
// exactly.
bool StartsWithCData(std::string_view text) {
  return text.size() >= kCDataStart.size() + kCDataEnd.size() && SameText(text.substr(0, kCDataStart.size()), kCDataStart) &&
         text.substr(text.size() - kCDataEnd.size()) == kCDataEnd;
}

// An XMLString value is written as it stands (it may hold markup) when the reader takes it back as it
// stands; otherwise (text with a "<" the reader would take for markup, or text that looks like a
// CDATA section) it goes into a CDATA section, which the reader unwraps.
std::string XMLStringText(const std::string& name, const std::string& value) {
  // Wraps the candidate in an element of the property's name and accepts it only if NextElement
  // takes it back with that exact content and consumes the whole element.
  const auto readsBack = [&name](const std::string& content, const std::string& expected) {
    try {
      const std::string element = Element(name, content);
      std::size_t pos = 0;
      TElementSpan span;
      return NextElement(element, pos, span) && pos == element.size() && span.Content == content &&
             content == expected;
    } catch (const EXMLException&) {
      return false;
    }
  };
  // Example: for property Note with value x</Note>y the raw form would end at the first </Note>,
  // so the value goes into a CDATA section, which the reader skips as a whole.
  if (!StartsWithCData(value) && readsBack(value, value)) return value;
  // A CDATA section cannot hold "]]>", so a value containing it is never wrapped.
  if (value.find(kCDataEnd) == std::string::npos) {
    std::string wrapped = std::string(kCDataStart) + value + std::string(kCDataEnd);
    if (readsBack(wrapped, wrapped)) return wrapped;
  }
  return value;  // nothing better: it holds both a stray tag of its own name and "]]>"
}

// Only the CDATA markers are stripped; nothing is unescaped, which mirrors XMLStringText writing
// the value without escaping.
std::string XMLStringValue(const std::string& content) {
  return StartsWithCData(content) ? content.substr(kCDataStart.size(), content.size() - kCDataStart.size() - kCDataEnd.size())
                                  : content;
}

// Counts the nesting of objects read inside objects on this thread.
class TNestingScope {
 public:
  explicit TNestingScope(const std::string& name) {
    // The counter is undone before throwing because the destructor does not run when the
    // constructor throws.
    if (++depth_ > kMaxNesting) {
      --depth_;
      throw EXMLException(Format(SXMLErrorProcessing, {SXMLTooDeep, name}));
    }
  }
  ~TNestingScope() { --depth_; }
  TNestingScope(const TNestingScope&) = delete;
  TNestingScope& operator=(const TNestingScope&) = delete;

 private:
  // Kept per thread, so readings on different threads do not add up.
  static thread_local int depth_;
};
thread_local int TNestingScope::depth_ = 0;

// ---------------------------------------------------------------------------------------------------
// Writing

std::string VariantText(const TVariant& v);

std::string InterfaceElements(const Ref<IInterface>& intf) {
  const Ref<IXMLElements> xml = QueryAs<IXMLElements>(intf.get());
  return xml ? xml->GetXMLElements() : std::string();
}

// Array elements use a narrower set than scalars. Booleans become 65535 or 0, which
// ReadArrayElement reads as 16-bit numbers; varError, varStrArg and varString elements write
// nothing.
std::string ArrayElementText(TVarType elementType, const TVariant& e) {
  switch (elementType) {
    case varSmallint:
    case varInteger:
    case varByte:
      return std::to_string(e.AsOrdinal());
    case varBoolean:
      return e.AsBoolean() ? "65535" : "0";
    case varSingle:
    case varDouble:
      return FloatToText(e.AsFloat());
    case varCurrency:
      return CurrencyToText(e.AsCurrency());
    case varDate:
      return DateTimeToText(e.AsFloat());
    case varOleStr:
      // Escaped, so that markup characters in the text cannot break the document.
      return EscapeXMLText(e.AsText());
    case varVariant:
      // A variant element nests a whole VariantType/VariantData pair of its own.
      return VariantText(e);
    case varDispatch:
    case varUnknown:
      return InterfaceElements(e.AsInterface());
    default:
      return {};
  }
}

// Booleans are "True" or "False", which TextToBoolean reads back. Unlisted types, such as strings,
// give their text unescaped, and VariantData escapes it.
std::string ScalarText(const TVariant& v) {
  switch (v.BaseType()) {
    case varSmallint:
    case varInteger:
    case varError:
    case varByte:
      return std::to_string(v.AsOrdinal());
    case varBoolean:
      return v.AsBoolean() ? "True" : "False";
    case varSingle:
    case varDouble:
      return FloatToText(v.AsFloat());
    case varCurrency:
      return CurrencyToText(v.AsCurrency());
    case varDate:
      return DateTimeToText(v.AsFloat());
    default:
      return v.AsText();
  }
}

std::string VariantData(const TVariant& v) {
  if (v.IsArray()) {
    const TVarType elementType = v.BaseType();
    // BaseType masks off varArray, leaving the element type; dimensions are numbered from 1 while
    // element indexes count from 0 in memory order.
    std::string out = Element("VariantType", std::to_string(elementType));
    out += Element("DimCount", std::to_string(v.Bounds().size()));
    for (std::size_t i = 0; i < v.Bounds().size(); ++i)
      out += Element("DimBound" + std::to_string(i + 1),
                     std::to_string(v.Bounds()[i].Low) + ":" + std::to_string(v.Bounds()[i].High));
    std::string elements;
    for (std::size_t k = 0; k < v.Elements().size(); ++k)
      elements += Element("ArrayElement" + std::to_string(k), ArrayElementText(elementType, v.Elements()[k]));
    return out + Element("VariantArrayElements", elements);
  }
  switch (v.BaseType()) {
    case varEmpty:
      return {};
    case varNull:
      // The text "null" is informational only: reading decides by the type code, not by this text.
      return "null";
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varOleStr:
    case varError:
    case varBoolean:
    case varByte:
    case varStrArg:
    case varString:
      return EscapeXMLText(ScalarText(v));
    case varDispatch:
    case varUnknown:
      return InterfaceElements(v.AsInterface());
    default:
      return EscapeXMLText(kUnsupportedVariantType);
  }
}

std::string VariantText(const TVariant& v) {
  // The full code is written, with the array and by-reference flags; ReadVariant tests varArray
  // and drops varByRef.
  return Element("VariantType", std::to_string(v.VType())) + Element("VariantData", VariantData(v));
}

std::string ValueText(const TPublishedProperty& p, TObject& obj) {
  const TPropertyValue value = p.Get ? p.Get(obj) : TPropertyValue();
  const auto ordinal = [&] { return std::get<std::int64_t>(value); };
  const auto text = [&] { return std::get<std::string>(value); };
  switch (p.Kind) {
    case tkInteger:
    case tkSet:
      // XMLRGBTColor integers use the colour text form; other integers and sets are written in
      // decimal.
      return TypeIs(p, "XMLRGBTColor") ? ColorToXMLText(ordinal()) : std::to_string(ordinal());
    case tkChar: {
      // A char is one ANSI byte, converted to UTF-8 before escaping.
      const char byte = static_cast<char>(ordinal());
      return EscapeXMLText(AnsiToUtf8(std::string_view(&byte, 1)));
    }
    case tkWChar: {
      std::string utf8;
      // Only the low 16 bits count, as one UTF-16 unit.
      AppendUtf8(utf8, static_cast<char32_t>(ordinal() & 0xFFFF));
      return EscapeXMLText(utf8);
    }
    case tkEnumeration: {
      const std::int64_t ord = ordinal();
      // An ordinal outside the name list falls back to its number, which ReadValue, looking names
      // up, then refuses.
      if (ord >= 0 && static_cast<std::size_t>(ord) < p.EnumNames.size())
        return EscapeXMLText(p.EnumNames[static_cast<std::size_t>(ord)]);
      return std::to_string(ord);
    }
    case tkFloat: {
      const double f = std::get<double>(value);
      if (TypeIs(p, "TDateTime")) return DateTimeToText(f);
      if (TypeIs(p, "TTime")) return TimeToText(f);
      if (TypeIs(p, "TDate")) return DateToText(f);
      return FloatToText(f);
    }
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      // XMLString text may keep markup (see XMLStringText); XMLMIMEString is converted to ANSI and
      // base64, which needs no escaping.
      if (TypeIs(p, "XMLString")) return XMLStringText(p.Name, text());
      if (TypeIs(p, "XMLMIMEString")) return EncodeBase64(Utf8ToAnsi(text()));
      return EscapeXMLText(text());
    case tkInt64:
      return std::to_string(ordinal());
    case tkVariant:
      return VariantText(std::get<TVariant>(value));
    case tkInterface:
    case tkClass:
      // Objects that speak IXMLElements nest their own elements, and string lists go as escaped
      // comma text; anything else writes an empty element, which ReadElement skips.
      if (const Ref<IXMLElements> xml = XMLElementsOf(value)) return xml->GetXMLElements();
      if (const TStringList* list = StringListOf(value)) return EscapeXMLText(list->GetCommaText());
      return {};
    default:
      return {};
  }
}

// ---------------------------------------------------------------------------------------------------
// Reading

// The content of an element as the text it was written as: child elements, text (with its character
// references unexpanded, the parser expands none), CDATA sections and comments.
void AppendMarkup(const XMLNode& node, std::string& out) {
  // Rebuilds text from the parse tree. An attribute is quoted with ' when its value holds a ",
  // every element gets an explicit closing tag so <a/> comes back as <a></a>, and declarations and
  // unknown nodes are dropped.
  if (const XMLElement* e = node.ToElement()) {
    out.append("<").append(e->Name());
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
      const char quote = std::strchr(a->Value(), '"') ? '\'' : '"';
      out.append(" ").append(a->Name()).append("=").append(1, quote).append(a->Value()).append(1, quote);
    }
    out.append(">");
    for (const XMLNode* child = e->FirstChild(); child; child = child->NextSibling()) AppendMarkup(*child, out);
    out.append("</").append(e->Name()).append(">");
  } else if (const tinyxml2::XMLText* t = node.ToText()) {
    if (t->CData())
      out.append("<![CDATA[").append(t->Value()).append("]]>");
    else
      out.append(t->Value());
  } else if (node.ToComment()) {
    out.append("<!--").append(node.Value()).append("-->");
  }
}

// The element's own tag is left out; only its children are rebuilt.
std::string InnerMarkup(const XMLElement& e) {
  std::string out;
  for (const XMLNode* child = e.FirstChild(); child; child = child->NextSibling()) AppendMarkup(*child, out);
  return out;
}

const XMLElement* ChildNamed(const XMLElement& parent, const char* name) { return parent.FirstChildElement(name); }

// A missing child reads as empty text.
std::string ChildText(const XMLElement& parent, const char* name) {
  const XMLElement* child = ChildNamed(parent, name);
  return child ? InnerMarkup(*child) : std::string();
}

template <class T>
T CheckedRange(std::int64_t value, std::string_view text) {
  if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
    throw EConvertError(Format(SInvalidPropertyValue, {text}));
  return static_cast<T>(value);
}

bool TextToBoolean(std::string_view text) {
  if (SameText(text, "True")) return true;
  if (SameText(text, "False")) return false;
  // Anything else must be a number: "65535" or "-1" is true, "0" is false.
  return TextToInt64(text) != 0;
}

// Gives the elements to an interface that speaks IXMLElements; others are passed over.
void SetInterfaceElements(const Ref<IInterface>& intf, const std::string& elements) {
  if (const Ref<IXMLElements> xml = QueryAs<IXMLElements>(intf.get())) xml->SetXMLElements(elements);
}

TVariant ReadVariant(const XMLElement& content, const TVariant& current);

// Each element is read back as the array's element type, range-checked to that type's width.
TVariant ReadArrayElement(TVarType elementType, const XMLElement& element, const TVariant& current) {
  const std::string raw = InnerMarkup(element);
  switch (elementType) {
    case varSmallint:
      return TVariant::Ordinal(varSmallint, CheckedRange<std::int16_t>(TextToInt64(raw), raw));
    case varInteger:
      return TVariant::Ordinal(varInteger, CheckedRange<std::int32_t>(TextToInt64(raw), raw));
    case varByte:
      return TVariant::Ordinal(varByte, CheckedRange<std::uint8_t>(TextToInt64(raw), raw));
    case varBoolean:
      // Any non-zero 16-bit value reads as true; values beyond 16 bits raise.
      return TVariant::Boolean(CheckedRange<std::uint16_t>(TextToInt64(raw), raw) != 0);
    case varSingle:
    case varDouble:
      return TVariant::Float(elementType, TextToFloat(raw));
    case varCurrency:
      return TVariant::Currency(TextToCurrency(raw));
    case varDate:
      return TVariant::Float(varDate, TextToDateTime(raw));
    case varOleStr:
      // Wide strings were escaped when written, so they are unescaped here.
      return TVariant::Text(varOleStr, UnescapeXMLText(raw));
    case varVariant:
      // A nested variant is read with the slot's current value as its default.
      return ReadVariant(element, current);
    case varDispatch:
    case varUnknown:
      // Interfaces cannot be created from text: the data fills the interface the slot already
      // holds, and the slot itself is returned.
      SetInterfaceElements(current.AsInterface(), raw);
      return current;
    default:
      return current;
  }
}

TVariant ReadArray(const XMLElement& data, const TVariant& current) {
  const std::string typeText = ChildText(data, "VariantType");
  // The element type must fit in 16 bits; its flags are masked off.
  const auto elementType = static_cast<TVarType>(CheckedRange<std::uint16_t>(TextToInt64(typeText), typeText) & varTypeMask);
  const std::string dimText = ChildText(data, "DimCount");
  const std::int64_t dimCount = TextToInt64(dimText);
  // Dimension counts outside 1..64 are refused before any bound is read.
  if (dimCount < 1 || dimCount > TVariant::kMaxDimensions) throw EConvertError(Format(SInvalidVariantArray, {dimText}));
  std::vector<TVarArrayBound> bounds;
  for (std::int64_t i = 1; i <= dimCount; ++i) {
    const std::string name = "DimBound" + std::to_string(i);
    const std::string bound = ChildText(data, name.c_str());
    const std::size_t colon = bound.find(':');
    // Each bound is "Low:High"; "0:9", for example, gives ten elements, and both sides must fit in
    // 32 bits.
    if (colon == std::string::npos) throw EConvertError(Format(SInvalidVariantArray, {bound}));
    TVarArrayBound b;
    b.Low = CheckedRange<std::int32_t>(TextToInt64(bound.substr(0, colon)), bound);
    b.High = CheckedRange<std::int32_t>(TextToInt64(bound.substr(colon + 1)), bound);
    bounds.push_back(b);
  }
  // Every element of a written array is there, so a count beyond the elements present is a
  // damaged or hostile text; it is refused before anything is allocated.
  constexpr std::string_view kPrefix = "ArrayElement";
  const XMLElement* elements = ChildNamed(data, "VariantArrayElements");
  std::size_t present = 0;
  if (elements)
    for (const XMLElement* e = elements->FirstChildElement(); e; e = e->NextSiblingElement())
      present += std::string_view(e->Name()).starts_with(kPrefix) ? 1 : 0;
  const std::size_t count = TVariant::ElementCount(bounds);
  // Example: bounds 0:999999 with three ArrayElement children are refused, since 1000000 > 3,
  // before Array allocates a million slots.
  if (!TVariant::BoundsFit(bounds) || count > present) throw EConvertError(Format(SInvalidVariantArray, {dimText}));

  // The current array is reused when its element type and bounds match, so interface elements keep
  // their objects; otherwise a fresh array of empty elements is made.
  TVariant result = current.IsArray() && current.BaseType() == elementType && current.Bounds() == bounds
                        ? current
                        : TVariant::Array(elementType, bounds);
  if (!elements) return result;
  for (const XMLElement* e = elements->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const std::string_view name = e->Name();
    if (!name.starts_with(kPrefix)) continue;
    std::int64_t k = -1;
    try {
      // The index is the number after "ArrayElement". Names that are not numbers, negative indexes
      // and indexes past the count are skipped, and a repeated index overwrites the earlier one.
      k = TextToInt64(name.substr(kPrefix.size()));
    } catch (const EConvertError&) {
      continue;
    }
    if (k < 0 || static_cast<std::size_t>(k) >= count) continue;
    TVariant& slot = result.Elements()[static_cast<std::size_t>(k)];
    slot = ReadArrayElement(elementType, *e, slot);
  }
  return result;
}

TVariant ReadScalar(TVarType type, const std::string& raw, const TVariant& current) {
  // Scalars were escaped when written, so they are unescaped before parsing.
  const std::string text = UnescapeXMLText(raw);
  switch (type) {
    case varSmallint:
      return TVariant::Ordinal(type, CheckedRange<std::int16_t>(TextToInt64(text), text));
    case varInteger:
    case varError:
      return TVariant::Ordinal(type, CheckedRange<std::int32_t>(TextToInt64(text), text));
    case varByte:
      return TVariant::Ordinal(type, CheckedRange<std::uint8_t>(TextToInt64(text), text));
    case varBoolean:
      return TVariant::Boolean(TextToBoolean(text));
    case varSingle:
    case varDouble:
      return TVariant::Float(type, TextToFloat(text));
    case varCurrency:
      return TVariant::Currency(TextToCurrency(text));
    case varDate:
      return TVariant::Float(type, TextToDateTime(text));
    case varOleStr:
    case varStrArg:
    case varString:
      return TVariant::Text(type, text);
    default:
      // Other codes, such as varInt64 or the unsupported-type marker, keep the current value.
      return current;
  }
}

TVariant ReadVariant(const XMLElement& content, const TVariant& current) {
  const XMLElement* typeElement = ChildNamed(content, "VariantType");
  if (!typeElement) return current;
  const std::string typeText = InnerMarkup(*typeElement);
  // The code must fit in 16 bits; for example, 8204 = 0x2000 | 12 is an array of variants.
  const auto code = CheckedRange<std::uint16_t>(TextToInt64(UnescapeXMLText(typeText)), typeText);
  const XMLElement* data = ChildNamed(content, "VariantData");
  if ((code & varArray) != 0) {
    if (!data) throw EConvertError(Format(SInvalidVariantType, {typeText}));
    return ReadArray(*data, current);
  }
  // varByRef is dropped, so the value is read as the plain type.
  const auto type = static_cast<TVarType>(code & ~varByRef);
  // A missing VariantData reads as empty text.
  const std::string raw = data ? InnerMarkup(*data) : std::string();
  switch (type) {
    case varEmpty:
      return TVariant();
    case varNull:
      return TVariant::Null();
    case varDispatch:
    case varUnknown:
      SetInterfaceElements(current.AsInterface(), raw);
      return current;
    default:
      return ReadScalar(type, raw, current);
  }
}

void ReadObjectProperty(const TPublishedProperty& p, TObject& obj, const std::string& raw) {
  // The object is never replaced: the existing object or interface is filled in place, so a
  // property holding nil takes nothing.
  const TPropertyValue value = p.Get(obj);
  if (const Ref<IXMLElements> xml = XMLElementsOf(value)) {
    xml->SetXMLElements(raw);
  } else if (TStringList* list = StringListOf(value)) {
    list->SetCommaText(UnescapeXMLText(raw));
  }
}

// A variant's content parsed as the two elements it is written as.
TVariant ReadVariantContent(const std::string& raw, const TVariant& current) {
  // Entity processing is off, so text keeps its character references and ReadScalar unescapes them
  // once; whitespace is preserved inside values.
  XMLDocument doc(false, tinyxml2::PRESERVE_WHITESPACE);
  // The wrapper gives the VariantType and VariantData elements a single root, as the parser
  // requires.
  const std::string wrapped = "<Variant>" + raw + "</Variant>";
  if (doc.Parse(wrapped.data(), wrapped.size()) != tinyxml2::XML_SUCCESS) throw EConvertError(doc.ErrorStr());
  return ReadVariant(*doc.FirstChildElement(), current);
}

void ReadValue(const TPublishedProperty& p, TObject& obj, const std::string& raw) {
  switch (p.Kind) {
    case tkInteger:
    case tkSet: {
      const std::string text = UnescapeXMLText(raw);
      // XMLRGBTColor values are parsed from the colour text form, mirroring ValueText.
      p.Set(obj, TypeIs(p, "XMLRGBTColor") ? XMLTextToColor(text) : TextToInt64(text));
      break;
    }
    case tkInt64:
      p.Set(obj, TextToInt64(UnescapeXMLText(raw)));
      break;
    case tkChar:
    case tkWChar: {
      const std::string ansi = Utf8ToAnsi(UnescapeXMLText(raw));
      // Empty text leaves the property unchanged.
      if (ansi.empty()) break;
      std::int64_t code = static_cast<unsigned char>(ansi[0]);
      if (p.Kind == tkWChar) {
        std::size_t pos = 0;
        // A wide char takes the code point of the first ANSI character, decoded from its UTF-8
        // form.
        code = DecodeUtf8(AnsiToUtf8(ansi.substr(0, 1)), pos);
      }
      p.Set(obj, code);
      break;
    }
    case tkEnumeration: {
      const std::string name = UnescapeXMLText(raw);
      const auto found = std::find_if(p.EnumNames.begin(), p.EnumNames.end(),
                                      [&](const std::string& n) { return SameText(n, name); });
      // Names match case-insensitively; an unknown name raises, including the bare number written
      // for an ordinal without a name.
      if (found == p.EnumNames.end()) throw EConvertError(Format(SInvalidPropertyValue, {name}));
      p.Set(obj, static_cast<std::int64_t>(found - p.EnumNames.begin()));
      break;
    }
    case tkFloat: {
      const std::string text = UnescapeXMLText(raw);
      if (TypeIs(p, "TDateTime"))
        p.Set(obj, TextToDateTime(text));
      else if (TypeIs(p, "TTime"))
        p.Set(obj, TextToTime(text));
      else if (TypeIs(p, "TDate"))
        p.Set(obj, TextToDate(text));
      else
        p.Set(obj, TextToFloat(text));
      break;
    }
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      if (TypeIs(p, "XMLString"))
        p.Set(obj, XMLStringValue(raw));
      else if (TypeIs(p, "XMLMIMEString"))
        p.Set(obj, AnsiToUtf8(DecodeBase64(raw)));
      else
        p.Set(obj, UnescapeXMLText(raw));
      break;
    case tkVariant: {
      // The current value is passed down, so arrays and interfaces can be filled in place.
      const TPropertyValue current = p.Get(obj);
      p.Set(obj, ReadVariantContent(raw, std::get<TVariant>(current)));
      break;
    }
    default:
      break;
  }
}

void ReadElement(const TPublishedProperties& props, TObject& obj, const std::string& name, const std::string& raw) {
  const auto p = std::find_if(props.begin(), props.end(), [&](const TPublishedProperty& q) {
    return q.Kind != tkMethod && SameText(q.Name, name);
  });
  // Unknown names, method properties and empty content leave the object unchanged; when a name
  // repeats, each copy is read and the last one wins.
  if (p == props.end()) return;
  if (raw.empty()) return;
  // Object properties need only a getter, since they are filled in place; any error is reraised
  // with the property's name.
  if (p->Kind == tkClass || p->Kind == tkInterface) {
    if (!p->Get) return;
    try {
      ReadObjectProperty(*p, obj, raw);
    } catch (const std::exception& e) {
      throw EXMLException(Format(SXMLErrorWithProperty, {e.what(), p->Name}));
    }
    return;
  }
  // Plain values need both a setter and a getter; otherwise the element is skipped.
  if (!p->Writable() || !p->Get) return;
  ReadValue(*p, obj, raw);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------

std::string TXMLProperties::GetXMLTagName() const {
  const std::string& name = ClassName();
  // The class name without its first character, so "TXMLProperties" gives "XMLProperties".
  return name.empty() ? name : name.substr(1);
}

std::string TXMLProperties::GetXMLElements() {
  std::string out;
  // Each property is one element followed by CRLF.
  for (const TPublishedProperty& p : SortedProperties(*this)) out += Element(p.Name, ValueText(p, *this)) + "\r\n";
  return out;
}

std::string TXMLProperties::GetXMLDocument() {
  return Element(GetXMLTagName(), GetXMLElements());
}

std::string TXMLProperties::GetDTDSequence() {
  std::string out;
  for (const TPublishedProperty& p : SortedProperties(*this)) {
    if (!out.empty()) out += ", ";
    out += p.Name;
  }
  return out;
}

// Class properties that speak IXMLElements get their nested sequence as content model, and their
// own declarations follow right after their line. Other class and interface properties get an
// empty model "()".
std::string TXMLProperties::GetDTDElements() {
  std::string out;
  for (const TPublishedProperty& p : SortedProperties(*this)) {
    std::string content;
    Ref<IXMLElements> nested;
    switch (p.Kind) {
      case tkInteger:
      case tkChar:
      case tkWChar:
      case tkEnumeration:
      case tkFloat:
      case tkString:
      case tkLString:
      case tkWString:
      case tkUString:
      case tkVariant:
      case tkInt64:
        content = "#PCDATA";
        break;
      case tkClass:
        if (p.Get) nested = XMLElementsOf(p.Get(*this));
        if (nested) content = nested->GetDTDSequence();
        break;
      default:
        break;
    }
    out += "<!ELEMENT " + p.Name + "(" + content + ")>\r\n";
    if (nested) out += nested->GetDTDElements();
  }
  return out;
}

void TXMLProperties::SetXMLElements(const std::string& text) {
  // Each nested object read adds one level; past 256 levels on this thread, reading stops with
  // EXMLException.
  const TNestingScope nesting(GetXMLTagName());
  const TPublishedProperties props = GetPublishedProperties();
  std::size_t pos = 0;
  TElementSpan element;
  while (NextElement(text, pos, element)) {
    try {
      ReadElement(props, *this, element.Name, element.Content);
    } catch (const EXMLException&) {
      throw;
    } catch (const std::exception& ex) {
      throw EXMLException(Format(SXMLErrorProcessing, {ex.what(), element.Name}));
    }
  }
}

void TXMLProperties::SetXMLDocument(const std::string& text) {
  const std::string tag = GetXMLTagName();
  std::size_t pos = 0;
  TElementSpan element;
  // Text before the root and elements of other names are passed over. Only the first element named
  // like the tag, compared case-insensitively, is read, and without one the object stays
  // unchanged.
  while (NextElement(text, pos, element))
    if (SameText(element.Name, tag)) {
      SetXMLElements(element.Content);
      return;
    }
}

void TXMLProperties::SaveToXMLStream(TStream* stream) {
  if (!stream) throw EXMLIOException(SXMLCouldNotSave);
  // The document is converted to ANSI bytes; WriteBuffer takes a 32-bit count, so larger documents
  // raise EWriteError.
  const std::string bytes = Utf8ToAnsi(GetXMLDocument());
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw EWriteError(SWriteError);
  stream->WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

void TXMLProperties::LoadFromXMLStream(TStream* stream) {
  if (!stream) throw EXMLIOException(SXMLCouldNotLoad);
  // Reads from the current position to the end, and the size is checked against kMaxFileSize
  // before anything is allocated.
  const std::int64_t remaining = stream->GetSize() - stream->GetPosition();
  if (remaining > kMaxFileSize) throw EXMLIOException(Format(SXMLTextTooLarge, {std::to_string(remaining)}));
  std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(remaining, 0)), '\0');
  stream->ReadBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  // The text is cut at the first zero byte, so zero padding or a NUL in the data ends it.
  bytes.resize(std::strlen(bytes.c_str()));
  SetXMLDocument(AnsiToUtf8(bytes));
}

void TXMLProperties::SaveToXMLFile(const std::string& fileName) {
  // When saving raises, Commit is never reached; a failing Commit raises EFCreateError with
  // errno's text, or EIO's when errno is 0.
  TSafeFileStream file(fileName, false);
  try {
    SaveToXMLStream(&file);
  } catch (const EStreamError&) {
    // A write that fell short raises a stream error without the system's reason; the stream has it.
    if (file.Error()) throw EWriteError(Format(SFWriteErrorEx, {fileName, file.ErrorText()}));
    throw;
  }
  if (!file.Commit()) throw EFCreateError(Format(SFCreateErrorEx, {fileName, std::strerror(errno ? errno : EIO)}));
}

void TXMLProperties::LoadFromXMLFile(const std::string& fileName) {
  std::error_code error;
  // A missing file, or one whose existence cannot be checked, leaves the object unchanged without
  // an error.
  if (!std::filesystem::exists(fileName, error)) return;
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  // The size is checked here too, so an oversized file is refused with its full size before any
  // reading.
  if (file.GetSize() > kMaxFileSize) throw EXMLIOException(Format(SXMLTextTooLarge, {std::to_string(file.GetSize())}));
  LoadFromXMLStream(&file);
}

}  // namespace ost
