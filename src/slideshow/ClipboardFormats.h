// The engine's clipboard formats. Each format pair is a clipboard format (one named format moving
// raw bytes) and a data format (the same bytes in a usable form); both keep the payload in a memory
// stream, an empty stream meaning no data. Payloads:
//   "QVSSlideShowObjectList"    an object list in the chunked stream (32-byte header, format type
//                               and version 1281, then the list as documents store it)
//   "QVSSlideShowObjectRefList" references to objects of this process
//   "ToolBoxPreset"             a reference to a toolbox preset of this process
//   "Application.Handle", "SlideShowPointer"  raw bytes
// References are meaningful only inside the process that wrote them, so their payload starts with
// the process tag (process id and a random number drawn at start) followed by the int32 count and
// 64-bit addresses; a payload with another tag, from another program, is refused. The format that
// holds a reference payload holds a reference to each object for as long as the payload lives.
//
// Threads: main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "persistence/ZirpStreamWinTypes.h"
#include "platform/Streams.h"
#include "slideshow/ClipboardInt.h"

namespace ost {

class TSlideShowObject;
class TSlideShowObjectList;

// What tags a reference payload as this process's.
struct TProcessTag {
  std::uint32_t ProcessID = 0;
  std::uint64_t Token = 0;
  friend bool operator==(const TProcessTag&, const TProcessTag&) = default;
};
TProcessTag CurrentProcessTag();

class TCustomStreamClipboardFormat {
 public:
  explicit TCustomStreamClipboardFormat(std::string name);
  TCustomStreamClipboardFormat(const TCustomStreamClipboardFormat&) = delete;
  TCustomStreamClipboardFormat& operator=(const TCustomStreamClipboardFormat&) = delete;
  virtual ~TCustomStreamClipboardFormat();

  const std::string& GetName() const { return name_; }
  virtual void Clear();
  bool HasData() const { return GetSize() > 0; }
  std::int64_t GetSize() const { return stream_->GetSize(); }
  // The payload becomes exactly these bytes.
  void SetBytes(const std::vector<std::uint8_t>& bytes);
  std::vector<std::uint8_t> GetBytes() const;
  // Takes the format's bytes from Clipboard; False (and no data) when it does not hold them.
  bool ReadFrom(IClipboard& clipboard);
  // Adds the payload to Items under the format's name (nothing without data).
  void AddTo(TClipboardItems& items) const;
  TMemoryStream& Stream() const { return *stream_; }

 private:
  std::string name_;
  TOwned<TMemoryStream> stream_;
};

class TCustomStreamDataFormat : public TCustomStreamClipboardFormat {
 public:
  using TCustomStreamClipboardFormat::TCustomStreamClipboardFormat;
  // Copies the bytes of a clipboard format.
  void Assign(const TCustomStreamClipboardFormat& format);
  // Writes the bytes into a clipboard format.
  void AssignTo(TCustomStreamClipboardFormat& format) const;
  bool IsEmpty() const { return !HasData(); }
  // A chunked stream in read mode over the payload; nil without data. Raises for damaged data.
  TOwned<TZirpStreamWinTypes> CreateZirpStream();
};

// ---- object lists

// Writes List into Format's payload. False when an object could not be written (the payload is then
// empty).
bool SetObjectsInto(TCustomStreamClipboardFormat& format, TSlideShowObjectList* list);
bool SetObjectInto(TCustomStreamClipboardFormat& format, TSlideShowObject* obj);
// A new object list without owner holding the objects of the payload (the caller owns it); nil
// without data or for a payload that is no object list. Objects that cannot be read are left out.
TOwned<TSlideShowObjectList> GetObjectsFrom(const TCustomStreamClipboardFormat& format);

class TSlideShowObjectClipboardFormat : public TCustomStreamClipboardFormat {
 public:
  TSlideShowObjectClipboardFormat() : TCustomStreamClipboardFormat(kSlideShowObjectListFormat) {}
  bool SetObjects(TSlideShowObjectList* list) { return SetObjectsInto(*this, list); }
  bool SetObject(TSlideShowObject* obj) { return SetObjectInto(*this, obj); }
  TOwned<TSlideShowObjectList> GetObjects() const { return GetObjectsFrom(*this); }
};

class TSlideShowObjectDataFormat : public TCustomStreamDataFormat {
 public:
  TSlideShowObjectDataFormat() : TCustomStreamDataFormat(kSlideShowObjectListFormat) {}
  bool SetObjects(TSlideShowObjectList* list) { return SetObjectsInto(*this, list); }
  bool SetObject(TSlideShowObject* obj) { return SetObjectInto(*this, obj); }
  TOwned<TSlideShowObjectList> GetObjects() const { return GetObjectsFrom(*this); }
};

// ---- references inside the process

// Holds the references of a reference payload; the payload's owner keeps one.
class TClipboardReferences {
 public:
  TClipboardReferences() = default;
  TClipboardReferences(const TClipboardReferences&) = delete;
  TClipboardReferences& operator=(const TClipboardReferences&) = delete;
  ~TClipboardReferences() { ReleaseAll(); }
  void Hold(IInterface* intf);
  void ReleaseAll() noexcept;
  std::size_t Count() const { return held_.size(); }

 private:
  std::vector<IInterface*> held_;
};

// Tag, count and addresses of the objects of List.
void WriteReferencePayload(TCustomStreamClipboardFormat& format, const std::vector<void*>& pointers);
// The addresses of a payload of this process; False for one of another process or a damaged one.
bool ReadReferencePayload(const TCustomStreamClipboardFormat& format, std::vector<void*>& pointers);

class TSlideShowObjectRefClipboardFormat : public TCustomStreamClipboardFormat {
 public:
  TSlideShowObjectRefClipboardFormat() : TCustomStreamClipboardFormat(kSlideShowObjectRefListFormat) {}
  ~TSlideShowObjectRefClipboardFormat() override;
  void Clear() override;
  void SetObjects(TSlideShowObjectList* list);
  // A new non-owning list of the referenced objects; nil without data or for another process's.
  TOwned<TSlideShowObjectList> GetObjects() const;

 private:
  TClipboardReferences references_;
};

class TSlideShowObjectRefDataFormat : public TCustomStreamDataFormat {
 public:
  TSlideShowObjectRefDataFormat() : TCustomStreamDataFormat(kSlideShowObjectRefListFormat) {}
  ~TSlideShowObjectRefDataFormat() override;
  void Clear() override;
  void SetObjects(TSlideShowObjectList* list);
  TOwned<TSlideShowObjectList> GetObjects() const;

 private:
  TClipboardReferences references_;
};

class TToolBoxPresetClipboardFormat : public TCustomStreamClipboardFormat {
 public:
  TToolBoxPresetClipboardFormat() : TCustomStreamClipboardFormat(kToolBoxPresetFormat) {}
  ~TToolBoxPresetClipboardFormat() override;
  // Releases the payload's reference, then empties the payload.
  void Clear() override;
  void SetPreset(const Ref<IInterface>& preset);
  // The preset with a reference for the caller; nil without data or for another process's.
  Ref<IInterface> GetPreset() const;

 private:
  TClipboardReferences references_;
};

class TToolBoxPresetDataFormat : public TCustomStreamDataFormat {
 public:
  TToolBoxPresetDataFormat() : TCustomStreamDataFormat(kToolBoxPresetFormat) {}
  ~TToolBoxPresetDataFormat() override;
  void Clear() override;
  void SetPreset(const Ref<IInterface>& preset);
  Ref<IInterface> GetPreset() const;

 private:
  TClipboardReferences references_;
};

class TApplicationHandleClipboardFormat : public TCustomStreamClipboardFormat {
 public:
  TApplicationHandleClipboardFormat() : TCustomStreamClipboardFormat(kApplicationHandleFormat) {}
};
class TApplicationHandleDataFormat : public TCustomStreamDataFormat {
 public:
  TApplicationHandleDataFormat() : TCustomStreamDataFormat(kApplicationHandleFormat) {}
};
class TSlideShowPointerClipboardFormat : public TCustomStreamClipboardFormat {
 public:
  TSlideShowPointerClipboardFormat() : TCustomStreamClipboardFormat(kSlideShowPointerFormat) {}
};
class TSlideShowPointerDataFormat : public TCustomStreamDataFormat {
 public:
  TSlideShowPointerDataFormat() : TCustomStreamDataFormat(kSlideShowPointerFormat) {}
};

}  // namespace ost
