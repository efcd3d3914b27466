// Writing an object list as chunks and reading it back: one list region per level of the tree,
// a damaged region read as far as it goes.
#include "slideshow/SlideShowObjectListImp.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "framework/GUIDListImp.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "platform/FailureReport.h"
#include "platform/StringUtils.h"
#include "platform/SysUtils.h"
#include "slideshow/ClipboardFormats.h"
#include "slideshow/PlayableSlideShowObject.h"

namespace ost {

namespace {

// The chunk header at the stream's position, checked against the bytes present.
TZirpChunkHeader ReadChunkHeaderAt(IZirpStream& stream, std::int64_t pos) {
  TZirpChunkHeader header;
  if (stream.GetSize() - pos < kChunkHeaderSize) throw EZirpError(zeBadChunkHeader);
  stream.ReadBuffer(&header, kChunkHeaderSize);
  if (header.Magic != kChunkMagic || header.Size < kChunkHeaderSize || pos + header.Size > stream.GetSize())
    throw EZirpError(zeBadChunkHeader);
  return header;
}

}  // namespace

namespace {

bool WriteList(TSlideShowObjectList& list, IZirpStream& stream, int depth) {
  if (depth > kMaxObjectTreeDepth) return false;
  stream.BeginWriteChunk(kObjectListChunkID);
  stream.WriteInteger(list.GetCount());
  stream.EndWriteChunk();
  for (int i = 0; i < list.GetCount(); ++i) {
    TSlideShowObject* obj = list.Item(i);
    if (!obj->WriteObjectChunk(stream)) return false;
    if (TSlideShowObjectList* children = obj->GetChildObjectList())
      if (!WriteList(*children, stream, depth + 1)) return false;
  }
  return true;
}

}  // namespace

bool TSlideShowObjectList::WriteToStream(IZirpStream& stream) {
  try {
    return WriteList(*this, stream, 0);
  } catch (const std::exception&) {
    // Written as part of a document, whose saver takes the reason from its file stream (a write that
    // fell short is recorded there); the exception repeats it, so only the failure travels on.
    return false;
  }
}

bool TSlideShowObjectList::SaveToStream(TStream& stream) {
  try {
    TZirpStreamWinTypes z(&stream, zmNoHeader);
    z.SetFormatType(kSlideShowFormat);
    z.SetFormatVersion(kSlideShowVersion);
    return WriteToStream(z);
  } catch (const std::exception&) {
    ReportCaughtFailure("Die Objektliste konnte nicht geschrieben werden");
    return false;
  }
}

bool TSlideShowObjectList::SaveToFile(const std::string& fileName) {
  try {
    TZirpFileWinTypes z(fileName, zmCreate);
    z.SetFormatType(kSlideShowFormat);
    z.SetFormatVersion(kSlideShowVersion);
    // Without Commit (a write failed, or an exception leaves the scope) the old file stays.
    if (!WriteToStream(z)) return false;
    z.Commit();
    return true;
  } catch (const std::exception&) {
    ReportCaughtFailure("Die Objektliste konnte nicht gespeichert werden");
    return false;
  }
}

int TSlideShowObjectList::LoadFromStream(TStream& stream, TObjectListReadContext& context) {
  try {
    TZirpStreamWinTypes z(&stream, zmNoHeader);
    z.SetFormatType(kSlideShowFormat);
    z.SetFormatVersion(kSlideShowVersion);
    return ReadFromStream(z, context);
  } catch (const std::exception&) {
    // A stream that does not even open as a list reads as a damaged document: the reader's caller
    // reports damage through the context, and the chunk fault behind it names nothing the user can act on.
    context.Damaged = true;
    return 0;
  }
}

int TSlideShowObjectList::ReadFromStream(IZirpStream& stream, TObjectListReadContext& context) {
  TSlideShowUndoList* group = context.Undo && context.UndoGroup ? UndoListOf(this) : nullptr;
  if (group) group->BeginStep("", kUndoInsertGroup, 0);
  int result = 0;
  try {
    result = ReadList(stream, context, 0);
  } catch (...) {
    if (group) group->CancelStep();
    throw;
  }
  if (group) {
    if (result != 0)
      group->EndStep();
    else
      group->CancelStep();
  }
  return result;
}

// One list region: the head (unless the caller read it), then one chunk per pass: object records
// join this list, a list head after a collection is that collection's child list (read by
// recursion, at most kMaxObjectTreeDepth deep), any other chunk ends the list or, when the count
// says more objects follow, is stepped over by its header.
int TSlideShowObjectList::ReadList(IZirpStream& stream, TObjectListReadContext& context, int depth) {
  int passes = 0;
  // The objects the list still counts.
  std::int32_t count = 0;
  try {
    if (depth > kMaxObjectTreeDepth) throw EZirpError(zeBadFileFormat);
    if (context.Size == 0) {
      const std::int64_t pos = stream.GetPosition();
      const TZirpChunkHeader head = ReadChunkHeaderAt(stream, pos);
      if (head.ID != kObjectListChunkID || head.Size < kChunkHeaderSize + 4) {
        stream.Seek(pos);
        return 0;
      }
      count = stream.ReadInteger();
      stream.Seek(pos + head.Size);
    } else {
      if (context.Size < 4 || stream.GetSize() - stream.GetPosition() < context.Size)
        throw EZirpError(zeBadChunkHeader);
      count = stream.ReadInteger();
      stream.Skip(context.Size - 4);
    }
    TSlideShowObject* last = nullptr;
    bool lastWasObject = false;
    bool intoCollage = false;
    while (count >= 0 && stream.GetPosition() < stream.GetSize()) {
      const std::int64_t pos = stream.GetPosition();
      const TZirpChunkHeader header = ReadChunkHeaderAt(stream, pos);
      if (count == 0 && !(header.ID == kObjectListChunkID && lastWasObject)) {
        stream.Seek(pos);
        break;
      }
      ++passes;
      if (header.ID == kObjectChunkID) {
        ++context.Consumed;
        intoCollage = false;
        TSlideShowObject* obj = nullptr;
        {
          // The record is read inside its chunk, so that it cannot read into the next one.
          TZirpChunkHeader again;
          stream.Seek(pos);
          stream.BeginReadChunk(again);
          std::string why;
          obj = ReadObjectFromStream(stream, nullptr, &why);
          stream.EndReadChunk();
          if (!obj && context.FailedObject.empty())
            context.FailedObject = Format(SObjectRecordNotRead, {std::to_string(context.Records), why});
          ++context.Records;
        }
        TSlideShowObject* ownerObject = OwnerObject();
        if (obj && ownerObject && QueryAs<ICollage>(ownerObject) && QueryAs<IChapter>(obj)) {
          FreeSlideShowObject(obj);
          obj = nullptr;
          intoCollage = true;
          context.Flags |= kListReadIntoCollage;
        } else if (!obj) {
          context.Flags |= kListReadFailedObject;
        }
        if (obj && (context.Limit == 0 || (context.Limit < -1))) {
          FreeSlideShowObject(obj);
          obj = nullptr;
          context.Flags |= kListReadFailedObject;
        } else if (obj && context.Limit > 0) {
          --context.Limit;
        }
        if (obj) {
          if (context.Index < 0) {
            AddObject(obj);
          } else {
            InsertObject(std::min(context.Index, GetCount()), obj);
            ++context.Index;
          }
          if (context.Undo)
            if (TSlideShowUndoList* undo = UndoListOf(this)) undo->RecordObject(obj, false);
          if (context.AddUpdates)
            if (TSlideShowBase* show = GetSlideShow()) show->AddUpdateRecord(this, obj, obj->Path(), kChangeRead, 2);
        }
        last = obj;
        lastWasObject = true;
        stream.Seek(pos + header.Size);
        --count;
      } else if (header.ID == kObjectListChunkID) {
        ++context.Consumed;
        TSlideShowObjectList* target = nullptr;
        if (intoCollage)
          target = this;
        else if (last)
          if (Ref<ICollection> collection = QueryAs<ICollection>(last)) {
            if (!collection->GetItems() && context.AddUpdates)
              if (TSlideShowBase* show = GetSlideShow()) show->AddUpdateRecord(this, last, last->Path(), 512, 0);
            target = collection->CreateItems();
          }
        if (target) {
          TObjectListReadContext child;
          child.Size = header.Size - kChunkHeaderSize;
          child.Consumed = context.Consumed;
          child.Records = context.Records;
          child.Undo = context.Undo;
          child.AddUpdates = context.AddUpdates;
          const int read = target->ReadList(stream, child, depth + 1);
          passes += std::abs(read);
          context.Consumed = child.Consumed;
          context.Records = child.Records;
          if (context.FailedObject.empty()) context.FailedObject = child.FailedObject;
          context.Flags |= child.Flags & kListReadFailedObject;
          if (context.LostFrom < 0) context.LostFrom = child.LostFrom;
          if (child.Damaged) throw EZirpError(zeBadFileFormat);
          TSlideShowBase* show = GetSlideShow();
          if (!intoCollage && last && SameText(last->ClassName(), "TParallelSlideShowObject") && target->GetCount() == 0 &&
              show && stream.GetFormatVersion() == kVersionCurrentLayout) {
            last->SetDuration(show->GetDefaultObjectDuration());
            last->SetEnabled(false);
          }
        } else {
          stream.Seek(pos + header.Size);
        }
        lastWasObject = false;
        if (count == 0) break;
      } else {
        // Stepped over by its header only; the next pass reads what follows the header.
        lastWasObject = false;
      }
    }
    // The stream ended before the list had all the objects it counts: it was cut short.
    if (count > 0) throw EZirpError(zeBadFileFormat);
    return passes;
  } catch (const std::exception&) {
    // Objects were lost with the rest of the region: the document counts as partly read. The context's
    // flags carry that to the caller, which tells the user; the chunk fault behind it names no more.
    context.Flags |= kListReadFailedObject;
    context.Damaged = true;
    // The list broke off before objects it counts: the first of them is the next record.
    if (count > 0 && context.LostFrom < 0) context.LostFrom = context.Records;
    return -passes;
  }
}

}  // namespace ost
