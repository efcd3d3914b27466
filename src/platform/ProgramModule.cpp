#include "platform/ProgramModule.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ost {

namespace {

// Loads the carried copy through a sealed memory file: the bytes are the program file's own, so they
// are as trustworthy as the running program, and nobody can change them once sealed.
void* LoadCarriedModule(TDynamicLibrary& library, const char* fileName, const char* factory,
                        const TCarriedModule& carried, std::string& reason) {
  if (!carried.Data || carried.Size == 0) return nullptr;
  const int fd = ::memfd_create(fileName, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) {
    reason = "(" + std::string(std::strerror(errno)) + ")";
    return nullptr;
  }
  const auto* bytes = static_cast<const char*>(carried.Data);
  std::size_t written = 0;
  while (written < carried.Size) {
    const ssize_t n = ::write(fd, bytes + written, carried.Size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  if (written != carried.Size ||
      ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    ::close(fd);
    return nullptr;
  }
  void* function = nullptr;
  try {
    library.OpenDescriptor(fd, fileName);  // the library keeps the memory file open
    function = library.Symbol(factory);
    if (!function) library.Close();
  } catch (const EDynamicLibraryError& error) {
    reason = "(" + error.Message() + ")";
  }
  return function;
}

}  // namespace

void* LoadProgramModule(TDynamicLibrary& library, const char* fileName, const char* factory,
                        const TCarriedModule& carried, const char* kind, std::string& reason) {
  const std::string folder = GetProgramFolder();
  reason = "nicht gefunden";
  bool found = false;
  for (const std::string& candidate : {folder + fileName, folder + "../" + fileName}) {
    struct stat info {};
    if (folder.empty() || (::lstat(candidate.c_str(), &info) != 0 && errno == ENOENT)) continue;
    found = true;
    try {
      // The module runs as code with the user's rights: loaded only when nobody else could have put
      // it there, and from exactly the file that was checked.
      TCodeFile file(candidate);
      library.OpenDescriptor(file.ReleaseDescriptor(), candidate);
      if (void* function = library.Symbol(factory)) return function;
      library.Close();
      reason = "(" + candidate + " ist kein Modul " + kind + ")";
    } catch (const EDynamicLibraryError& error) {
      reason = "(" + error.Message() + ")";
    }
    break;  // a module that is there but refused ends the search
  }
  if (!found) return LoadCarriedModule(library, fileName, factory, carried, reason);
  return nullptr;
}

}  // namespace ost
