/*
 * Reads ELF headers through a TReadAt callback to tell whether a file exports a function and where
 * its image ends, opens and checks plug-in files, and loads them with the system loader. Every
 * offset and count read from a file passes InsideFile and the size limits before it is used, so a
 * short or hostile file ends in an exception or a 0 rather than an out-of-range read. TCodeFile
 * opens and checks the file, then gives its descriptor to TDynamicLibrary::OpenDescriptor, which
 * loads it through the /proc/self/fd path. Symbol then keeps only addresses inside the library's
 * own mapping.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace ost {

namespace {

using Ehdr = ElfW(Ehdr);
using Shdr = ElfW(Shdr);
using Sym = ElfW(Sym);

// Files whose word size or byte order differs from the running program's are refused, because
// their headers are read as this build's ElfW structs.
constexpr unsigned char kHostClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kHostData = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// Offset + Count * Size lies inside the file (no overflow).
bool InsideFile(std::uint64_t offset, std::uint64_t count, std::uint64_t size, std::uint64_t fileSize) {
  // Refuses a product that would overflow 64 bits: with count 2^61 and size 16 the count exceeds
  // UINT64_MAX / 16, so the answer is false.
  if (size != 0 && count > UINT64_MAX / size) return false;
  const std::uint64_t bytes = count * size;
  // Offset is checked first, so fileSize - offset cannot wrap below zero.
  return offset <= fileSize && bytes <= fileSize - offset;
}

// Reads Count entries as raw T values. A failed read answers an empty table, so callers treat an
// empty result for a nonzero count as a read failure; a count of 0 reads nothing.
template <class T>
std::vector<T> ReadTable(const TReadAt& read, std::uint64_t offset, std::uint64_t count) {
  std::vector<T> table(static_cast<std::size_t>(count));
  if (count && !read(offset, table.data(), table.size() * sizeof(T))) table.clear();
  return table;
}

std::string ErrnoText(int error) { return std::strerror(error); }

// The checks on an open file or folder; raises with the reason.
void CheckOwnerAndMode(const struct stat& st, bool folder, const std::string& name) {
  if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
    throw EDynamicLibraryError(Format(folder ? SCodeFolderNotFolder : SCodeFileNotRegular, {name}));
  if (st.st_uid != 0 && st.st_uid != geteuid()) throw EDynamicLibraryError(Format(SCodeFileForeignOwner, {name}));
  if (st.st_mode & (S_IWGRP | S_IWOTH)) throw EDynamicLibraryError(Format(SCodeFileWritableByOthers, {name}));
}

}  // namespace

bool ElfExportsFunction(const TReadAt& read, std::uint64_t fileSize, std::string_view name,
                        std::string_view displayName) {
  const std::string shown(displayName);
  const auto damaged = [&] { return EDynamicLibraryError(Format(SLibraryDamaged, {shown})); };
  Ehdr header{};
  // Only shared objects (ET_DYN) of the host's class and byte order pass; anything else is
  // reported as no library rather than as damaged.
  if (fileSize < sizeof header || !read(0, &header, sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != kHostClass ||
      header.e_ident[EI_DATA] != kHostData || header.e_type != ET_DYN)
    throw EDynamicLibraryError(Format(SNoLibrary, {shown}));
  // Section headers are copied straight into Shdr structs, so any other entry size would misread
  // every field.
  if (header.e_shoff == 0 || header.e_shentsize != sizeof(Shdr)) throw damaged();

  // Section count: past 0xff00 sections the count stands in the first section header.
  std::uint64_t sectionCount = header.e_shnum;
  if (sectionCount == 0) {
    Shdr first{};
    if (!InsideFile(header.e_shoff, 1, sizeof first, fileSize) || !read(header.e_shoff, &first, sizeof first))
      throw damaged();
    sectionCount = first.sh_size;
  }
  // A count still 0 after the look into the first header means there is no section table to
  // search.
  if (sectionCount == 0 || sectionCount > kMaxElfSections ||
      !InsideFile(header.e_shoff, sectionCount, sizeof(Shdr), fileSize))
    throw damaged();
  const std::vector<Shdr> sections = ReadTable<Shdr>(read, header.e_shoff, sectionCount);
  if (sections.empty()) throw damaged();

  bool anySymbolTable = false;
  for (const Shdr& symbols : sections) {
    if (symbols.sh_type != SHT_DYNSYM) continue;
    anySymbolTable = true;
    // The symbol table must hold whole Sym entries and name an existing section as its string
    // table before either is read.
    if (symbols.sh_entsize != sizeof(Sym) || symbols.sh_size % sizeof(Sym) != 0 ||
        symbols.sh_size > kMaxElfTableBytes || symbols.sh_link >= sectionCount ||
        !InsideFile(symbols.sh_offset, 1, symbols.sh_size, fileSize))
      throw damaged();
    const Shdr& strings = sections[symbols.sh_link];
    if (strings.sh_type != SHT_STRTAB || strings.sh_size > kMaxElfTableBytes ||
        !InsideFile(strings.sh_offset, 1, strings.sh_size, fileSize))
      throw damaged();
    const std::vector<Sym> table = ReadTable<Sym>(read, symbols.sh_offset, symbols.sh_size / sizeof(Sym));
    const std::vector<char> names = ReadTable<char>(read, strings.sh_offset, strings.sh_size);
    // ReadTable answers empty on a short read, so an empty table for a nonzero size means the
    // bytes could not be read.
    if ((symbols.sh_size && table.empty()) || (strings.sh_size && names.empty())) throw damaged();
    for (const Sym& symbol : table) {
      // Undefined symbols are imports from other libraries and are skipped, as are name offsets
      // past the string table.
      if (symbol.st_name >= names.size() || symbol.st_shndx == SHN_UNDEF) continue;
      const char* begin = names.data() + symbol.st_name;
      // The terminator is searched only within the table, so a name running to the table's end
      // without a NUL is skipped rather than read past it.
      const void* end = std::memchr(begin, 0, names.size() - symbol.st_name);
      if (!end || std::string_view(begin, static_cast<const char*>(end) - begin) != name) continue;
      const unsigned type = ELF64_ST_TYPE(symbol.st_info);
      const unsigned bind = ELF64_ST_BIND(symbol.st_info);
      const unsigned visibility = ELF64_ST_VISIBILITY(symbol.st_other);
      // Only function and indirect-function symbols that are global or weak and visible from
      // outside (default or protected) count as exports.
      if ((type == STT_FUNC || type == STT_GNU_IFUNC) && (bind == STB_GLOBAL || bind == STB_WEAK) &&
          (visibility == STV_DEFAULT || visibility == STV_PROTECTED))
        return true;
    }
  }
  // A shared object with no dynamic symbol table at all is reported as damaged; one whose tables
  // merely lack Name answers false.
  if (!anySymbolTable) throw damaged();
  return false;
}

// Unlike ElfExportsFunction, this does not demand ET_DYN and never raises: every problem answers
// 0.
std::uint64_t ElfImageEnd(const TReadAt& read, std::uint64_t fileSize) {
  using Phdr = ElfW(Phdr);
  Ehdr header{};
  if (fileSize < sizeof header || !read(0, &header, sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != kHostClass ||
      header.e_ident[EI_DATA] != kHostData)
    return 0;
  // The end starts at the ELF header's size, so a file with no tables still ends after its header.
  std::uint64_t end = sizeof header;
  const auto reach = [&](std::uint64_t offset, std::uint64_t bytes) {
    // An extent whose end would overflow is ignored instead of wrapping to a small value.
    if (offset <= UINT64_MAX - bytes) end = std::max(end, offset + bytes);
  };
  if (header.e_phnum != 0) {
    if (header.e_phentsize != sizeof(Phdr) || !InsideFile(header.e_phoff, header.e_phnum, sizeof(Phdr), fileSize))
      return 0;
    const std::vector<Phdr> segments = ReadTable<Phdr>(read, header.e_phoff, header.e_phnum);
    if (segments.empty()) return 0;
    // The product cannot overflow here, because InsideFile has already accepted it.
    reach(header.e_phoff, header.e_phnum * sizeof(Phdr));
    for (const Phdr& segment : segments) reach(segment.p_offset, segment.p_filesz);
  }
  if (header.e_shoff != 0 && header.e_shnum != 0) {
    if (header.e_shentsize != sizeof(Shdr) ||
        !InsideFile(header.e_shoff, header.e_shnum, sizeof(Shdr), fileSize))
      return 0;
    const std::vector<Shdr> sections = ReadTable<Shdr>(read, header.e_shoff, header.e_shnum);
    if (sections.empty()) return 0;
    reach(header.e_shoff, header.e_shnum * sizeof(Shdr));
    for (const Shdr& section : sections)
      if (section.sh_type != SHT_NOBITS) reach(section.sh_offset, section.sh_size);
  }
  return end;
}

// Splits the name at its last slash, for example "/usr/lib/a.so" into "/usr/lib" and "a.so",
// "a.so" into "." and "a.so", and "/a.so" into "/" and "a.so".
TCodeFile::TCodeFile(const std::string& fileName) : fileName_(fileName) {
  const std::size_t slash = fileName.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? std::string("/")
                                                        : fileName.substr(0, slash);
  const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  // The folder is opened and checked first, and the file is then opened relative to that
  // descriptor, so the folder that was checked is the one the file is looked up in.
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) throw EDynamicLibraryError(Format(SCodeFileOpenError, {folder, ErrnoText(errno)}));
  struct stat st {};
  try {
    if (fstat(dirFd, &st) != 0) throw EDynamicLibraryError(Format(SCodeFileOpenError, {folder, ErrnoText(errno)}));
    CheckOwnerAndMode(st, true, folder);
    // O_NOFOLLOW: a link in the last part fails with ELOOP; O_NONBLOCK: a FIFO never blocks the open.
    fd_ = ::openat(dirFd, base.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
      const int error = errno;
      if (error == ELOOP) throw EDynamicLibraryError(Format(SCodeFileNotRegular, {fileName}));
      throw EDynamicLibraryError(Format(SCodeFileOpenError, {fileName, ErrnoText(error)}));
    }
    // The second fstat reuses st, so after the try block st describes the file and supplies size_.
    if (fstat(fd_, &st) != 0) throw EDynamicLibraryError(Format(SCodeFileOpenError, {fileName, ErrnoText(errno)}));
    CheckOwnerAndMode(st, false, fileName);
  } catch (...) {
    ::close(dirFd);
    // A constructor that throws runs no destructor, so a file that opened but failed its checks is
    // closed here.
    if (fd_ >= 0) ::close(fd_);
    throw;
  }
  ::close(dirFd);
  size_ = static_cast<std::uint64_t>(st.st_size);
}

TCodeFile::~TCodeFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool TCodeFile::ExportsFunction(std::string_view name) const {
  const int fd = fd_;
  // Loops until Count bytes have arrived, because pread may return fewer. It retries on EINTR and
  // answers false on an error or at end of file (n == 0). pread leaves the descriptor's file
  // offset untouched.
  const TReadAt read = [fd](std::uint64_t offset, void* buffer, std::size_t count) {
    auto* out = static_cast<char*>(buffer);
    while (count > 0) {
      const ssize_t n = ::pread(fd, out, count, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      out += n;
      offset += static_cast<std::uint64_t>(n);
      count -= static_cast<std::size_t>(n);
    }
    return true;
  };
  return ElfExportsFunction(read, size_, name, fileName_);
}

// The source is left closed (no handle, module 0, descriptor -1), so its destructor's Close
// releases nothing.
TDynamicLibrary::TDynamicLibrary(TDynamicLibrary&& o) noexcept
    : handle_(std::exchange(o.handle_, nullptr)),
      module_(std::exchange(o.module_, 0)),
      descriptor_(std::exchange(o.descriptor_, -1)) {}

TDynamicLibrary& TDynamicLibrary::operator=(TDynamicLibrary&& o) noexcept {
  // Without the self-check, Close would unload the library that is about to be taken over.
  if (this != &o) {
    Close();
    handle_ = std::exchange(o.handle_, nullptr);
    module_ = std::exchange(o.module_, 0);
    descriptor_ = std::exchange(o.descriptor_, -1);
  }
  return *this;
}

namespace {

// Whether the library behind Handle is the file at Path (followed to what it names).
bool HandleIsFile(void* handle, const std::string& path) {
  struct link_map* map = nullptr;
  struct stat want {}, got {};
  // When either file cannot be examined, the answer is true, which ends the retry loop in Open
  // with the handle it has.
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || ::stat(path.c_str(), &want) != 0 ||
      ::stat(map->l_name, &got) != 0)
    return true;  // nothing to tell them apart by: taken as it is
  // stat follows the /proc descriptor link, so device and inode compare the file the descriptor
  // names now with the file the loader recorded.
  return want.st_dev == got.st_dev && want.st_ino == got.st_ino;
}

}  // namespace

void TDynamicLibrary::Open(const std::string& given, std::string_view displayName) {
  Close();
  // The loader answers a name it has seen before with the library it then loaded, without opening
  // the file. A descriptor path ("/proc/self/fd/7") names another file once the descriptor is closed
  // and its number given out again, so a second library loaded through that number would come back
  // as the first: the path is then spelled differently (it names the same file) until the loader
  // opens the file itself.
  std::string path = given;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  constexpr std::string_view kProc = "/proc/";
  // Only /proc paths are respelled, at most 16 times; any other path keeps the loader's first
  // answer.
  for (int i = 0; handle && path.rfind(kProc, 0) == 0 && !HandleIsFile(handle, given) && i < 16; ++i) {
    dlclose(handle);
    // For example, "/proc/self/fd/7" becomes "/proc/./self/fd/7" and then "/proc/././self/fd/7",
    // each naming the same file under a new spelling.
    path.insert(kProc.size(), "./");
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (!handle) {
    const char* error = dlerror();
    // The path stands in as the message when the loader gives no error text.
    std::string message = error ? error : path;
    // The search resumes after the inserted text, so a display name that contains the path is not
    // replaced again.
    if (!displayName.empty())
      for (std::size_t at = message.find(path); at != std::string::npos;
           at = message.find(path, at + displayName.size()))
        message.replace(at, path.size(), displayName);
    throw EDynamicLibraryError(message);
  }
  // The module id is the mapping address of the library's own image, found through an address that
  // surely lies inside it: its dynamic section.
  struct link_map* map = nullptr;
  HMODULE module = 0;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map) module = ModuleOfAddress(map->l_ld);
  // The handle is closed before raising, so a library whose module cannot be found does not stay
  // loaded.
  if (module == 0) {
    dlclose(handle);
    throw EDynamicLibraryError(Format(SLibraryDamaged, {displayName.empty() ? path : std::string(displayName)}));
  }
  // The members are set only after every check has passed; the Close at the start has already
  // emptied them.
  handle_ = handle;
  module_ = module;
}

void TDynamicLibrary::OpenDescriptor(int descriptor, std::string_view displayName) {
  try {
    Open("/proc/self/fd/" + std::to_string(descriptor), displayName);
  } catch (...) {
    ::close(descriptor);
    throw;
  }
  // The descriptor is stored only after Open succeeds. Open's own Close would otherwise close it,
  // and on failure the catch above has already closed it.
  descriptor_ = descriptor;
}

void TDynamicLibrary::Close() noexcept {
  if (handle_) dlclose(std::exchange(handle_, nullptr));
  module_ = 0;
  if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
}

void* TDynamicLibrary::Symbol(const char* name) const {
  if (!handle_) return nullptr;
  // The loader also searches the libraries this one depends on; only its own exports count.
  void* address = dlsym(handle_, name);
  // An address from a dependency maps to another module id and is dropped.
  return address && ModuleOfAddress(address) == module_ ? address : nullptr;
}

std::string GetProgramFolder() {
  // readlink writes no terminator, so the length it answers is used and one spare byte is left.
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  const std::string path(buffer.data(), static_cast<std::size_t>(n));
  const std::size_t slash = path.find_last_of('/');
  // The trailing slash is kept: "/opt/app/bin/prog" gives "/opt/app/bin/".
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace ost
