// Shared libraries loaded at run time (plug-ins): the check that a file may be run as code, a look
// into a library's exported symbols that runs nothing, and opening, symbol lookup and closing.
//
// A library is code that runs with the user's rights, so it is loaded only when nobody else could
// have put it there: the file must be a regular file (not a link, a FIFO or a device) owned by the
// user or by root that neither its group nor others may write, in a folder with the same owners that
// neither group nor others may write either. The checks look at what was opened (fstat on the open
// file and folder), and the loader then opens that same open file through /proc/self/fd, so no one
// can swap the file between the check and the load.
//
// A library's module id (HMODULE) is the address its image is mapped at: the loader's handle is not
// known inside the library, the mapping address is (ModuleOfAddress on any address of its own), so
// the program and the library name the module alike.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/SysUtils.h"
#include "platform/Types.h"

namespace ost {

class EDynamicLibraryError : public Exception {
 public:
  using Exception::Exception;
};

inline constexpr const char* SCodeFileOpenError = "Die Datei %s kann nicht geöffnet werden: %s";
inline constexpr const char* SCodeFileNotRegular = "%s ist keine reguläre Datei.";
inline constexpr const char* SCodeFolderNotFolder = "%s ist kein Ordner.";
inline constexpr const char* SCodeFileForeignOwner = "%s gehört weder dem Benutzer noch root.";
inline constexpr const char* SCodeFileWritableByOthers = "%s kann von Gruppe oder anderen Benutzern geändert werden.";
inline constexpr const char* SNoLibrary = "%s ist keine Programmbibliothek für dieses System.";
inline constexpr const char* SLibraryDamaged = "Die Programmbibliothek %s ist beschädigt.";

// Symbol and string tables larger than this are refused before anything is read into memory.
inline constexpr std::uint64_t kMaxElfTableBytes = 64u << 20;
// Section header tables with more entries than this are refused.
inline constexpr std::uint64_t kMaxElfSections = 1u << 16;

// Reads Count bytes at Offset into Buffer; False when they cannot be read completely.
using TReadAt = std::function<bool(std::uint64_t offset, void* buffer, std::size_t count)>;

// True when the ELF shared object of FileSize bytes that Read answers defines a function Name in its
// dynamic symbol table (a global or weak, visible function symbol, not an import). Every offset,
// size and count is checked against FileSize and the limits above before it is used. Raises
// EDynamicLibraryError (SNoLibrary, SLibraryDamaged with DisplayName) for a file that is no shared
// object of this system's word size and byte order, or whose tables lie outside the file.
bool ElfExportsFunction(const TReadAt& read, std::uint64_t fileSize, std::string_view name,
                        std::string_view displayName);

// Where the ELF image of this system's word size and byte order that Read answers ends in its file
// of FileSize bytes: the furthest end of its headers, its program and section header tables, its
// segments and its sections that take bytes. Bytes after it were appended to the image. 0 for a
// file that is no such image or whose tables cannot be read.
std::uint64_t ElfImageEnd(const TReadAt& read, std::uint64_t fileSize);

// A file opened for loading as code and checked while open.
class TCodeFile {
 public:
  // Opens FileName (its last part must not be a link) inside its folder and checks both; raises
  // EDynamicLibraryError with the German reason when the file may not be loaded.
  explicit TCodeFile(const std::string& fileName);
  ~TCodeFile();
  TCodeFile(const TCodeFile&) = delete;
  TCodeFile& operator=(const TCodeFile&) = delete;

  const std::string& FileName() const { return fileName_; }
  std::uint64_t Size() const { return size_; }
  // ElfExportsFunction over the open file.
  bool ExportsFunction(std::string_view name) const;
  // Gives the open file's descriptor up to the caller (TDynamicLibrary::OpenDescriptor takes it).
  int ReleaseDescriptor() { return std::exchange(fd_, -1); }

 private:
  std::string fileName_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// An opened shared library; closing (or destroying) the object closes it.
class TDynamicLibrary {
 public:
  TDynamicLibrary() = default;
  ~TDynamicLibrary() { Close(); }
  TDynamicLibrary(TDynamicLibrary&& o) noexcept;
  TDynamicLibrary& operator=(TDynamicLibrary&& o) noexcept;
  TDynamicLibrary(const TDynamicLibrary&) = delete;
  TDynamicLibrary& operator=(const TDynamicLibrary&) = delete;

  // Loads Path with every symbol bound now and none made visible to other libraries; its start-up
  // code runs. A descriptor path ("/proc/self/fd/N") always loads the file the descriptor names now,
  // also where an earlier library was loaded through the same number. Raises EDynamicLibraryError
  // with the loader's message, in which Path is replaced by DisplayName (when given).
  void Open(const std::string& path, std::string_view displayName = {});
  // Loads the open file Descriptor names through its descriptor path, as Open does, and takes the
  // descriptor over: it stays open while the library is loaded and is closed with it (at once when
  // loading fails). The loader records the library under the descriptor path, and debuggers and the
  // sanitizers' symbolizers open the library's file by that name; closed, its number would soon be
  // given to another file, which they would then read as the library.
  void OpenDescriptor(int descriptor, std::string_view displayName);
  void Close() noexcept;
  bool IsOpen() const { return handle_ != nullptr; }
  // The address of the symbol Name that the library itself exports; nullptr when it has none (a
  // symbol of a library it depends on does not count).
  void* Symbol(const char* name) const;
  template <class F>
  F Function(const char* name) const {
    return reinterpret_cast<F>(Symbol(name));
  }
  // The library's module id (0 while closed).
  HMODULE Module() const { return module_; }

 private:
  void* handle_ = nullptr;
  HMODULE module_ = 0;
  int descriptor_ = -1;  // the descriptor the library was loaded through, when it was taken over
};

// The module id of the library (or program) whose image holds Address; 0 when none does. Inline, so
// that a plug-in finds its own id without linking anything of ours.
inline HMODULE ModuleOfAddress(const void* address) {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0 || !info.dli_fbase) return 0;
  return reinterpret_cast<HMODULE>(info.dli_fbase);
}

// The folder of the running program's file, with a trailing "/"; empty when it cannot be found.
std::string GetProgramFolder();

}  // namespace ost
