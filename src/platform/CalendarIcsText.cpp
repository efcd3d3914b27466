#include "platform/CalendarIcsText.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>

namespace ost {

namespace {

// Values of one RDATE or EXDATE line.
constexpr std::size_t kValuesPerLine = 200;

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The content lines of a text, unfolded (a line starting with a blank continues the one before).
std::vector<std::string> ContentLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty())
      lines.back() += line.substr(1);
    else
      lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

// The property name of a content line, in capitals: up to the first ';' or ':'.
std::string NameOf(const std::string& line) { return Upper(line.substr(0, line.find_first_of(";:"))); }

// Where the value of a content line starts: after the first ':' outside a quoted parameter value.
std::size_t ValueStart(const std::string& line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) return i + 1;
  }
  return std::string::npos;
}

}  // namespace

TPreparedIcsText PreparedIcsText(const std::string& text) {
  const std::vector<std::string> lines = ContentLines(text);
  const auto isLong = [](const std::string& line) {
    const std::string name = NameOf(line);
    return (name == "RDATE" || name == "EXDATE") &&
           static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) >= kValuesPerLine;
  };
  const auto kindOf = [](const std::string& line) {
    const std::size_t valueStart = ValueStart(line);
    return Upper(valueStart == std::string::npos ? "" : line.substr(valueStart));
  };
  // Where each kind of component begins and ends, to look ahead from an END that closes nothing.
  using TLinesOfKind = std::map<std::string, std::vector<std::size_t>>;
  TLinesOfKind begins, ends;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string name = NameOf(lines[i]);
    if (name == "BEGIN") begins[kindOf(lines[i])].push_back(i);
    if (name == "END") ends[kindOf(lines[i])].push_back(i);
  }
  const auto nextOf = [](const TLinesOfKind& at, const std::string& kind, std::size_t i) {
    const auto found = at.find(kind);
    if (found == at.end()) return std::string::npos;
    const auto next = std::upper_bound(found->second.begin(), found->second.end(), i);
    return next == found->second.end() ? std::string::npos : *next;
  };
  TPreparedIcsText result;
  // END lines that close nothing begun: dropped (false) or ending the innermost component (true).
  std::map<std::size_t, bool> stray;
  std::vector<std::string> open;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string name = NameOf(lines[i]);
    if (name != "BEGIN" && name != "END") continue;
    const std::string kind = kindOf(lines[i]);
    if (name == "BEGIN") {
      open.push_back(kind);
    } else if (const auto found = std::find(open.rbegin(), open.rend(), kind); found != open.rend()) {
      open.erase(std::next(found).base(), open.end());
    } else if (!open.empty()) {
      // The innermost component is ended later when its own END comes before another of its kind
      // begins and before the component around it (if any) ends.
      const std::string& inner = open.back();
      const std::size_t end = nextOf(ends, inner, i);
      const std::size_t outerEnd = open.size() >= 2 ? nextOf(ends, open[open.size() - 2], i) : std::string::npos;
      const bool endedLater = end != std::string::npos && end < nextOf(begins, inner, i) && end < outerEnd;
      stray[i] = !endedLater;
      if (!endedLater) {
        result.Misspelt.emplace_back(lines[i], "END:" + inner);
        open.pop_back();
      }
    } else {
      stray[i] = false;
    }
  }
  if (std::none_of(lines.begin(), lines.end(), isLong) && stray.empty()) return result;
  std::string& out = result.Text;
  out.reserve(text.size() + text.size() / 8);
  std::size_t misspelt = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (const auto found = stray.find(i); found != stray.end()) {
      if (found->second) out += result.Misspelt[misspelt++].second + "\r\n";
      continue;
    }
    const std::size_t valueStart = ValueStart(line);
    if (!isLong(line) || valueStart == std::string::npos) {
      out += line + "\r\n";
      continue;
    }
    const std::string head = line.substr(0, valueStart);
    std::size_t at = valueStart;
    while (at < line.size()) {
      std::size_t end = at;
      for (std::size_t n = 0; n < kValuesPerLine && end != std::string::npos; ++n) {
        end = line.find(',', end == at ? at : end + 1);
      }
      if (end == std::string::npos) end = line.size();
      out += head + line.substr(at, end - at) + "\r\n";
      at = end + 1;
    }
  }
  return result;
}

std::vector<std::string> DamagedEvents(const std::string& text) {
  static const char* const kWithStart[] = {"VEVENT", "VTODO",    "VJOURNAL",      "VFREEBUSY",
                                           "STANDARD", "DAYLIGHT", "VAVAILABILITY", "AVAILABLE"};
  std::vector<std::string> damaged;
  std::vector<std::string> open;  // the components the lines so far have begun and not ended
  bool strayStart = false;
  std::string summary, uid;
  const auto close = [&] {
    if (strayStart) damaged.push_back(!summary.empty() ? summary : uid);
    strayStart = false;
    summary.clear();
    uid.clear();
  };
  for (const std::string& line : ContentLines(text)) {
    const std::string name = NameOf(line);
    const std::size_t valueStart = ValueStart(line);
    const std::string value = valueStart == std::string::npos ? "" : line.substr(valueStart);
    if (name == "BEGIN" || name == "END") {
      close();
      const std::string kind = Upper(value);
      if (name == "BEGIN") {
        open.push_back(kind);
      } else if (const auto found = std::find(open.rbegin(), open.rend(), kind); found != open.rend()) {
        open.erase(std::next(found).base(), open.end());
      }
      continue;
    }
    if (name == "SUMMARY") summary = value;
    if (name == "UID") uid = value;
    if (name == "DTSTART" &&
        (open.empty() || std::none_of(std::begin(kWithStart), std::end(kWithStart),
                                      [&](const char* kind) { return open.back() == kind; })))
      strayStart = true;
  }
  close();
  return damaged;
}

TRepairedRule RepairRule(const std::string& text) {
  TRepairedRule result;
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) parts.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  const auto parse = [](const std::string& rule) {
    icalrecurrencetype r = icalrecurrencetype_from_string(rule.c_str());
    icalerror_clear_errno();
    return r;
  };
  std::string accepted;
  for (const std::string& part : parts)
    if (Upper(part.substr(0, part.find('='))) == "FREQ") accepted = part;
  if (accepted.empty() || parse(accepted).freq == ICAL_NO_RECURRENCE) return result;
  for (const std::string& part : parts) {
    if (Upper(part.substr(0, part.find('='))) == "FREQ") continue;
    const std::string candidate = accepted + ";" + part;
    if (parse(candidate).freq != ICAL_NO_RECURRENCE)
      accepted = candidate;
    else
      result.Dropped.push_back(part);
  }
  result.Rule = parse(accepted);
  result.Read = true;
  return result;
}

std::string RefusedRuleText(const char* error) {
  if (!error || !std::strstr(error, "RRULE")) return {};
  static const char kMark[] = "Removing entire property: ";
  const char* found = std::strstr(error, kMark);
  if (!found) return {};
  std::string rule;
  for (const char* p = found + sizeof kMark - 1; *p; ++p)
    if (!(*p == '\\' && p[1] == ';')) rule += *p;
  return rule;
}

}  // namespace ost
