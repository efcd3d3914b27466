// The file-access service: every document, picture and settings file is opened by name through it. A
// name that holds "|" denotes a file inside a package ("package path|inner name", split at the first
// "|"; "|inner name" asks every registered package); any other name is a plain path, searched in the
// folders the caller supplies.
//
// Threads: every operation of these interfaces may be called from any thread at once (the service
// locks what it shares), except that a handler is added or removed while the service is used only at
// the price of waiting for every call under way. A stream handed out belongs to its caller and is
// used by one thread at a time; streams of package items read with positioned reads and keep what
// they read alive, so they stay valid after the package, the file information or the service is
// released.
//
// Streams come in owner handles (TOwned): a package item's stream is a counted stream made
// owner-managed by its handle, so a reference taken on its IStream (a chunked stream opened over it,
// for instance) never frees it under its owner, and letting go of the handle while such a reference
// remains leaves the stream to that reference.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/StringListInt.h"
#include "platform/FloatTypes.h"
#include "platform/Interface.h"
#include "platform/Streams.h"

namespace ost {

// The options record that openers take by pointer (nullptr allowed).
inline constexpr std::int32_t kFileAccessOptionsV1Size = 12;
struct TFileAccessOptionsV1 {
  // The fields below are read or written only when Size is at least kFileAccessOptionsV1Size.
  std::int32_t Size = kFileAccessOptionsV1Size;
  // Folders in which a relative plain name is searched, in order.
  std::vector<std::string> SearchPaths;
  // Out: the extension (with its dot) of the file actually opened.
  std::string FileExt;
};

// File attributes as the file system reports them.
inline constexpr std::int32_t faReadOnly = 0x01;

// What is known of one file. Times are the platform's date-time values at the 2-second resolution of
// file dates.
class IFileInfo : public IInterface {
  OST_INTERFACE(IInterface, "{167A95A1-BAC6-4AF7-B266-484D464D2D10}")
  // The name asked for; for a plain file found on disk its resolved full path.
  virtual std::string GetFileName() = 0;
  // faReadOnly for a file inside a package.
  virtual std::int32_t GetAttributes() = 0;
  virtual TDateTime GetCreationTime() = 0;
  virtual TDateTime GetCreationTimeUTC() = 0;
  virtual std::string GetExtension() = 0;
  // True for package files, read-only files, and in an object that found nothing.
  virtual bool GetReadOnly() = 0;
  virtual TDateTime GetLastAccessTime() = 0;
  virtual TDateTime GetLastAccessTimeUTC() = 0;
  virtual TDateTime GetLastWriteTime() = 0;
  virtual TDateTime GetLastWriteTimeUTC() = 0;
  virtual std::int64_t GetSize() = 0;
  // The bare file name; for a package file the inner name.
  virtual std::string GetName() = 0;
  virtual bool GetExists() = 0;
  // A stream for reading (nullptr when the file is absent).
  virtual TOwned<TStream> OpenRead() = 0;
  // A plain file that is not read-only, opened for reading and writing; nullptr otherwise.
  virtual TOwned<TStream> OpenWrite() = 0;
};

class IFileAccess : public IInterface {
  OST_INTERFACE(IInterface, "{A6C49E8B-58C1-4A32-AD59-19F51306684E}")
  // The caller owns the stream; nullptr when no handler opens the name.
  virtual TOwned<TStream> OpenStream(const std::string& fileName) = 0;
  virtual bool FileExists(const std::string& fileName) = 0;
};

class IFileAccessExtended : public IInterface {
  OST_INTERFACE(IInterface, "{A0C75C92-2D8C-46AA-89E4-B6F35A3B7A50}")
  // HandlerClass must derive from TFileAccessHandler; a class already present is not added twice.
  virtual void AddHandler(TClass handlerClass) = 0;
  virtual void RemoveHandler(TClass handlerClass) = 0;
  virtual TOwned<TStream> OpenStreamEx(const std::string& fileName, TFileAccessOptionsV1* options) = 0;
  virtual bool FileExistsEx(const std::string& fileName, TFileAccessOptionsV1* options) = 0;
};

class IPackageRegistry : public IInterface {
  OST_INTERFACE(IInterface, "{3851828A-6FF9-41C1-8275-414F6362B68B}")
  // Registers an existing package file (opened on first use); False when the file does not exist.
  virtual bool RegisterPackageFile(const std::string& fileName) = 0;
  // The same for a file with a package appended (the program's own file, for instance).
  virtual bool RegisterAppendedPackage(const std::string& fileName) = 0;
  // Takes over an open TPackager under Name; False for anything else.
  virtual bool AddPackager(TObject* packager, const std::string& name) = 0;
};

class IFileInfoSource : public IInterface {
  OST_INTERFACE(IInterface, "{2AB9339B-ADC7-4683-98F2-4F2A707ACA3B}")
  virtual Ref<IFileInfo> GetFileInfo(const std::string& fileName, TFileAccessOptionsV1* options) = 0;
};

// A source of search folders for the openers that take one (a document's folders, for instance).
class IFileSearchPaths : public IInterface {
  OST_INTERFACE(IInterface, "{E6FAB095-2AA9-4307-8C52-84F054A7F854}")
  // The folder names, one an item.
  virtual Ref<IStringList> GetSearchPaths() = 0;
};

}  // namespace ost
