#include "platform/CalendarIcsText.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <utility>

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

// The value of a content line; "" without one.
std::string ValueOf(const std::string& line) {
  const std::size_t valueStart = ValueStart(line);
  return valueStart == std::string::npos ? "" : line.substr(valueStart);
}

// The kind a BEGIN or END line names, in capitals.
std::string KindOf(const std::string& line) { return Upper(ValueOf(line)); }

// Whether a start (DTSTART) belongs in a component of Kind.
bool TakesStart(const std::string& kind) {
  static const char* const kWithStart[] = {"VEVENT", "VTODO", "VJOURNAL", "VFREEBUSY",
                                           "STANDARD", "DAYLIGHT", "VAVAILABILITY", "AVAILABLE"};
  return std::any_of(std::begin(kWithStart), std::end(kWithStart), [&](const char* k) { return kind == k; });
}

// Whether a component of Kind stands only directly in a calendar.
bool IsCalendarPart(const std::string& kind) {
  static const char* const kParts[] = {"VEVENT", "VTODO", "VJOURNAL", "VFREEBUSY", "VTIMEZONE", "VAVAILABILITY"};
  return std::any_of(std::begin(kParts), std::end(kParts), [&](const char* k) { return kind == k; });
}

// The standard kind the library reads Kind (in capitals) as: it takes a kind that starts with a
// standard kind's name for that kind (VEVENTT for VEVENT). "" for a kind it does not know and for
// extensions (X-).
std::string LibraryKind(const std::string& kind) {
  const icalcomponent_kind read = icalcomponent_string_to_kind(kind.c_str());
  const char* name = read == ICAL_NO_COMPONENT ? nullptr : icalcomponent_kind_to_string(read);
  if (!name || name[0] == 'X' || kind.rfind(name, 0) != 0) return {};
  return name;
}

// Line, a date list, as lines of at most kValuesPerLine values each.
void AppendSplit(std::string& out, const std::string& line) {
  const std::size_t valueStart = ValueStart(line);
  if (valueStart == std::string::npos) {
    out += line + "\r\n";
    return;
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

}  // namespace

TPreparedIcsText PreparedIcsText(const std::string& text) {
  const std::vector<std::string> lines = ContentLines(text);
  const auto isLong = [](const std::string& line) {
    const std::string name = NameOf(line);
    return (name == "RDATE" || name == "EXDATE") &&
           static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) >= kValuesPerLine;
  };
  // Where each kind of component begins and ends, to look ahead from an END that closes nothing.
  using TLinesOfKind = std::map<std::string, std::vector<std::size_t>>;
  TLinesOfKind begins, ends;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string name = NameOf(lines[i]);
    if (name == "BEGIN") begins[KindOf(lines[i])].push_back(i);
    if (name == "END") ends[KindOf(lines[i])].push_back(i);
  }
  const auto nextOf = [](const TLinesOfKind& at, const std::string& kind, std::size_t i) {
    const auto found = at.find(kind);
    if (found == at.end()) return std::string::npos;
    const auto next = std::upper_bound(found->second.begin(), found->second.end(), i);
    return next == found->second.end() ? std::string::npos : *next;
  };
  TPreparedIcsText result;
  // What is said, by the line it is about: what a cut leaves out is not said.
  std::vector<std::pair<std::size_t, std::pair<std::string, std::string>>> misspelt;
  std::vector<std::pair<std::size_t, std::string>> stray;
  std::vector<std::pair<std::size_t, TPreparedIcsText::TUnended>> unended;
  // Lines read otherwise than written ("" drops them), and END lines put before a line.
  std::map<std::size_t, std::string> replaced, before;
  struct TOpen {
    std::string Kind;
    std::size_t Line = 0;
    std::string Summary, Uid;
  };
  std::vector<TOpen> open;
  const auto innermost = [&open](const std::string& kind) {
    for (std::size_t j = open.size(); j-- > 0;)
      if (open[j].Kind == kind) return j;
    return std::string::npos;
  };
  // How messages name the open component at Depth: by the component that stands directly in the
  // calendar around it; "" for the calendar itself.
  const auto eventName = [&open](std::size_t depth) {
    std::size_t k = depth;
    while (k > 0 && open[k - 1].Kind != "VCALENDAR") --k;
    if (open[k].Kind == "VCALENDAR") return std::string();
    return open[k].Summary.empty() ? open[k].Uid : open[k].Summary;
  };
  // Ends the open components from Depth on before line I: their END lines are missing.
  const auto endBefore = [&](std::size_t depth, std::size_t i) {
    for (std::size_t j = open.size(); j-- > depth;) {
      before[i] += "END:" + open[j].Kind + "\r\n";
      unended.push_back({i, {eventName(j), open[j].Kind, lines[i]}});
    }
    open.resize(depth);
  };
  bool strayStart = false;  // a start outside any component that takes one since the last BEGIN or END
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string name = NameOf(lines[i]);
    if ((name == "SUMMARY" || name == "UID") && !open.empty()) {
      (name == "SUMMARY" ? open.back().Summary : open.back().Uid) = ValueOf(lines[i]);
      continue;
    }
    if (name == "DTSTART" && (open.empty() || !TakesStart(open.back().Kind))) strayStart = true;
    if (name != "BEGIN" && name != "END") continue;
    const bool startOutside = std::exchange(strayStart, false);
    std::string kind = KindOf(lines[i]);
    if (name == "BEGIN") {
      if (const std::string read = LibraryKind(kind); !read.empty() && read != kind) {
        replaced[i] = "BEGIN:" + read;
        misspelt.push_back({i, {lines[i], replaced[i]}});
        kind = read;
      }
      // A calendar stands in nothing and ends what is open, a component of the calendar's own ends what
      // is open inside the calendar, and a component ends one of its own kind that is open.
      std::size_t depth = open.size();
      const std::size_t calendar = innermost("VCALENDAR");
      if (kind == "VCALENDAR")
        depth = 0;
      else if (IsCalendarPart(kind) && calendar != std::string::npos)
        depth = calendar + 1;
      else if (const std::size_t same = innermost(kind); same != std::string::npos)
        depth = same;
      endBefore(depth, i);
      open.push_back({kind, i, {}, {}});
    } else if (const std::size_t found = innermost(kind); found != std::string::npos) {
      endBefore(found + 1, i);
      open.pop_back();
    } else if (!open.empty()) {
      // The innermost component is ended later when its own END comes before another of its kind
      // begins and before the component around it (if any) ends.
      const std::string inner = open.back().Kind;
      const std::size_t end = nextOf(ends, inner, i);
      const std::size_t outerEnd = open.size() >= 2 ? nextOf(ends, open[open.size() - 2].Kind, i) : std::string::npos;
      if (end != std::string::npos && end < nextOf(begins, inner, i) && end < outerEnd) {
        replaced[i] = "";
        if (!startOutside) stray.push_back({i, lines[i]});
        continue;
      }
      if (LibraryKind(kind) == kind && LibraryKind(inner).empty() && inner.rfind("X-", 0) != 0) {
        // An END of a known kind for a BEGIN of none: the BEGIN line is the damaged one.
        const std::size_t begin = open.back().Line;
        replaced[begin] = "BEGIN:" + kind;
        misspelt.push_back({begin, {lines[begin], replaced[begin]}});
      } else {
        replaced[i] = "END:" + inner;
        misspelt.push_back({i, {lines[i], replaced[i]}});
      }
      open.pop_back();
    } else {
      replaced[i] = "";
      if (!startOutside) stray.push_back({i, lines[i]});
    }
  }
  // Components open at the end of the text: an event was cut in the middle and is left out with what
  // stands in it; the others are ended.
  std::size_t cut = lines.size();
  std::string after;
  if (!open.empty()) {
    result.CutInside = open.front().Kind;
    const auto event = std::find_if(open.begin(), open.end(), [](const TOpen& o) { return o.Kind == "VEVENT"; });
    if (event != open.end()) {
      result.CutEvent = eventName(static_cast<std::size_t>(event - open.begin()));
      cut = event->Line;
      open.erase(event, open.end());
    }
    for (std::size_t j = open.size(); j-- > 0;) after += "END:" + open[j].Kind + "\r\n";
  }
  for (auto& [line, entry] : misspelt)
    if (line < cut) result.Misspelt.push_back(std::move(entry));
  for (auto& [line, entry] : stray)
    if (line < cut) result.Stray.push_back(std::move(entry));
  for (auto& [line, entry] : unended)
    if (line <= cut) result.Unended.push_back(std::move(entry));
  if (std::none_of(lines.begin(), lines.end(), isLong) && replaced.empty() && before.empty() && after.empty() &&
      cut == lines.size())
    return result;
  std::string& out = result.Text;
  out.reserve(text.size() + text.size() / 8 + after.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (const auto found = before.find(i); found != before.end()) out += found->second;
    if (i == cut) break;
    if (const auto found = replaced.find(i); found != replaced.end()) {
      if (!found->second.empty()) out += found->second + "\r\n";
    } else if (isLong(lines[i])) {
      AppendSplit(out, lines[i]);
    } else {
      out += lines[i] + "\r\n";
    }
  }
  out += after;
  return result;
}

std::vector<std::string> DamagedEvents(const std::string& text) {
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
    const std::string value = ValueOf(line);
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
    if (name == "DTSTART" && (open.empty() || !TakesStart(open.back()))) strayStart = true;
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
