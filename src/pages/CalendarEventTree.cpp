#include "pages/CalendarEventTree.h"

#include "pages/CalculatedCalendarEventItems.h"
#include "pages/CalendarDynamicEventTree.h"
#include "pages/PageTemplate.h"
#include "persistence/PluginStreaming.h"
#include "persistence/SkippedParts.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/FailureReport.h"
#include "platform/SysUtils.h"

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

struct TDefaultStyle {
  TClass EventClass;
  std::uint32_t Color;
};

// The event classes with a style of their own, with their default colours, in registration order.
const std::vector<TDefaultStyle>& DefaultStyles() {
  static const std::vector<TDefaultStyle> styles = [] {
    std::vector<TDefaultStyle> list;
    for (TClass cls : CalendarEventItemClasses())
      if (const auto* eventClass = AsCalendarEventClass(cls); eventClass && eventClass->HasOwnStyle())
        list.push_back({cls, eventClass->GetDefaultColor()});
    return list;
  }();
  return styles;
}

// The sub-chunk ID of a stored tree list.
constexpr std::int32_t kTreeListSubChunkID = 1;

// Leaves the innermost sub-chunk: at its end when it carries an ID, else (older writers) where the
// reading stands.
void LeaveSubChunk(TZirpStream& stream, bool hasID) {
  const std::int64_t position = stream.GetPosition();
  stream.EndReadSubChunk();
  if (!hasID) stream.Seek(position);
}

}  // namespace

// ---- styles

bool TCalendarEventTreeStyle::SaveToZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::SaveToZirpStream(stream)) return false;
    TWriteSubChunkScope style(stream);
    stream.WriteInteger(0);
    stream.WriteBoolean(Enabled);
    stream.WriteCardinal(Color);
    style.Close();
    return true;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TCalendarEventTreeStyle::LoadFromZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::LoadFromZirpStream(stream)) return false;
    TReadSubChunkScope style(stream);
    std::uint32_t color = OpaqueFromPlatformColor(stream.ReadCardinal());
    bool enabled = true;
    if (!stream.EndOfSubChunk()) enabled = stream.ReadBoolean();
    if (!stream.EndOfSubChunk()) color = stream.ReadCardinal();
    Color = color;
    Enabled = enabled;
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

TCalendarEventTreeStyle& TCalendarEventTreeStyleList::Add(TClass eventClass, std::uint32_t color, bool enabled) {
  TOwned<TCalendarEventTreeStyle> style = MakeOwned<TCalendarEventTreeStyle>();
  style->EventClass = eventClass;
  style->Color = color;
  style->Enabled = enabled;
  TCalendarEventTreeStyle& added = *style;
  TObjectList::Add(style.detach());
  return added;
}

bool TCalendarEventTreeStyleProperties::SaveToZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::SaveToZirpStream(stream)) return false;
    TWriteSubChunkScope properties(stream);
    stream.WriteInteger(Styles.GetCount());
    bool ok = true;
    for (std::size_t i = 0; i < Styles.size(); ++i) {
      stream.WriteClass(Styles[i].EventClass);
      ok = Styles[i].SaveToZirpStream(stream) && ok;
    }
    properties.Close();
    return ok;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TCalendarEventTreeStyleProperties::LoadFromZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::LoadFromZirpStream(stream)) return false;
    TReadSubChunkScope properties(stream);
    const std::int32_t count = stream.ReadInteger();
    TCalendarEventTreeStyleList read;
    // Each style takes at least its class name and its own sub-chunk, so a damaged count ends at the
    // sub-chunk's end with the chunked stream's error.
    for (std::int32_t i = 0; i < count; ++i) {
      const TClass cls = GetClass(stream.ReadString());
      const auto* eventClass = AsCalendarEventClass(cls);
      // A class this program does not know, or one without a style of its own, is stepped over with
      // its sub-chunk, so the following styles read from their own bytes.
      if (!eventClass || !eventClass->HasOwnStyle()) {
        TReadSubChunkScope skipped(stream);
        continue;
      }
      TCalendarEventTreeStyle& style = read.Add(cls, 0, true);
      if (!style.LoadFromZirpStream(stream)) return false;
    }
    Styles.Clear();
    while (read.GetCount() > 0) Styles.TObjectList::Add(read.Extract(read.First()));
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

// ---- event classes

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
  TCalendarEventTreeStyleList& styles = Styles();
  for (const TDefaultStyle& missing : DefaultStyles()) {
    bool present = false;
    for (std::size_t i = 0; i < styles.size() && !present; ++i) present = styles[i].EventClass == missing.EventClass;
    if (!present) styles.Add(missing.EventClass, missing.Color, true);
  }
}

const TCalendarEventTreeStyle* TCalendarEventTree::StyleOf(const TCalendarEventItem& event) const {
  const TCalendarEventTreeStyleList& styles = Styles();
  for (std::size_t i = 0; i < styles.size(); ++i)
    if (styles[i].EventClass && event.ClassType()->InheritsFrom(styles[i].EventClass)) return &styles[i];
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
  auto* zirp = dynamic_cast<TZirpStream*>(&stream);
  if (!zirp) return false;
  // The holder sub-chunk around the settings.
  TWriteSubChunkScope holder(stream);
  ok = StyleProperties->SaveToZirpStream(*zirp) && ok;
  holder.Close();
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
    TReadSubChunkScope holder(stream);
    return StyleProperties->LoadFromZirpStream(*zirp) && ok;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

bool TCalendarEventTree::LoadFromFile(const std::string& fileName) {
  Clear();
  bool ok = false;
  LoadError.clear();
  try {
    TZirpFileWinTypes file(fileName, zmRead);
    ok = LoadFromZirpStream(file);
    // The settings holder ends the file: bytes after it, or a header that records another size or
    // a negative count, mean a damaged file, not a tree to show.
    ok = ok && file.Header().ChunkCount >= 0 && file.GetPosition() == file.GetSize() &&
         file.HeaderSize64() == file.GetSize();
    if (!ok) LoadError = ZirpErrorMessage(zeBadFileFormat);
  } catch (...) {
    ok = false;
    LoadError = CurrentExceptionText();
  }
  if (ok) FileName = fileName;
  AddMissingStyles();
  return ok;
}

bool TCalendarEventTree::SaveToFile(const std::string& fileName) {
  SaveError.clear();
  return SaveZirpStreamFile(
      fileName, [this](TZirpStreamWinTypes& zirp) { return SaveToZirpStream(zirp); }, &SaveError);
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

bool TCalendarEventTreeList::SaveToZirpStream(TZirpStream& stream) const {
  try {
    TWriteSubChunkScope list(stream, kTreeListSubChunkID);
    stream.WriteInteger(static_cast<std::int32_t>(Trees.size()));
    bool ok = true;
    for (const Ref<TCalendarEventTree>& tree : Trees) {
      TWriteSubChunkScope entry(stream);
      stream.WriteString(tree->ClassName());
      ok = WriteNestedStream(stream, [&](TZirpStream& nested) { return tree->SaveToZirpStream(nested); }) && ok;
      entry.Close();
    }
    list.Close();
    return ok;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TCalendarEventTreeList::LoadFromZirpStream(TZirpStream& stream) {
  Trees.clear();
  UnknownTrees.clear();
  try {
    RegisterCalendarEventTreeClasses();
    std::int32_t id = 0;
    stream.BeginReadSubChunkWithID(id);
    const bool listHasID = id != 0;
    const std::int32_t count = stream.ReadInteger();
    bool ok = true;
    // Each tree takes at least its sub-chunk header, so a damaged count ends with the stream's error
    // at the end of the bytes.
    for (std::int32_t i = 0; i < count; ++i) {
      std::int32_t treeID = 0;
      stream.BeginReadSubChunkWithID(treeID);
      const std::string className = stream.ReadString();
      const TClass cls = GetClass(className);
      TObject* made = cls ? cls->Create() : nullptr;
      auto* treeObject = dynamic_cast<TCalendarEventTree*>(made);
      if (made && !treeObject) ReleaseOwnedObject(made);
      if (treeObject) {
        // Trees are counted from their construction: the list's reference keeps this one.
        Ref<TCalendarEventTree> tree(treeObject);
        ok = ReadNestedStream(stream, [&](TZirpStream& nested) { return tree->LoadFromZirpStream(nested); }) && ok;
        Trees.push_back(tree);
        LeaveSubChunk(stream, treeID != 0);
      } else {
        // Unknown: nothing more of it can be read, so its sub-chunk is left at its end; the other
        // trees, and what the project holds besides, still load.
        ReportUnknownTree(className, UnknownTrees);
        stream.EndReadSubChunk();
      }
    }
    LeaveSubChunk(stream, listHasID);
    return ok;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

void ReportUnknownTree(const std::string& className, std::vector<std::string>& unknown) {
  unknown.push_back(className);
  // A document's loader that collects skipped parts says it with the document; else the log.
  const std::string message = Format(SEventTreeSkipped, {className});
  if (!ReportSkippedPart(message)) LogCalendarImport(message);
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
