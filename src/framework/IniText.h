// Settings text in ini form, read from memory: "[Section]" lines open a section, "Key=Value" lines
// set a key in it. Names are compared without regard to ASCII case; keys and values lose their
// surrounding blanks; lines starting with ';' or '#', lines without '=' and keys before the first
// section are ignored; the first of repeated keys counts. Line ends may be CR LF, LF or CR, and a
// leading UTF-8 byte-order mark is skipped. Nothing is written back.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace ost {

class TIniText {
 public:
  TIniText() = default;
  // FileName is the name the text came from (kept for the caller, not opened).
  explicit TIniText(std::string_view text, std::string fileName = {});

  // The value of Key in Section; Default when there is none.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  const std::string& FileName() const { return fileName_; }

 private:
  // Values by lower-case section, a zero byte and lower-case key.
  std::map<std::string, std::string, std::less<>> values_;
  std::string fileName_;
};

}  // namespace ost
