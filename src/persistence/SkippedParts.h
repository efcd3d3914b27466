// The parts of a stored document that its readers stepped over by design: a settings object, a date
// function or an event tree of a class this program does not know is skipped, so that a document
// written by a newer version still opens. Skipping alone would show less than the file holds without
// a word (a lost date function shifts every page by a month), so a loader that reads a whole
// document collects what its readers skipped and says it, or refuses the document, where the
// document must be shown as saved.
//
// Threads: a collection belongs to the thread that made it; a reader reports to the innermost
// collection of its own thread.
#pragma once

#include <string>
#include <vector>

namespace ost {

class TSkippedPartsScope {
 public:
  // Becomes the innermost collection of this thread until destroyed.
  TSkippedPartsScope();
  ~TSkippedPartsScope();
  TSkippedPartsScope(const TSkippedPartsScope&) = delete;
  TSkippedPartsScope& operator=(const TSkippedPartsScope&) = delete;

  // What the readers said they skipped, in reading order.
  const std::vector<std::string>& Parts() const { return parts_; }

 private:
  friend bool ReportSkippedPart(const std::string& part);
  std::vector<std::string> parts_;
  TSkippedPartsScope* outer_;
};

// Adds Part (why something was skipped, a message of German texts) to the innermost collection of
// this thread. False when none collects: the reader then says it its own way, or not at all.
bool ReportSkippedPart(const std::string& part);

}  // namespace ost
