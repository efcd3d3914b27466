// The file-access service behind IFileAccess: an ordered list of handlers (packages first, then the
// file system), each asked in turn for a name it accepts. Every operation of the service may be
// called from any thread (see FileAccessInt.h); the handler list and the package list are guarded by
// reader-writer locks, a package opens once under its own lock.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "framework/InterfaceImp.h"
#include "persistence/FileAccessInt.h"
#include "persistence/Packager.h"
#include "persistence/PartialStream.h"

namespace ost {

// One kind of name the service can open. Handlers are made by class reference and owned by the
// service.
class TFileAccessHandler : public TSwitchableReference {
  OST_CLASS(TFileAccessHandler, TSwitchableReference)

 public:
  // Any thread, at once.
  virtual bool CanHandle(const std::string& name);
  virtual TOwned<TStream> OpenStream(const std::string& name, TFileAccessOptionsV1* options);
  virtual bool FileExists(const std::string& name, TFileAccessOptionsV1* options);
};

// A registered package: its path as given, whether it is appended to a host file, and its packager,
// opened on first use and then kept open for reading. Streams handed out are windows that keep what
// they read alive on their own.
class TPackageListItem : public TObject {
  OST_CLASS(TPackageListItem, TObject)

 public:
  TPackageListItem() = default;
  TPackageListItem(std::string path, bool appended) : Path(std::move(path)), Appended(appended) {}

  // Opens the packager unless it is open; a failure is tried again on the next use. Threads that ask
  // at once wait for one opening: the packager is made once.
  virtual bool Open();
  virtual bool Contains(const std::string& innerName);
  virtual TOwned<TStream> GetFileStream(const std::string& innerName);
  // nullptr until opened.
  virtual TPackager* GetPackager() { return opened_.load(std::memory_order_acquire); }
  // Takes over an open packager (before the item is listed).
  void SetPackager(TOwned<TPackager> packager);

  std::string Path;
  bool Appended = false;

 private:
  std::mutex openLock_;
  TOwned<TPackager> packager_;
  std::atomic<TPackager*> opened_{nullptr};
};

// Names of the form "package path|inner name".
class TPackageFileAccessHandler : public Implements<TFileAccessHandler, IFileInfoSource> {
  OST_CLASS(TPackageFileAccessHandler, TFileAccessHandler)

 public:
  bool CanHandle(const std::string& name) override { return IsPackagePath(name); }
  TOwned<TStream> OpenStream(const std::string& name, TFileAccessOptionsV1* options) override;
  bool FileExists(const std::string& name, TFileAccessOptionsV1* options) override;
  Ref<IFileInfo> GetFileInfo(const std::string& fileName, TFileAccessOptionsV1* options) override;

  // Only an existing file is registered; its packager is not opened yet.
  virtual bool RegisterPackage(const std::string& fileName, bool appended);
  virtual bool IsPackagePath(const std::string& name);
  // Splits at the first "|"; False when there is none.
  virtual bool SplitPackagePath(const std::string& name, std::string& packagePath, std::string& innerName);
  // With a package path: the first package registered under it (paths compared as written, without
  // regard to case), when it holds the inner name. Without: the first package in registration order
  // that holds it. nullptr when none. The item lives as long as the handler.
  virtual TPackageListItem* FindPackage(const std::string& innerName, const std::string& packagePath);
  virtual bool RegisterPackageFile(const std::string& fileName) { return RegisterPackage(fileName, false); }
  virtual bool RegisterAppendedPackage(const std::string& fileName) { return RegisterPackage(fileName, true); }
  // Takes over an open packager under Name; False (and not taken) when it is not open for reading.
  virtual bool AddPackager(TPackager* packager, const std::string& name);

 private:
  void AddPackage(TOwned<TPackageListItem> item);

  std::shared_mutex packagesLock_;
  std::vector<TOwned<TPackageListItem>> packages_;
};

// Plain paths, searched in the options' folders.
class TFileSystemFileAccessHandler : public Implements<TFileAccessHandler, IFileInfoSource> {
  OST_CLASS(TFileSystemFileAccessHandler, TFileAccessHandler)

 public:
  bool CanHandle(const std::string& name) override;
  TOwned<TStream> OpenStream(const std::string& name, TFileAccessOptionsV1* options) override;
  bool FileExists(const std::string& name, TFileAccessOptionsV1* options) override;
  Ref<IFileInfo> GetFileInfo(const std::string& fileName, TFileAccessOptionsV1* options) override;

  // The full name of the file: the name as given when it exists, else the first hit in the search
  // folders; empty when none.
  static std::string ResolveFileName(const std::string& name, const TFileAccessOptionsV1* options);
};

// The fields of a file's information; the descendants fill them.
class TFileInfo : public Implements<TInterfacedObject, IFileInfo> {
  OST_CLASS(TFileInfo, TInterfacedObject)

 public:
  std::string GetFileName() override { return FileName; }
  std::int32_t GetAttributes() override { return Attributes; }
  TDateTime GetCreationTime() override { return CreationTime; }
  TDateTime GetCreationTimeUTC() override { return CreationTimeUTC; }
  std::string GetExtension() override { return Extension; }
  bool GetReadOnly() override { return ReadOnly; }
  TDateTime GetLastAccessTime() override { return LastAccessTime; }
  TDateTime GetLastAccessTimeUTC() override { return LastAccessTimeUTC; }
  TDateTime GetLastWriteTime() override { return LastWriteTime; }
  TDateTime GetLastWriteTimeUTC() override { return LastWriteTimeUTC; }
  std::int64_t GetSize() override { return Size; }
  std::string GetName() override { return Name; }
  bool GetExists() override { return Exists; }
  TOwned<TStream> OpenRead() override { return nullptr; }
  TOwned<TStream> OpenWrite() override { return nullptr; }

  std::string FileName;
  std::int32_t Attributes = 0;
  TDateTime CreationTime = 0, CreationTimeUTC = 0;
  std::string Extension;
  bool ReadOnly = true;
  TDateTime LastAccessTime = 0, LastAccessTimeUTC = 0;
  TDateTime LastWriteTime = 0, LastWriteTimeUTC = 0;
  std::int64_t Size = 0;
  std::string Name;
  bool Exists = false;

  // The six times of a file on disk; False when it cannot be examined.
  bool TakeTimesOf(const std::string& path);
};

// A file inside a package. It keeps what the package is read from, so it opens also after the
// package or the service is gone.
class TPackageFileInfo : public TFileInfo {
  OST_CLASS(TPackageFileInfo, TFileInfo)

 public:
  TPackageFileInfo() = default;
  // The item's bytes: Size bytes at Start of Source.
  TPackageFileInfo(Ref<TReadAtSource> source, std::int64_t start)
      : source_(std::move(source)), start_(start) {}
  TOwned<TStream> OpenRead() override;

 private:
  Ref<TReadAtSource> source_;
  std::int64_t start_ = 0;
};

class TStandardFileInfo : public TFileInfo {
  OST_CLASS(TStandardFileInfo, TFileInfo)

 public:
  TOwned<TStream> OpenRead() override;
  TOwned<TStream> OpenWrite() override;
};

class TFileAccess
    : public Implements<TInterfacedObject, IFileAccess, IFileAccessExtended, IPackageRegistry, IFileInfoSource> {
  OST_CLASS(TFileAccess, TInterfacedObject)

 public:
  // The package handler first, the file-system handler second.
  TFileAccess();

  TOwned<TStream> OpenStream(const std::string& fileName) override { return OpenStreamEx(fileName, nullptr); }
  bool FileExists(const std::string& fileName) override { return FileExistsEx(fileName, nullptr); }

  void AddHandler(TClass handlerClass) override;
  void RemoveHandler(TClass handlerClass) override;
  // The first stream of a handler that accepts the name.
  TOwned<TStream> OpenStreamEx(const std::string& fileName, TFileAccessOptionsV1* options) override;
  bool FileExistsEx(const std::string& fileName, TFileAccessOptionsV1* options) override;

  // False when the package handler was removed.
  bool RegisterPackageFile(const std::string& fileName) override;
  bool RegisterAppendedPackage(const std::string& fileName) override;
  bool AddPackager(TObject* packager, const std::string& name) override;

  // The info of the first accepting handler that finds the file, else of the last one asked.
  Ref<IFileInfo> GetFileInfo(const std::string& fileName, TFileAccessOptionsV1* options) override;

  // The handlers as they are now, in order.
  std::vector<TFileAccessHandler*> Handlers() const;

 private:
  // With handlersLock_ held.
  int IndexOfHandler(TClass handlerClass) const;
  TPackageFileAccessHandler* PackageHandler() const;

  mutable std::shared_mutex handlersLock_;
  std::vector<TOwned<TFileAccessHandler>> handlers_;
};

}  // namespace ost
