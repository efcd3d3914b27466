// The package container: whole files bundled into one chunked stream of format type 1296, as a file
// of its own, inside any stream, or appended to another file (the program's own executable carries its
// default documents that way).
//
// Layout: the 32-byte chunked-stream header (type 1296, version 256, two chunks per file, size fields
// = the package's length, trailer included when appended); per file a data chunk (ID 257, the file's
// bytes unchanged) followed by an item chunk (ID 256: String "TPackageFileListItem", then one
// sub-chunk without identifier holding Int64 Offset, Int64 Size, String Name). Offset counts from the
// first byte of the package header. An appended package ends with a 20-byte trailer: "EPKG", Int64
// package start in the host file, Int64 window size (the package's chunks plus the first 12 bytes of
// the trailer).
//
// Writers never change a file in place: a package file, an extracted file and a host file that gets a
// package appended are written to a temporary file beside the target that replaces it only when
// everything was written (Close, ExtractFile). Readers refuse any item whose bytes would lie outside
// the package, so a package never serves bytes of its host file or beyond its end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "persistence/ZirpStreamWinTypes.h"
#include "platform/ObjectList.h"
#include "platform/Persistent.h"
#include "platform/StringList.h"

namespace ost {

class TPartialStream;
class TReadAtSource;
class TReadAtWindow;

inline constexpr std::int32_t kPackageFormatType = 1296;
inline constexpr std::int32_t kPackageFormatVersion = 256;
inline constexpr std::int32_t kPackageItemChunkID = 256;
inline constexpr std::int32_t kPackageDataChunkID = 257;
inline constexpr std::int32_t kPackageTrailerSize = 20;
// The part of the trailer that the trailer's window size counts: magic and package start.
inline constexpr std::int32_t kPackageTrailerCounted = 12;
inline constexpr char kPackageTrailerMagic[4] = {'E', 'P', 'K', 'G'};

// One file of a package: where its bytes lie and the name it is found by.
class TPackageFileListItem : public TPersistent {
  OST_CLASS(TPackageFileListItem, TPersistent)

 public:
  TPackageFileListItem() = default;
  explicit TPackageFileListItem(std::string name) : Name(std::move(name)) {}

  // One sub-chunk without identifier: Offset, Size, Name. False on any error.
  virtual bool SaveToZirpStream(IZirpStream& stream);
  virtual bool LoadFromZirpStream(IZirpStream& stream);

  // As given when the file was added (it may hold a folder part, with "\" or "/").
  std::string Name;
  std::int64_t Size = 0;
  std::int64_t Offset = 0;
};

// A list of package items; the packager's list owns them, filtered lists do not.
class TFileList : public TObjectList {
  OST_CLASS(TFileList, TObjectList)

 public:
  TFileList() = default;
  explicit TFileList(bool ownsObjects) : TObjectList(ownsObjects) {}

  TPackageFileListItem* GetItem(int index) const {
    return static_cast<TPackageFileListItem*>(TObjectList::GetItem(index));
  }
  // The first item whose name equals Name without regard to case, or nullptr.
  TPackageFileListItem* FindByName(std::string_view name) const;
  // A new non-owning list of the items whose bare name (the part after the last "\" or "/") matches
  // at least one mask (wildcards, without regard to case), in list order. Masks: one a line.
  std::unique_ptr<TFileList> FilterByMaskText(std::string_view masks) const;
  std::unique_ptr<TFileList> FilterByMasks(const TStringList& masks) const;
  // nullptr when the list is empty.
  TPackageFileListItem* First() const { return GetCount() ? GetItem(0) : nullptr; }
  TPackageFileListItem* Last() const { return GetCount() ? GetItem(GetCount() - 1) : nullptr; }
};

// Writes, reads and extracts packages. Every operation answering bool reports failure by false, never
// by an exception; those answering streams give nullptr.
//
// Threads: while the packager is open for reading (psOpen, psOpenAppended), any thread may call
// GetFileStream, GetItemStream, GetStreamByIndex, GetFileSize, ExtractFile, Source and Items
// (read only) at once; opening, closing and writing belong to one thread with nobody else using the
// packager meanwhile. The streams handed out for reading read with positioned reads and keep what
// they read alive, so each of them may be used from any one thread, also after the packager is
// closed or freed.
class TPackager : public TObject {
  OST_CLASS(TPackager, TObject)

 public:
  enum TState : std::uint8_t {
    psClosed = 0,
    psOpen = 1,          // open for reading
    psOpenAppended = 2,  // open for reading a package appended to a host file
    psCreated = 3,       // created for writing
    psAppending = 4,     // appending to a host file
  };

  TPackager();
  ~TPackager() override;

  // Low-level writers at the current position: the data chunk of Source (rewound and copied whole;
  // Item's Offset and Size are set) and the item chunk of Item. Each counts its chunk; a failure
  // takes back what it wrote.
  virtual bool WriteFileChunk(TStream& source, TPackageFileListItem& item);
  virtual bool WriteItemChunk(TPackageFileListItem& item);
  // Reads the item chunks; true only when every one of them was read and the package is whole: its
  // header counts no fewer than 0 chunks and records the package's size (the trailer included when
  // appended), and the counted chunks account for every byte up to the package's end.
  virtual bool ReadItems();

  // Adds a file under Item (a new item named FileName when nullptr). Item is taken over: it joins
  // Items on success and is freed on failure.
  virtual bool AddFile(const std::string& fileName, TPackageFileListItem* item = nullptr);
  // AddFile for every line; answers how many succeeded.
  virtual int AddFiles(const TStringList& files);
  virtual bool AddStream(TStream& source, TPackageFileListItem* item);
  // Open-ended add: answers a window (owned by the packager) at the data position, of size 0 and not
  // growable; the caller switches Growable on and writes the file's bytes into it, then calls
  // EndAddStream. nullptr (Item freed) when an add is already open or nothing is being written.
  virtual TPartialStream* BeginAddStream(TPackageFileListItem* item);
  // Finishes the open add: data chunk, then item chunk. The item does not join Items.
  virtual bool EndAddStream();

  // Creates (replaces) the package file; it takes the place of the old file only when Close succeeds.
  virtual bool CreatePackageFile(const std::string& fileName);
  // Starts a package at position 0 of Stream (not owned).
  virtual bool CreatePackage(TStream* stream);
  // Appends a package to a copy of the host file, which replaces the host when Close succeeds.
  virtual bool AppendToFile(const std::string& hostFileName);
  // Ends writing (trailer, then header) or reading; Items is cleared and the state is closed.
  virtual bool Close();
  // Closes without finishing what is being written: a package file or a host file being written stays
  // as it was before (a caller's own stream keeps what was written into it).
  void Abandon();

  virtual bool OpenPackageFile(const std::string& fileName);
  // Reads the package at position 0 of Stream (not owned; it must outlive the packager and every
  // stream the packager hands out). Reads of Stream are serialised and put its position back.
  virtual bool OpenPackage(TStream* stream);
  // Reads the package appended to the file, found by its trailer.
  virtual bool OpenAppendedPackage(const std::string& fileName);
  // The file's last 20 bytes begin with "EPKG". False on any error.
  virtual bool HasAppendedPackage(const std::string& fileName);

  // A window onto the item's bytes, owned by the caller. Open for reading: a TReadAtWindow that stays
  // valid on its own. Being written: a window onto the package being written, valid while the
  // packager stays open. nullptr when there is no such item or its bytes do not lie inside the
  // package.
  virtual TOwned<TStream> GetFileStream(std::string_view name);
  virtual TOwned<TStream> GetItemStream(const TPackageFileListItem& item);
  virtual TOwned<TStream> GetStreamByIndex(int index);
  // Writes the item's bytes to FileName (given by the caller, never derived from the stored name),
  // through a temporary file that replaces FileName only when everything was written.
  virtual bool ExtractFile(const TPackageFileListItem& item, const std::string& fileName);

  // The item's size, 0 when there is no such item.
  std::int64_t GetFileSize(std::string_view name) const;

  // Open for reading: what the item windows read from, and where the package starts in it.
  // nullptr otherwise.
  const Ref<TReadAtSource>& Source() const { return source_; }
  std::int64_t SourceStart() const { return sourceStart_; }

  // Why the last open failed when an error of the chunked stream ended it ("Falsches Dateiformat!"
  // for a package that is not whole); empty otherwise.
  const std::string& ReadError() const { return readError_; }
  // Why the file being written (package, host's copy, or the file of the last ExtractFile) could not
  // be written, as the system says it ("No space left on device"); empty while no write failed.
  std::string WriteError() const;

  TState State() const { return state_; }
  std::int64_t PackageStart() const { return packageStart_; }
  const TFileList& Items() const { return items_; }

 private:
  bool Writing() const { return state_ == psCreated || state_ == psAppending; }
  TStream& PackageStream();
  void StartPackage(TStream* stream);
  // Reads the package of Extent bytes at Start of Source, whose header records HeaderSize bytes.
  bool ReadPackage(const Ref<TReadAtSource>& source, std::int64_t start, std::int64_t extent, std::int64_t headerSize);
  // The data chunk and the item chunk without counting them.
  void PutDataChunk(TStream& source, TPackageFileListItem& item);
  void PutItemChunk(TPackageFileListItem& item);
  // Cuts the package back to Start after a failed write.
  void TakeBack(std::int64_t start) noexcept;
  void DropAdd() noexcept;
  void FreeStreams() noexcept;
  bool abandon_ = false;
  // The size the header of the package being opened must record.
  std::int64_t headerSize_ = -1;
  std::string readError_;
  std::string writeError_;

  TState state_ = psClosed;
  std::int64_t packageStart_ = 0;
  TFileList items_{true};
  TOwned<TStream> ownFile_;        // the package file or the host's copy being written
  TOwned<TPartialStream> hostWindow_;  // the package's part of the host's copy being written
  Ref<TReadAtSource> source_;      // read: the package or host file, or the caller's stream
  std::int64_t sourceStart_ = 0;
  TOwned<TReadAtWindow> readWindow_;  // read: the package's part of the source
  TOwned<TPartialStream> addWindow_;
  TOwned<TPackageFileListItem> addItem_;
  std::int64_t addChunkStart_ = 0;
  TOwned<TZirpStreamWinTypes> chunkStream_;
};

}  // namespace ost
