// Reading and writing the slide-show document (layout in SlideShowFile.h).
#include "slideshow/SlideShowFile.h"

#include <cerrno>
#include <optional>

#include "persistence/ZirpStreamWinTypes.h"
#include "platform/Localizer.h"
#include "platform/ReadAheadFileStream.h"
#include "platform/StringUtils.h"
#include "slideshow/BaseBitmapSlideShowObjectPropertiesInt.h"
#include "slideshow/PlayableSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/StreamConverter.h"

namespace ost {

namespace {

// The next Count bytes of Stream in a memory stream positioned at 0.
TOwned<TMemoryStream> CopyBytes(TZirpStream& stream, std::int32_t count) {
  TOwned<TMemoryStream> m = MakeOwned<TMemoryStream>();
  if (count > 0) {
    m->SetSize(count);
    stream.ReadBuffer(m->GetMemory(), count);
  }
  m->SetPosition(0);
  return m;
}

void WriteMemory(TZirpStream& stream, TMemoryStream& m) {
  const std::int64_t size = m.GetSize();
  if (size > INT32_MAX) throw EZirpError(zeWriteError);
  if (size > 0) stream.WriteBuffer(m.GetMemory(), static_cast<std::int32_t>(size));
}

}  // namespace

// ---- writing

bool TSlideShow::WriteToStream(TZirpStream& stream) {
  try {
    if (Has1028) {
      stream.BeginWriteChunk(kShowMarkerChunkID);
      stream.EndWriteChunk();
    }
    for (int i = 0; i < propertyList_->GetCount(); ++i) {
      TProperties* properties = propertyList_->GetProperties(i);
      stream.BeginWriteChunk(kShowPropertySetChunkID);
      stream.WriteString(StoredClassName(properties));
      if (!properties->SaveToZirpStream(stream)) return false;
      stream.EndWriteChunk();
    }
    UnknownPropertySets.SaveToZirpStream(stream);
    if (!items_->WriteToStream(stream)) return false;

    // The extra-data area is made as a stream of its own and copied into its chunk.
    TMemoryStream area;
    {
      TZirpStreamWinTypes nested(&area, zmCreate);
      nested.SetFormatType(stream.GetFormatType());
      nested.SetFormatVersion(stream.GetFormatVersion());
      if (OnSaveExtraData) OnSaveExtraData(this, nested);
      ExtraData.SaveToZirpStream(nested);
      if (!nested.Finish()) return false;
    }
    stream.BeginWriteChunk(kShowExtraDataChunkID);
    WriteMemory(stream, area);
    stream.EndWriteChunk();

    UnknownChunks.SaveToZirpStream(stream);

    const TDocumentWriterInfo& writer = DocumentWriterInfo();
    stream.BeginWriteChunk(kShowApplicationChunkID);
    stream.WriteString(writer.Version);
    stream.WriteString(writer.ProductName);
    stream.WriteString(writer.InternalName);
    stream.WriteByte(0);
    stream.EndWriteChunk();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TSlideShow::SaveToStream(TStream& stream) {
  try {
    TZirpStreamWinTypes z(&stream, zmCreate);
    z.SetFormatType(kSlideShowFormat);
    z.SetFormatVersion(kSlideShowVersion);
    const bool written = WriteToStream(z);
    return z.Finish() && written;
  } catch (const std::exception&) {
    return false;
  }
}

bool TSlideShow::SaveToFile(const std::string& name) {
  std::string error;
  return SaveToFile(name, error);
}

bool TSlideShow::SaveToFile(const std::string& name, std::string& error) {
  error.clear();
  // Outside the try: a failure is explained by the stream's reason before the stream goes, and its
  // temporary file goes with it.
  std::optional<TSafeFileStream> file;
  try {
    file.emplace(name, false);
    bool written = false;
    // The document is made in memory and goes to the file in large blocks: written to the file
    // directly, every field was a system call of its own and every chunk's length, written back at
    // its start, two more, some five hundred calls per picture object.
    TMemoryStream content;
    {
      TZirpStreamWinTypes z(&content, zmCreate);
      z.SetFormatType(kSlideShowFormat);
      z.SetFormatVersion(kSlideShowVersion);
      written = WriteToStream(z);
      written = z.Finish() && written;
    }
    if (written) file->CopyFrom(content, 0);
    if (written && file->Commit()) return true;
    error = file->Error() ? file->ErrorText() : Tr(SDocumentNotWritten);
    return false;
  } catch (const std::exception& e) {
    // A write that fell short raises a stream error without the system's reason; the stream has it.
    error = file && file->Error() ? file->ErrorText() : e.what();
    return false;
  }
}

// ---- reading

void TSlideShow::ReadPropertySet(TZirpStream& stream, std::int32_t contentSize) {
  // The set reads from a copy of its chunk, so it can neither read into the next chunk nor take more
  // than the chunk holds.
  TOwned<TMemoryStream> content = CopyBytes(stream, contentSize);
  TZirpStreamWinTypes z(content.get(), zmNoHeader);
  z.SetFormatType(stream.GetFormatType());
  z.SetFormatVersion(stream.GetFormatVersion());
  const std::string className = z.ReadString();
  // A converter that reads this set takes it; what it cannot read is lost, as it took the set.
  if (TOwned<TSlideShowStreamConverter> converter = FindStreamConverter(z, className)) {
    converter->ReadPropertySet(z, className, *propertyList_);
    return;
  }
  TProperties* found = nullptr;
  for (int i = 0; i < propertyList_->GetCount() && !found; ++i)
    if (SameText(StoredClassName(propertyList_->GetProperties(i)), className)) found = propertyList_->GetProperties(i);
  // The player's settings are the document's own once it stores them; a set that does not read is
  // kept as it stands, like a set of an unknown class.
  if (!found && SameText(className, TSlideShowPlayerProperties::StaticClass()->ClassName())) {
    TOwned<TSlideShowPlayerProperties> read = MakeOwned<TSlideShowPlayerProperties>();
    if (read->LoadFromZirpStream(z)) {
      PlayerProperties(true)->Assign(read.get());
      return;
    }
  }
  if (!found) {
    content->SetPosition(0);
    UnknownPropertySets.AddStream(std::move(content), kShowPropertySetChunkID);
    return;
  }
  if (auto* kept = dynamic_cast<TKeptPropertySet*>(found)) {
    kept->LoadFromZirpStream(z);
    return;
  }
  // A set that fails to read keeps what it held.
  found->LoadIntoCopy([&](TProperties& copy) { return copy.LoadFromZirpStream(z); });
}

void TSlideShow::ReadExtraDataArea(TZirpStream& stream, std::int32_t contentSize) {
  TOwned<TMemoryStream> content = CopyBytes(stream, contentSize);
  TZirpStreamWinTypes nested(content.get(), zmRead);
  if (OnLoadExtraData) {
    OnLoadExtraData(this, nested);
    return;
  }
  // Without a host that reads the area its chunks are kept, so that saving writes them back.
  const std::int32_t count = nested.ChunkCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const TZirpChunkHeader header = nested.ReadChunkHeader();
    ExtraData.AddStream(CopyBytes(nested, header.Size - kChunkHeaderSize), header.ID);
  }
}

std::uint32_t TSlideShow::ReadFromStream(TZirpStream& stream) {
  const bool unique = ensureUniqueGUIDs_;
  ensureUniqueGUIDs_ = false;
  Has1028 = false;
  ReadError.clear();
  FailedObject.clear();
  std::uint32_t flags = 0;
  // The first object a list lost when it broke off before its count, when one did.
  std::int32_t lostFrom = -1;
  try {
    if (stream.GetFormatType() == kSlideShowFormat) {
      FormatVersion = stream.GetFormatVersion();
      if (FormatVersion < kOldestShowVersion) {
        flags |= kShowReadTooOld;
      } else {
        if (FormatVersion > kSlideShowVersion) {
          flags |= kShowReadNewer;
          // The objects read the newest layout this program knows.
          stream.SetFormatVersion(kSlideShowVersion);
        }
        std::int32_t skip = 0;
        const std::int32_t count = stream.ChunkCount();
        // Every document has chunks (its settings, its list).
        if (count <= 0) throw EZirpError(zeBadFileFormat);
        // Each pass takes at least one chunk header that must fit the bytes present, so a count
        // larger than the file ends with the stream's error at its end.
        for (std::int32_t i = 0; i < count; ++i) {
          const std::int64_t pos = stream.GetPosition();
          const TZirpChunkHeader header = stream.ReadChunkHeader();
          const std::int32_t contentSize = header.Size - kChunkHeaderSize;
          if (skip > 0) {
            --skip;
          } else {
            switch (header.ID) {
              case kObjectListChunkID: {
                TObjectListReadContext context;
                context.Size = contentSize;
                items_->ReadFromStream(stream, context);
                skip += context.Consumed;
                if (context.Flags & kListReadFailedObject) flags |= kShowReadFailedObject;
                if (FailedObject.empty()) FailedObject = context.FailedObject;
                // A list cut short (damaged, or fewer objects than it counts) is no whole document.
                if (context.Damaged) {
                  lostFrom = context.LostFrom;
                  throw EZirpError(zeBadFileFormat);
                }
                break;
              }
              case kShowPropertySetChunkID:
                ReadPropertySet(stream, contentSize);
                break;
              case kShowExtraDataChunkID:
                ReadExtraDataArea(stream, contentSize);
                break;
              case kShowMarkerChunkID:
                flags |= kShowReadMarker;
                Has1028 = true;
                break;
              case kShowApplicationChunkID:
                // Written anew on saving.
                break;
              case kObjectChunkID:
                // An object record outside every list: a list counted fewer objects than it holds,
                // and the object would be lost without a word.
                throw EZirpError(zeBadFileFormat);
              default:
                UnknownChunks.AddStream(CopyBytes(stream, contentSize), header.ID);
                break;
            }
          }
          stream.Seek(pos + header.Size);
        }
        // Bytes after the counted chunks (the count or a chunk's size is wrong), or a header that
        // records another size than the file has: what was read stays, but the document is damaged.
        if (stream.GetPosition() != stream.GetSize() || stream.HeaderSize64() != stream.GetSize())
          throw EZirpError(zeBadFileFormat);
        flags |= kShowReadDocument;
      }
    }
    ApplyUpgrades(FormatVersion);
    MakeGUIDsUnique();
  } catch (const std::exception& e) {
    ReadError = e.what();
    // A file shorter than its header records was cut short, whatever the read met where its bytes
    // end; when objects were lost with the rest, the first of them is named.
    bool cutShort = false;
    try {
      cutShort = stream.CutShort();
    } catch (const std::exception&) {
      // A stream that cannot tell its size: the read's own reason stands.
    }
    if (cutShort)
      ReadError = lostFrom < 0 ? std::string(SZirpCutShort)
                               : Format(SObjectRecordNotRead, {std::to_string(lostFrom), SZirpCutShort});
    // Reading ends here; the objects read so far stay and the flags gathered so far are answered.
    // They still get the upgrades and unique GUIDs, so the tree holds no repeated GUID.
    flags &= ~static_cast<std::uint32_t>(kShowReadDocument);
    try {
      ApplyUpgrades(FormatVersion);
      MakeGUIDsUnique();
    } catch (const std::exception& upgrade) {
      // The objects stay as read; the reader learns this reason too, after the read's own.
      if (ReadError != upgrade.what()) ReadError += std::string("; ") + upgrade.what();
    }
  }
  ensureUniqueGUIDs_ = unique;
  return flags;
}

void TSlideShow::ApplyUpgrades(std::int32_t version) {
  std::vector<TSlideShowObject*> all;
  CollectObjects(all);
  for (TSlideShowObject* obj : all) {
    if (version < kVersionCurrentLayout) {
      TSlideShowObject* parent = obj->GetParentObject();
      if (parent && (QueryAs<IChapter>(parent) || QueryAs<ICollage>(parent))) obj->SetTrack(obj->Index());
    }
    if (version <= kSlideShowVersion && !obj->GetParentObject())
      if (Ref<IPlayable> playable = QueryAs<IPlayable>(obj)) playable->SetOffset(0);
    // Written before pictures stored their orientation: they keep the one their file has now.
    if (version < kVersionStoredOrientation)
      if (Ref<IStoredOrientation> oriented = QueryAs<IStoredOrientation>(obj)) oriented->StoreCurrentOrientation();
  }
}

std::string TSlideShow::WholeDocumentProblem(std::uint32_t flags) const {
  if (!(flags & kShowReadDocument)) return ReadError.empty() ? std::string(SShowNotRead) : ReadError;
  if (flags & kShowReadFailedObject) return FailedObject.empty() ? std::string(SShowObjectDropped) : FailedObject;
  return {};
}

std::uint32_t TSlideShow::LoadFromStream(TStream& stream) {
  try {
    TZirpStreamWinTypes z(&stream, zmRead);
    return ReadFromStream(z);
  } catch (const std::exception& e) {
    ReadError = e.what();
    return 0;
  }
}

std::uint32_t TSlideShow::LoadFromFile(const std::string& name) {
  try {
    // The reader takes the document in pieces of a few bytes and asks for its position after most.
    TReadAheadFileStream file(name);
    return LoadFromStream(file);
  } catch (const std::exception& e) {
    ReadError = e.what();
    return 0;
  }
}

}  // namespace ost
