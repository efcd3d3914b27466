#include "pages/CalendarEventTree.h"

#include "pages/CalculatedCalendarEventItems.h"
#include "persistence/PluginStreaming.h"
#include "persistence/ZirpStreamWinTypes.h"

namespace ost {

namespace {

// A colour of the older format (0x00BBGGRR) as opaque ARGB.
std::uint32_t OpaqueFromPlatformColor(std::uint32_t color) {
  return 0xFF000000u | ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}

// Calls Visit with every event in depth-first order until it answers False; False then. The plain
// object walk (no interface references, one class check per item, each event touched once) keeps
// the events of every day of a year from a large tree fast enough for each rendering.
template <class F>
bool ForEachEvent(TCustomTreeItemList* list, F& visit) {
  if (!list) return true;
  const TClass eventClass = TCalendarEventItem::StaticClass();
  for (int i = 0; i < list->GetCount(); ++i) {
    TObject* obj = list->ObjectAt(i);
    if (!obj || !obj->ClassType()->InheritsFrom(eventClass)) continue;
    auto* event = static_cast<TCalendarEventItem*>(obj);
    if (!visit(event) || !ForEachEvent(event->ChildList(), visit)) return false;
  }
  return true;
}

// The event classes with a style of their own, with their default colours, in registration order.
const std::vector<TCalendarEventTreeStyle>& DefaultStyles() {
  static const std::vector<TCalendarEventTreeStyle> styles = [] {
    std::vector<TCalendarEventTreeStyle> list;
    for (TClass cls : CalendarEventItemClasses())
      if (const auto* eventClass = AsCalendarEventClass(cls); eventClass && eventClass->HasOwnStyle())
        list.push_back({cls, eventClass->GetDefaultColor(), true});
    return list;
  }();
  return styles;
}

void ReadStyles(IZirpStream& stream, std::vector<TCalendarEventTreeStyle>& styles) {
  TReadSubChunkScope holder(stream);
  TReadSubChunkScope properties(stream);
  const std::int32_t count = stream.ReadInteger();
  // Each style takes at least its class name and its own sub-chunk, so a damaged count ends at the
  // sub-chunk's end with the chunked stream's error.
  for (std::int32_t i = 0; i < count; ++i) {
    const TClass cls = GetClass(stream.ReadString());
    TReadSubChunkScope style(stream);
    const auto* eventClass = AsCalendarEventClass(cls);
    // A class this program does not know, or one without a style of its own, is stepped over with
    // its sub-chunk, so the following styles read from their own bytes.
    if (!eventClass || !eventClass->HasOwnStyle()) continue;
    TCalendarEventTreeStyle entry{cls, OpaqueFromPlatformColor(stream.ReadCardinal()), true};
    if (!stream.EndOfSubChunk()) entry.Enabled = stream.ReadByte() != 0;
    if (!stream.EndOfSubChunk()) entry.Color = stream.ReadCardinal();
    styles.push_back(entry);
  }
}

void WriteStyles(IZirpStream& stream, const std::vector<TCalendarEventTreeStyle>& styles) {
  TWriteSubChunkScope holder(stream);
  TWriteSubChunkScope properties(stream);
  stream.WriteInteger(static_cast<std::int32_t>(styles.size()));
  for (const TCalendarEventTreeStyle& entry : styles) {
    stream.WriteClass(entry.EventClass);
    TWriteSubChunkScope style(stream);
    stream.WriteInteger(0);
    stream.WriteByte(entry.Enabled ? 1 : 0);
    stream.WriteCardinal(entry.Color);
    style.Close();
  }
  properties.Close();
  holder.Close();
}

}  // namespace

const std::vector<TClass>& CalendarEventItemClasses() {
  static const std::vector<TClass> classes = [] {
    std::vector<TClass> list = {TCalendarFixedEventItem::StaticClass(), TCalendarFixedDayInMonthEventItem::StaticClass(),
                                TCalendarCalculatedEventItem::StaticClass(), TCalendarBirthdayEventItem::StaticClass(),
                                TCalendarRangeEventItem::StaticClass()};
    for (TClass cls : GetCalculatedHolidayClasses()) list.push_back(cls);
    return list;
  }();
  return classes;
}

void RegisterCalendarEventItemClasses() {
  for (TClass cls : CalendarEventItemClasses()) RegisterClass(cls);
}

TCalendarEventTree::TCalendarEventTree() { AddMissingStyles(); }

void TCalendarEventTree::AddMissingStyles() {
  for (const TCalendarEventTreeStyle& missing : DefaultStyles()) {
    bool present = false;
    for (const TCalendarEventTreeStyle& style : Styles) present = present || style.EventClass == missing.EventClass;
    if (!present) Styles.push_back(missing);
  }
}

const TCalendarEventTreeStyle* TCalendarEventTree::StyleOf(const TCalendarEventItem& event) const {
  for (const TCalendarEventTreeStyle& style : Styles)
    if (style.EventClass && event.ClassType()->InheritsFrom(style.EventClass)) return &style;
  return nullptr;
}

void TCalendarEventTree::AddEvent(const Ref<ITreeItem>& event) { GetItems()->Add(event); }

std::vector<TCalendarEventItem*> TCalendarEventTree::Events() const {
  std::vector<TCalendarEventItem*> out;
  auto collect = [&](TCalendarEventItem* event) {
    out.push_back(event);
    return true;
  };
  ForEachEvent(RootList(), collect);
  return out;
}

bool TCalendarEventTree::SaveToZirpStream(IZirpStream& stream) {
  stream.SetFormatType(kCalendarEventTreeFormatType);
  stream.SetFormatVersion(kCalendarEventTreeFormatVersion);
  stream.WriteString(ClassName());
  bool ok = true;
  for (TCalendarEventItem* event : Events()) {
    stream.BeginWriteChunk(kCalendarEventChunkID);
    stream.WriteString(event->ClassName());
    ok = event->SaveToZirpStream(stream) && ok;
    stream.EndWriteChunk();
  }
  WriteStyles(stream, Styles);
  return ok;
}

bool TCalendarEventTree::LoadFromZirpStream(IZirpStream& stream) {
  // Another kind of file is refused, not taken for an empty tree.
  if (stream.GetFormatType() != kCalendarEventTreeFormatType) return false;
  auto* zirp = dynamic_cast<TZirpStream*>(&stream);
  if (!zirp) return false;
  try {
    RegisterCalendarEventItemClasses();
    stream.ReadString();  // the tree's own class name
    bool ok = true;
    const std::int32_t chunks = zirp->Header().ChunkCount;
    for (std::int32_t i = 0; i < chunks; ++i) {
      TZirpChunkHeader header;
      stream.BeginReadChunk(header);
      if (header.ID == kCalendarEventChunkID) {
        const TClass cls = GetClass(stream.ReadString());
        const Ref<ITreeItem> item = cls && cls->InheritsFrom(TCalendarEventItem::StaticClass())
                                        ? CreateTreeItemPlugin(cls)
                                        : nullptr;
        auto* event = item ? dynamic_cast<TCalendarEventItem*>(item->GetSelf()) : nullptr;
        if (event && event->LoadFromZirpStream(stream))
          AddEvent(item);
        else
          ok = false;
      }
      stream.EndReadChunk();
    }
    std::vector<TCalendarEventTreeStyle> styles;
    ReadStyles(stream, styles);
    Styles = std::move(styles);
    return ok;
  } catch (...) {
    return false;
  }
}

bool TCalendarEventTree::LoadFromFile(const std::string& fileName) {
  Clear();
  bool ok = false;
  try {
    TZirpFileWinTypes file(fileName, zmRead);
    ok = LoadFromZirpStream(file);
  } catch (...) {
    ok = false;
  }
  if (ok) FileName = fileName;
  AddMissingStyles();
  return ok;
}

bool TCalendarEventTree::SaveToFile(const std::string& fileName) {
  return SaveZirpStreamFile(fileName, [this](TZirpStreamWinTypes& zirp) { return SaveToZirpStream(zirp); });
}

TCalendarEventTree* TCalendarEventTreeList::CollectEventsForDate(TCalendarEventTree* target, TDateTime date) const {
  if (!target) return nullptr;
  // The day is decoded once for all events of all trees.
  const TCalendarQueryDay day = MakeCalendarQueryDay(date);
  // Copies are collected first: the target may be one of the trees walked.
  std::vector<Ref<ITreeItem>> copies;
  auto collect = [&](TCalendarEventItem* event) {
    if (event->OccursOnDay(day)) copies.push_back(event->CloneItem());
    return true;
  };
  for (const Ref<TCalendarEventTree>& tree : Trees) ForEachEvent(tree->RootList(), collect);
  for (const Ref<ITreeItem>& copy : copies) target->AddEvent(copy);
  return target;
}

void TCalendarEventTreeList::RefreshAll() {
  for (const Ref<TCalendarEventTree>& tree : Trees) tree->RefreshEvents();
}

TCalendarEventItem* FirstEventOfDay(const TCalendarEventTree& tree, TDateTime date) {
  const TCalendarQueryDay day = MakeCalendarQueryDay(date);
  TCalendarEventItem* first = nullptr;
  auto find = [&](TCalendarEventItem* event) {
    if (event->OccursOnDay(day)) first = event;
    return first == nullptr;
  };
  ForEachEvent(tree.RootList(), find);
  return first;
}

}  // namespace ost
