// What one read of an iCalendar text has left and what it has lost: the recurrence steps and items
// the read options allow, the years it reads, and the events and properties it left out or read
// otherwise than written, said in one line naming the source.
//
// Threads: one read's state, used by the thread that reads.
#pragma once

#include <libical/ical.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/CalendarItemSource.h"

namespace ost {

// A text of the file as messages quote it: at most a few dozen characters (whole UTF-8 sequences).
std::string Excerpt(const std::string& text);

// What one read has left and where its years lie.
struct TReadState {
  TReadState(const TCalendarItemReadOptions& options, const std::string& name);
  // False, with the message, once the steps are used up.
  bool Step() {
    if (StepsLeft > 0) {
      --StepsLeft;
      return true;
    }
    Stop(": die Wiederholungen brauchen mehr als " + std::to_string(Options.MaxSteps) +
         " Schritte; der Import endet hier");
    return false;
  }
  bool Full(const TCalendarItemReadResult& result) {
    if (result.Items.size() < Options.MaxItems) return false;
    Stop(": mehr als " + std::to_string(Options.MaxItems) + " Kalendereinträge; der Import endet hier");
    return true;
  }
  void Stop(const std::string& why) {
    if (!Stopped) Message = Name + why;
    Stopped = true;
  }
  // An event, or dates of one, that cannot be read or were cut: counted (Count) and named.
  void Lose(const std::string& event, const std::string& why, int count = 1) {
    Lost += count;
    Say(event, why);
  }
  // What was read otherwise than written (a part of a rule passed over): named, not counted.
  void Say(const std::string& event, const std::string& why) {
    Losses.push_back("„" + (event.empty() ? std::string("ohne Titel") : event) + "“: " + why);
  }
  // What was read otherwise than written of the text as a whole (its end): named, not counted.
  void Note(const std::string& what) { Losses.push_back(what); }
  // The one line that names the losses; empty when there are none.
  std::string LossLine() const;

  // The least and the greatest UTC offset (seconds) that Zone has within the read's years, a few
  // days wider; nullptr stands for the user's local zone (TZ). Looked at once a day at noon UTC,
  // which finds every offset that lasts a day or more.
  std::pair<int, int> OffsetRange(icaltimezone* zone);

  const TCalendarItemReadOptions& Options;
  const std::string& Name;
  int FirstYear = 0, LastYear = 0;
  std::int64_t StepsLeft = 0;
  bool Stopped = false;
  std::string Message;
  int Lost = 0;
  std::vector<std::string> Losses;

 private:
  std::map<icaltimezone*, std::pair<int, int>> offsets_;
};

}  // namespace ost
