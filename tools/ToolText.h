// Text the command-line tools print: names and captions read from documents reach the terminal
// only with their control characters escaped, so a stored name cannot move the cursor, set the
// terminal's title or forge lines of a listing or a message. Messages go through the localizer, so
// the texts of the layers below in them (an exception's German text) come in the language the user
// chose for the program (each tool applies it first: UseProgramLanguage).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/Localizer.h"

namespace ost::tools {

// Text with every control character (C0, DEL and the C1 range in UTF-8) written as "\xNN";
// everything else unchanged.
inline std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto escape = [](std::string& out, unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      escape(out, c);
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      escape(out, c);
      escape(out, static_cast<unsigned char>(text[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// "TOOL: MESSAGE" as one line on standard error, in the user's language; exit status 1.
// "What: why", or What alone when the reason is not known.
inline std::string WithReason(const std::string& what, const std::string& why) {
  return why.empty() ? what : what + ": " + why;
}

inline int FailLine(const char* tool, std::string_view message) {
  std::fprintf(stderr, "%s: %s\n", tool, Printable(TrMessage(std::string(message))).c_str());
  return 1;
}

// A quoted text of a listing: a backslash as "\\", a double quote as "\"", and control characters
// (line breaks too) as "\xNN", so that the text keeps to its quotes and its line and reads back
// unambiguously. Without the quotes.
inline std::string QuotedText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return Printable(escaped);
}

// The tool's help (for --help) on standard output; exit status 0, or 1 when it cannot be written.
inline int PrintHelp(const char* tool, std::string_view help) {
  if (std::fwrite(help.data(), 1, help.size(), stdout) == help.size() && std::fflush(stdout) == 0) return 0;
  return FailLine(tool, "cannot write the help");
}

// One line of a listing on standard output, escaped.
inline void PrintLine(std::string_view line) { std::printf("%s\n", Printable(line).c_str()); }

}  // namespace ost::tools
