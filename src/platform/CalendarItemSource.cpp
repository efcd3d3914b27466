#include "platform/CalendarItemSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <libical/ical.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "platform/CalendarIcsEvent.h"
#include "platform/CalendarIcsText.h"
#include "platform/CalendarOverrides.h"
#include "platform/CalendarReadState.h"
#include "platform/CalendarRepetition.h"
#include "platform/Streams.h"

namespace ost {

namespace {

struct TComponentFree {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
// The library hands out scratch strings (a recurrence iterator takes one each) from a ring of its
// calling thread that keeps the last few thousand and is never given back when the thread ends: a
// refresh every half hour would fill it for weeks, and every render thread would leave its own. A
// read gives the ring back when it is done; none of the library's scratch strings outlives it.
struct TScratchRingRelease {
  TScratchRingRelease() = default;
  TScratchRingRelease(const TScratchRingRelease&) = delete;
  TScratchRingRelease& operator=(const TScratchRingRelease&) = delete;
  ~TScratchRingRelease() { icalmemory_free_ring(); }
};

// The events of one UID: the series (the one of highest SEQUENCE, the later on a tie, replaces the
// others) and the components that replace occurrences of it.
struct TSeries {
  icalcomponent* Master = nullptr;
  int MasterCount = 0;
  std::vector<icalcomponent*> Overrides;
};

// Whether Event replaces an occurrence of its series: it has a RECURRENCE-ID, read or not.
bool IsOverride(icalcomponent* event) {
  return icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) || UnreadRecurrenceId(event);
}

// How messages quote the RECURRENCE-ID of an override that names no occurrence it can be placed on.
std::string UnplacedIdText(icalcomponent* event) {
  if (const std::optional<std::string> unread = UnreadRecurrenceId(event)) return *unread;
  icalproperty* id = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
  const char* value = id ? icalproperty_get_value_as_string(id) : nullptr;
  return value ? value : "";
}

void ReadCalendar(icalcomponent* calendar, TReadState& state, TCalendarItemReadResult& result) {
  std::map<std::string, TSeries> series;
  for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
       event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    const char* uid = icalcomponent_get_uid(event);
    if (!uid) continue;
    TSeries& s = series[uid];
    if (IsOverride(event)) {
      s.Overrides.push_back(event);
    } else {
      ++s.MasterCount;
      if (!s.Master || SequenceOf(event) >= SequenceOf(s.Master)) s.Master = event;
    }
  }
  // What replaces occurrences, by series; the components read as items of their own.
  std::map<std::string, TOverrides> overrides;
  std::set<icalcomponent*> readAlone;
  for (auto& [uid, s] : series) {
    // A replaced series takes its moved occurrences with it: those older than the new series go.
    if (s.MasterCount > 1) {
      const int masterSequence = SequenceOf(s.Master);
      std::erase_if(s.Overrides, [masterSequence](icalcomponent* c) { return SequenceOf(c) < masterSequence; });
    }
    TEventTimes times;
    const bool hasMaster = s.Master && !IsCancelled(s.Master) && TimesOf(s.Master, times);
    // Without its series an override is an item of its own, keyed as written.
    const TOverrides found = OverridesFor(s.Overrides, hasMaster ? times.Start : icaltime_null_time());
    for (const auto& [key, c] : found.Single) readAlone.insert(c);
    if (!hasMaster)
      for (const TFutureChange& change : found.Future) readAlone.insert(change.Component);
    // An override that names no occurrence it can be placed on leaves its series as it is.
    for (icalcomponent* c : s.Overrides) {
      if (NamedOccurrence(c)) continue;
      if (!hasMaster)
        readAlone.insert(c);
      else
        state.Lose(EventName(c), "die Eigenschaft RECURRENCE-ID:" + Excerpt(UnplacedIdText(c)) +
                                     " ist nicht lesbar: die Änderung ist keinem Termin der Serie zuzuordnen und "
                                     "wurde ausgelassen");
    }
    overrides[uid] = found;
  }
  static const TOverrides kNone;
  for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
       event && !state.Stopped; event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    if (!state.Step()) break;
    TEventTimes times;
    const bool replacing = IsOverride(event);
    const char* uid = icalcomponent_get_uid(event);
    if (replacing && uid && !readAlone.count(event)) continue;  // replaced, or part of its series' reading
    if (!replacing && uid && series[uid].Master != event) continue;  // a series replaced by a newer one
    if (IsCancelled(event)) continue;  // a cancelled event or occurrence shows nothing
    if (!TimesOf(event, times)) {
      state.Lose(EventName(event), "kein lesbarer Beginn (DTSTART)");
      continue;
    }
    LoseUnreadProperties(event, state);
    if (replacing) {
      // A moved occurrence is a single item on its new day; it takes the place of the one it names.
      TCalendarItem item = SingleItem(times.Subject, times.Start, times.Length);
      if (item.Start.IsNull())
        state.Lose(EventName(event), "kein lesbarer Beginn (DTSTART)");
      else if (!state.Full(result))
        result.Items.push_back(std::move(item));
      continue;
    }
    const auto found = uid ? overrides.find(uid) : overrides.end();
    const TOverrides& moved = found == overrides.end() ? kNone : found->second;
    const std::vector<icalrecurrencetype> rules = RulesOf(event, state);
    std::vector<TCalendarItem> items;
    bool expand = false;
    if (!ReadEvent(event, times, rules, moved, state, items, expand)) {
      if (!state.Stopped) state.Lose(EventName(event), "nicht lesbar");
      continue;
    }
    if (expand) {
      Expand(event, times, rules, moved, state, result);
      continue;
    }
    for (TCalendarItem& item : items) {
      if (state.Full(result)) break;
      result.Items.push_back(std::move(item));
    }
  }
  if (state.Stopped && result.Message.empty()) result.Message = state.Message;
}

}  // namespace

TIcsCalendarItemSource TIcsCalendarItemSource::FromFile(const std::string& fileName) {
  // Only a regular file is read: a FIFO or a device would keep the reader waiting for ever.
  int error = 0;
  const int fd = OpenRegularFile(fileName, O_RDONLY, error);
  if (fd < 0) throw EIcsError(fileName + ": die Datei kann nicht geöffnet werden (" + OpenErrorText(error) + ")");
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      throw EIcsError(fileName + ": die Datei kann nicht gelesen werden");
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMaxTextSize) {
      ::close(fd);
      throw EIcsError(fileName + ": die Datei ist für einen Kalender zu groß");
    }
  }
  ::close(fd);
  return TIcsCalendarItemSource(std::move(text), fileName);
}

TCalendarItemReadResult TIcsCalendarItemSource::ReadItems(const TCalendarItemReadOptions& options) {
  if (text_.size() > kMaxTextSize) throw EIcsError(name_ + ": der Text ist für einen Kalender zu groß");
  if (text_.find('\0') != std::string::npos) throw EIcsError(name_ + ": kein iCalendar-Text");
  const TScratchRingRelease scratch;
  // Long date lists in lines the library takes whole, BEGIN and END lines mended to match.
  const TPreparedIcsText prepared = PreparedIcsText(text_);
  const std::string& text = prepared.Text.empty() ? text_ : prepared.Text;
  std::unique_ptr<icalcomponent, TComponentFree> root(icalparser_parse_string(text.c_str()));
  if (!root) throw EIcsError(name_ + ": kein iCalendar-Text");
  TReadState state(options, name_);
  TCalendarItemReadResult result;
  // A text cut short: the cut first, as the line names only the first few of what it lost.
  if (!prepared.CutInside.empty()) state.Note("die Datei endet ohne END:" + Excerpt(prepared.CutInside));
  if (prepared.CutEvent)
    state.Lose(*prepared.CutEvent, "das Ereignis endet mit der Datei, ohne END:VEVENT, und wurde ausgelassen");
  for (const auto& [line, readAs] : prepared.Misspelt)
    state.Say(Excerpt(line), "die Zeile ist beschädigt und wurde als " + Excerpt(readAs) + " gelesen");
  for (const std::string& line : prepared.Stray)
    state.Say(Excerpt(line), "die Zeile beendet nichts, was begonnen wurde, und wurde übergangen");
  for (const auto& [event, kind, before] : prepared.Unended) {
    const std::string why = "die Zeile END:" + Excerpt(kind) + " fehlt und wurde vor " + Excerpt(before) + " ergänzt";
    if (event.empty())
      state.Note(why);
    else
      state.Say(event, why);
  }
  // Events the library left out because their BEGIN line is damaged.
  for (const std::string& event : DamagedEvents(text)) state.Lose(event, "die Zeile BEGIN:VEVENT fehlt oder ist beschädigt");
  switch (icalcomponent_isa(root.get())) {
    case ICAL_VCALENDAR_COMPONENT:
      ReadCalendar(root.get(), state, result);
      break;
    case ICAL_XROOT_COMPONENT: {
      bool any = false;
      for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
           c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
        ReadCalendar(c, state, result);
        any = true;
      }
      if (!any) throw EIcsError(name_ + ": kein iCalendar-Text");
      // Events that a damaged line cut off from their calendar stand beside it.
      if (!state.Stopped) ReadCalendar(root.get(), state, result);
      break;
    }
    default:
      throw EIcsError(name_ + ": kein iCalendar-Text");
  }
  result.Skipped += state.Lost;
  result.Losses = state.LossLine();
  return result;
}

}  // namespace ost
