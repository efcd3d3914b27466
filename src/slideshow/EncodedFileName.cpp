/*
 * Converts a picture reference between a plain name, size and extension and its encoded
 * "?"-separated form. FlipBit7 both encodes and decodes each field. TakeEncodedField takes one
 * field off the front of the text that is left. DecodeEncodedFileName and GetEncodedFileExt call
 * it three times, in the order name, size, extension.
 */
#include "slideshow/EncodedFileName.h"

#include <charconv>

#include "persistence/FileAccessTools.h"
#include "platform/Persistent.h"
#include "platform/StringUtils.h"
#include "platform/SysUtils.h"

namespace ost {

std::string FlipBit7(const std::string& text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = DecodeUtf8(text, pos);
    // Code points below 256 flip bit 7, so 97 becomes 225 and 225 becomes 97; the result stays
    // below 256, so the same call undoes it. A flipped character can take two UTF-8 bytes where
    // the input took one, hence the doubled reserve.
    AppendUtf8(out, cp < 256 ? cp ^ 0x80 : cp);
  }
  return out;
}

void TakeEncodedField(std::string& text, std::string& field) {
  const std::size_t mark = text.find('?');
  if (mark == std::string::npos) {
    field = FlipBit7(text);
    text.clear();
  } else {
    field = FlipBit7(text.substr(0, mark));
    text.erase(0, mark + 1);
  }
}

bool DecodeEncodedFileName(const std::string& text, std::string& name, std::int64_t& size, std::string& ext) {
  name.clear();
  size = 0;
  ext.clear();
  if (text.empty() || text.front() != '?') return false;
  std::string rest = text.substr(1);
  std::string sizeText;
  TakeEncodedField(rest, name);
  TakeEncodedField(rest, sizeText);
  TakeEncodedField(rest, ext);
  const char* first = sizeText.data();
  const char* last = first + sizeText.size();
  const auto [end, error] = std::from_chars(first, last, size);
  // An empty size field fails on first == last, and a size such as "12a" fails because from_chars
  // stops before last.
  if (first == last || error != std::errc() || end != last) {
    size = 0;
    throw EConvertError(Format("'%s' ist kein gültiger Integerwert", {sizeText}));
  }
  return true;
}

std::string EncodeFileName(const std::string& name, std::int64_t size, const std::string& ext) {
  return "?" + FlipBit7(name) + "?" + FlipBit7(std::to_string(size)) + "?" + FlipBit7(ext);
}

std::string GetEncodedFileExt(const std::string& fileName) {
  if (fileName.empty() || fileName.front() != '?') return ExtractNameExt(fileName);
  // The size field is passed over unconverted: a damaged size still leaves the extension readable.
  std::string rest = fileName.substr(1), field;
  for (int i = 0; i < 3; ++i) TakeEncodedField(rest, field);
  return field;
}

}  // namespace ost
