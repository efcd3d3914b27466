// Calendar event trees: a flat list of calendar events (CalendarEventItem.h) with a style list that
// gives each kind of event a colour, stored as a chunked-stream file of its own (format type 3585,
// version 256), and the list of trees a project keeps.
//
// Stored tree (after the stream header): the tree's class name; one chunk with ID 256 per root event
// holding the event's class name and its settings; then a sub-chunk holding the style properties: one
// sub-chunk with a 32-bit count and, per style, the event class name followed by the style's sub-chunk
// (32-bit older colour 0, byte Enabled, 32-bit ARGB colour).
//
// Stored tree list (inside a project's settings): a sub-chunk with ID 1 holding a 32-bit count and,
// per tree, a sub-chunk with the tree's class name followed by a nested stream with its own header
// into which the tree writes itself as above. Older writers gave these sub-chunks no ID: reading
// then goes on where the last read ended instead of at the sub-chunk's end.
//
// Threads: no lock: a tree and a tree list are changed by one thread at a time while nothing reads
// them; several threads may read them at once (the events of a day, the first event of a day).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/CustomTree.h"
#include "pages/CalendarEventItem.h"
#include "persistence/Properties.h"
#include "platform/ObjectList.h"

namespace ost {

inline constexpr std::int32_t kCalendarEventTreeFormatType = 3585;
inline constexpr std::int32_t kCalendarEventTreeFormatVersion = 256;
inline constexpr std::int32_t kCalendarEventChunkID = 256;

// The event item classes in registration order: fixed, day in month, calculated, birthday, range,
// then the holidays (among them the election day and today, the two with styles of their own).
const std::vector<TClass>& CalendarEventItemClasses();
// Registers those classes by name, so that stored trees can create them from their class names.
void RegisterCalendarEventItemClasses();

// The colour one kind of event takes in a tree. Stored form: one sub-chunk holding a 32-bit colour
// of the older format (0x00BBGGRR, read as opaque ARGB; written 0), byte Enabled, 32-bit ARGB Color;
// the fields after the first are read only while the sub-chunk lasts.
class TCalendarEventTreeStyle : public TProperties {
  OST_CLASS(TCalendarEventTreeStyle, TProperties)

 public:
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;

  // Not stored here: the style list writes it before the style.
  TClass EventClass = nullptr;
  std::uint32_t Color = 0;  // ARGB
  bool Enabled = true;      // the colour is used
};

// An owning list of styles.
class TCalendarEventTreeStyleList : public TObjectList {
  OST_CLASS(TCalendarEventTreeStyleList, TObjectList)

 public:
  TCalendarEventTreeStyleList() : TObjectList(true) {}
  std::size_t size() const { return static_cast<std::size_t>(GetCount()); }
  TCalendarEventTreeStyle& operator[](std::size_t index) const {
    return *static_cast<TCalendarEventTreeStyle*>(GetItem(static_cast<int>(index)));
  }
  using TObjectList::Add;
  TCalendarEventTreeStyle& Add(TClass eventClass, std::uint32_t color, bool enabled);
};

// The styles of a tree as settings. Stored form: one sub-chunk with a 32-bit count and, per style,
// the class name of its event class followed by the style. A style whose class this program does not
// know, or whose class has no style of its own, is stepped over with its sub-chunk.
class TCalendarEventTreeStyleProperties : public TProperties {
  OST_CLASS(TCalendarEventTreeStyleProperties, TProperties)

 public:
  bool SaveToZirpStream(TZirpStream& stream) override;
  // The stored list replaces the styles only when it was read whole.
  bool LoadFromZirpStream(TZirpStream& stream) override;

  TCalendarEventTreeStyleList Styles;
};

// Freed by its last reference (the tree list and the callers hold trees by Ref).
class TCalendarEventTree : public TInterfacedTree {
  OST_CLASS(TCalendarEventTree, TInterfacedTree)

 public:
  TCalendarEventTree();

  // False when the stream is no event tree (another format type) or is damaged; the events read so
  // far stay.
  virtual bool LoadFromZirpStream(IZirpStream& stream);
  virtual bool SaveToZirpStream(IZirpStream& stream);
  // Clears the tree, reads the file and adds the missing styles; False on any error and for a file
  // that is not whole (bytes after the settings, a header size or count that disagrees).
  virtual bool LoadFromFile(const std::string& fileName);
  // Why the last LoadFromFile failed (the reader's reason, or the format's for a file that is not
  // whole); empty after a load that succeeded.
  std::string LoadError;
  // Writes a temporary file that replaces FileName only when whole; False on any error.
  virtual bool SaveToFile(const std::string& fileName);
  // Why the last SaveToFile failed, where the system said it ("No space left on device"); else empty.
  std::string SaveError;
  virtual void RefreshEvents() {}

  // Appends, for every registered event class with a style of its own that has none yet, an enabled
  // style with the class's default colour.
  void AddMissingStyles();
  TCalendarEventTreeStyleList& Styles() const { return StyleProperties->Styles; }
  // The first style whose class is the event's class or one it derives from; nullptr when none.
  const TCalendarEventTreeStyle* StyleOf(const TCalendarEventItem& event) const;

  // Adds Event as the last root item.
  void AddEvent(const Ref<ITreeItem>& event);
  // Every event in depth-first order.
  std::vector<TCalendarEventItem*> Events() const;

  std::string FileName;
  TOwned<TCalendarEventTreeStyleProperties> StyleProperties = MakeOwned<TCalendarEventTreeStyleProperties>();
};

class TCalendarStaticEventTree : public TCalendarEventTree {
  OST_CLASS(TCalendarStaticEventTree, TCalendarEventTree)
};

// The trees of a project, in list order.
class TCalendarEventTreeList {
 public:
  std::vector<Ref<TCalendarEventTree>> Trees;
  // Class names of the stored trees the last load stepped over because this program does not know
  // them.
  std::vector<std::string> UnknownTrees;

  // The list in its stored form (sub-chunk ID 1). False when a tree failed to write.
  bool SaveToZirpStream(TZirpStream& stream) const;
  // Clears the list and reads it; a tree of a class this program does not know is skipped with its
  // sub-chunk, named in UnknownTrees and the log, and the others are read. False when a tree of a
  // known class fails to read (the others are kept).
  bool LoadFromZirpStream(TZirpStream& stream);

  // Copies of the events of every tree that occur on Date, in tree order then item order, added to
  // Target; answers Target (nullptr: nothing).
  TCalendarEventTree* CollectEventsForDate(TCalendarEventTree* target, TDateTime date) const;
  void RefreshAll();
};

// A stored event tree of a class this program does not know.
inline constexpr const char* SEventTreeSkipped = "Unbekannter Kalenderbaum \"%s\" wurde übersprungen";

// Adds the class name of a stored tree that was stepped over to Unknown and reports it as a skipped
// part, or says so in the log where no reader collects skipped parts.
void ReportUnknownTree(const std::string& className, std::vector<std::string>& unknown);

// The first event of Tree, depth first, that occurs on Date; nullptr when none.
TCalendarEventItem* FirstEventOfDay(const TCalendarEventTree& tree, TDateTime date);

}  // namespace ost
