// A slide-show object as a record of its document: its own fields, the header before them, the
// chunk around them, and the class registry that turns a stored class name back into an object.
#include "slideshow/SlideShowObjectImp.h"

#include <algorithm>
#include <cstring>

#include "editing/BaseMultiPropEditorSrcListImp.h"
#include "editing/ImageListInt.h"
#include "editing/VisualDesignHelperInt.h"
#include "framework/ExternalPluginManager.h"
#include "framework/GUIDListImp.h"
#include "framework/ServiceLookup.h"
#include "framework/StringListImp.h"
#include "imaging/Interpolation.h"
#include "persistence/PluginStreaming.h"
#include "platform/DynamicLibrary.h"
#include "platform/FailureReport.h"
#include "platform/StringUtils.h"
#include "platform/SysUtils.h"
#include "slideshow/BaseSlideShowObjectProperty.h"
#include "slideshow/DependencyImp.h"
#include "slideshow/PathImp.h"
#include "slideshow/PluginTask.h"
#include "slideshow/SlideShowObjectListImp.h"
#include "slideshow/StreamConverter.h"
#include "slideshow/UndoList.h"

namespace ost {

bool TSlideShowObject::WriteToStream(IZirpStream& stream) {
  try {
    TWriteSubChunkScope chunk(stream);
    // The object stores the metadata it was read with or was given; what a question (the picture's
    // orientation while drawing, a tag) read from its file on demand stays out, so that a save after
    // an edit writes what the document holds.
    const bool ok = metaData_->LoadedOnDemand() ? TMetaData::SaveEmptyToZirpStream(stream)
                                                : metaData_->SaveToZirpStream(stream, true);
    stream.WriteByte(enabled_ ? 1 : 0);
    stream.WriteInteger(track_);
    WriteStreamGUID(stream, guid_);
    chunk.Close();
    return ok;
  } catch (const std::exception&) {
    // Written as part of a document, whose saver takes the reason from its file stream (a write that
    // fell short is recorded there); the exception repeats it, so only the failure travels on.
    return false;
  }
}

bool TSlideShowObject::ReadFromStream(IZirpStream& stream, TPropertyHeader&) {
  try {
    TReadSubChunkScope chunk(stream);
    const bool ok = metaData_->LoadFromZirpStream(stream);
    // Later fields only while the sub-chunk lasts: shorter records keep the defaults.
    if (!stream.EndOfSubChunk()) enabled_ = stream.ReadByte() != 0;
    if (!stream.EndOfSubChunk()) track_ = stream.ReadInteger();
    if (!stream.EndOfSubChunk()) guid_ = ReadStreamGUID(stream);
    return ok;
  } catch (const std::exception&) {
    // Read as part of a document: ReadObjectFromStream turns the failure into "object data not read"
    // naming the class; the chunk fault behind it names nothing more the user could act on.
    return false;
  }
}

bool TSlideShowObject::ReadFromOldStream(IZirpStream& stream) {
  try {
    const std::int32_t version = stream.GetFormatVersion();
    bool ok = true;
    if (version >= kVersionOldWithMetaData) ok = metaData_->LoadFromZirpStream(stream);
    if (version > kVersionOldWithMetaData) {
      TReadSubChunkScope chunk(stream);
      guid_ = ReadStreamGUID(stream);
    }
    enabled_ = stream.ReadByte() != 0;
    return ok;
  } catch (const std::exception&) {
    // Read as part of a document: ReadObjectFromStream turns the failure into "object data not read"
    // naming the class; the chunk fault behind it names nothing more the user could act on.
    return false;
  }
}

bool TSlideShowObject::WriteWithHeader(IZirpStream& stream) {
  try {
    {
      TWriteSubChunkScope header(stream);
      stream.WriteInteger(GetStreamVersion());
      header.Close();
    }
    return WriteToStream(stream);
  } catch (const std::exception&) {
    // Written as part of a document, whose saver takes the reason from its file stream (a write that
    // fell short is recorded there); the exception repeats it, so only the failure travels on.
    return false;
  }
}

bool TSlideShowObject::WriteObjectChunk(IZirpStream& stream) {
  try {
    stream.BeginWriteChunk(kObjectChunkID);
    stream.WriteString(ClassName());
    const bool ok = WriteWithHeader(stream);
    stream.EndWriteChunk();
    return ok;
  } catch (const std::exception&) {
    // Written as part of a document, whose saver takes the reason from its file stream (a write that
    // fell short is recorded there); the exception repeats it, so only the failure travels on.
    return false;
  }
}

bool TSlideShowObject::ReadObjectData(IZirpStream& stream) {
  bool ok = false;
  try {
    if (stream.GetFormatVersion() >= kVersionCurrentLayout) {
      TPropertyHeader header;
      {
        TReadSubChunkScope chunk(stream);
        if (chunk.ContentSize() < 4) return false;
        header.Version = stream.ReadInteger();
      }
      ok = ReadFromStream(stream, header);
    } else {
      ok = ReadFromOldStream(stream);
    }
  } catch (const std::exception&) {
    // Read as part of a document: ReadObjectFromStream turns the failure into "object data not read"
    // naming the class; the chunk fault behind it names nothing more the user could act on.
    return false;
  }
  NotifyChanged(kChangeRead, nullptr);
  return ok;
}

// ---- class registry and reading

TPlugins& SlideShowObjectClasses() {
  static TPlugins* classes = New<TPlugins>();
  return *classes;
}

void RegisterSlideShowObjectClass(TClass cls) {
  if (cls && cls->InheritsFrom(TSlideShowObject::StaticClass())) SlideShowObjectClasses().RegisterPlugin(cls);
}

void UnregisterSlideShowObjectClass(TClass cls) { SlideShowObjectClasses().UnregisterPlugin(cls); }

TClass FindSlideShowObjectClass(std::string_view name) {
  TClass cls = SlideShowObjectClasses().FindPluginClass(name);
  if (!cls) cls = GetClass(name);
  return cls && cls->InheritsFrom(TSlideShowObject::StaticClass()) ? cls : nullptr;
}

void FreeSlideShowObject(TSlideShowObject* obj) noexcept { ReleaseOwnedObject(obj); }

TSlideShowObject* ReadObjectFromStream(IZirpStream& stream, bool* known, std::string* error) {
  if (known) *known = false;
  auto fail = [error](std::string why) -> TSlideShowObject* {
    if (error) *error = std::move(why);
    return nullptr;
  };
  try {
    const std::string name = stream.ReadString();
    if (TOwned<TSlideShowStreamConverter> converter = FindStreamConverter(stream, name)) {
      TSlideShowObject* obj = converter->ReadObject(stream, name);
      if (known) *known = obj != nullptr;
      return obj ? obj : fail(Format(SObjectNotConverted, {name}));
    }
    TClass cls = FindSlideShowObjectClass(name);
    if (!cls) return fail(Format(SUnknownObjectClass, {name}));
    auto* obj = static_cast<TSlideShowObject*>(cls->Create());
    if (!obj) return fail(Format(SUnknownObjectClass, {name}));
    if (known) *known = true;
    if (!obj->ReadObjectData(stream)) {
      FreeSlideShowObject(obj);
      return fail(Format(SObjectDataNotRead, {name}));
    }
    return obj;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace ost
