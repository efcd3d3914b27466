/*
 * Tests how ELF exports are read, how libraries are loaded and unloaded, and which files may be
 * loaded at all. The first test reads a hand-built shared object and altered copies of it through
 * a TReadAt callback that refuses reads past a chosen size, so a case can also cut the file short.
 * Ask turns the boolean result or the German message of EDynamicLibraryError into a TAnswer. The
 * later tests use the running C library, files in a TTempHome folder and glibc's dlinfo, dladdr
 * and /proc paths.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/TempHome.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using Ehdr = ElfW(Ehdr);
using Shdr = ElfW(Shdr);
using Sym = ElfW(Sym);

// A minimal shared object laid out by hand: the ELF header, the string table "\0Probe\0", the
// dynamic symbol table (the null symbol and "Probe", a global function of section 1), then three
// section headers: none, .dynsym (linked to section 2), .dynstr.
struct TElfImage {
  Ehdr header{};
  char strings[7] = {'\0', 'P', 'r', 'o', 'b', 'e', '\0'};
  char pad[1] = {};
  Sym symbols[2]{};
  Shdr sections[3]{};

  TElfImage() {
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
    header.e_ident[EI_DATA] = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_DYN;
    // The offsets come from offsetof, so the headers point at the members wherever the compiler
    // places them, padding included.
    header.e_shoff = offsetof(TElfImage, sections);
    header.e_shentsize = sizeof(Shdr);
    header.e_shnum = 3;
    // Index 1 into the string table, just past its leading zero, names the symbol "Probe".
    symbols[1].st_name = 1;
    symbols[1].st_info = ELF64_ST_INFO(STB_GLOBAL, STT_FUNC);
    // Any section index other than SHN_UNDEF marks the symbol as defined here; the import case
    // sets SHN_UNDEF.
    symbols[1].st_shndx = 1;
    sections[1].sh_type = SHT_DYNSYM;
    sections[1].sh_offset = offsetof(TElfImage, symbols);
    sections[1].sh_size = sizeof symbols;
    sections[1].sh_entsize = sizeof(Sym);
    // .dynsym names its string table through sh_link; the link cases set it out of range or to a
    // section that is no string table.
    sections[1].sh_link = 2;
    sections[2].sh_type = SHT_STRTAB;
    sections[2].sh_offset = offsetof(TElfImage, strings);
    // All seven bytes, closing zero included; the case that sets 6 leaves the last name
    // unterminated.
    sections[2].sh_size = sizeof strings;
  }
};

enum class TAnswer { Exported, NotExported, NoLibrary, Damaged };

// Checking offset > size before count > size - offset keeps the subtraction from wrapping. With
// size 10, the very first header read fails, which the reader reports as no library.
TAnswer Ask(const TElfImage& image, std::uint64_t size, std::string_view name = "Probe") {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&image);
  const TReadAt read = [&](std::uint64_t offset, void* buffer, std::size_t count) {
    if (offset > size || count > size - offset) return false;
    std::memcpy(buffer, bytes + offset, count);
    return true;
  };
  try {
    return ElfExportsFunction(read, size, name, "probe.plg") ? TAnswer::Exported : TAnswer::NotExported;
  } catch (const EDynamicLibraryError& e) {
    // Any message other than these two fails the test, though Damaged is still returned so the
    // loop goes on.
    if (e.Message() == "probe.plg ist keine Programmbibliothek für dieses System.") return TAnswer::NoLibrary;
    EXPECT_EQ(e.Message(), "Die Programmbibliothek probe.plg ist beschädigt.");
    return TAnswer::Damaged;
  }
}

struct TElfCase {
  const char* what;
  std::function<void(TElfImage&)> change;
  TAnswer answer;
  // Only the short-file case overrides the full image size.
  std::uint64_t size = sizeof(TElfImage);
};

TEST(DynamicLibraryTest, ExportedFunctionsAreFoundOnlyInSoundTables) {
  // An e_shnum of 0 means the real section count is in section 0's sh_size: 3 here is read
  // correctly, while ~0 cannot fit in the file and counts as damage.
  const TElfCase cases[] = {
      {"the intact image", [](TElfImage&) {}, TAnswer::Exported},
      {"a weak function counts", [](TElfImage& i) { i.symbols[1].st_info = ELF64_ST_INFO(STB_WEAK, STT_FUNC); },
       TAnswer::Exported},
      {"more than 0xff00 sections: the count stands in section 0",
       [](TElfImage& i) { i.header.e_shnum = 0, i.sections[0].sh_size = 3; }, TAnswer::Exported},
      {"an import is no export", [](TElfImage& i) { i.symbols[1].st_shndx = SHN_UNDEF; }, TAnswer::NotExported},
      {"a variable is no function", [](TElfImage& i) { i.symbols[1].st_info = ELF64_ST_INFO(STB_GLOBAL, STT_OBJECT); },
       TAnswer::NotExported},
      {"a local function is not exported",
       [](TElfImage& i) { i.symbols[1].st_info = ELF64_ST_INFO(STB_LOCAL, STT_FUNC); }, TAnswer::NotExported},
      {"a hidden function is not exported", [](TElfImage& i) { i.symbols[1].st_other = STV_HIDDEN; },
       TAnswer::NotExported},
      {"a name outside the string table is skipped", [](TElfImage& i) { i.symbols[1].st_name = 7; },
       TAnswer::NotExported},
      {"a name without its closing zero is skipped", [](TElfImage& i) { i.sections[2].sh_size = 6; },
       TAnswer::NotExported},
      {"a file shorter than the header", [](TElfImage&) {}, TAnswer::NoLibrary, 10},
      {"no ELF mark", [](TElfImage& i) { i.header.e_ident[1] = 'X'; }, TAnswer::NoLibrary},
      {"the other word size",
       [](TElfImage& i) { i.header.e_ident[EI_CLASS] = sizeof(void*) == 8 ? ELFCLASS32 : ELFCLASS64; },
       TAnswer::NoLibrary},
      {"a program, not a library", [](TElfImage& i) { i.header.e_type = ET_EXEC; }, TAnswer::NoLibrary},
      {"section headers past the end", [](TElfImage& i) { i.header.e_shoff = sizeof(TElfImage) - 8; },
       TAnswer::Damaged},
      {"a section count that overflows", [](TElfImage& i) { i.header.e_shnum = 0, i.sections[0].sh_size = ~0ull; },
       TAnswer::Damaged},
      {"no section headers", [](TElfImage& i) { i.header.e_shoff = 0; }, TAnswer::Damaged},
      {"a foreign section header size", [](TElfImage& i) { i.header.e_shentsize = 8; }, TAnswer::Damaged},
      {"symbols past the end", [](TElfImage& i) { i.sections[1].sh_offset = sizeof(TElfImage); }, TAnswer::Damaged},
      {"a symbol size that wraps", [](TElfImage& i) { i.sections[1].sh_size = ~0ull - 7; }, TAnswer::Damaged},
      {"a foreign symbol size", [](TElfImage& i) { i.sections[1].sh_entsize = 8; }, TAnswer::Damaged},
      {"a string table link out of range", [](TElfImage& i) { i.sections[1].sh_link = 3; }, TAnswer::Damaged},
      {"a link to no string table", [](TElfImage& i) { i.sections[1].sh_link = 1; }, TAnswer::Damaged},
      {"strings past the end", [](TElfImage& i) { i.sections[2].sh_size = sizeof(TElfImage); }, TAnswer::Damaged},
      {"no dynamic symbol table", [](TElfImage& i) { i.sections[1].sh_type = SHT_PROGBITS; }, TAnswer::Damaged},
  };
  // Each case changes a fresh image, so no change carries over to the next case.
  for (const TElfCase& c : cases) {
    TElfImage image;
    c.change(image);
    EXPECT_EQ(Ask(image, c.size), c.answer) << c.what;
  }
  // "Prob" is a prefix of "Probe" but is not found: names must match in full.
  EXPECT_EQ(Ask(TElfImage(), sizeof(TElfImage), "Prob"), TAnswer::NotExported);
}

// The C library's file, as the loader found it.
std::string CLibraryFile() {
  // RTLD_NOLOAD only finds a library that is already loaded and never loads one; the link map
  // gives the path the loader used.
  void* handle = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
  struct link_map* map = nullptr;
  if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0) return {};
  std::string name = map->l_name;
  dlclose(handle);
  // canonical resolves symlinks so that TCodeFile gets the real file.
  return fs::canonical(name).string();
}

TEST(DynamicLibraryTest, RealLibraryExportsAreReadAndItsModuleIsItsMapping) {
  const std::string libc = CLibraryFile();
  ASSERT_FALSE(libc.empty());
  TCodeFile file(libc);
  EXPECT_TRUE(file.ExportsFunction("getpid"));
  EXPECT_FALSE(file.ExportsFunction("KeinSolcherName"));

  TDynamicLibrary library;
  // ReleaseDescriptor passes the open descriptor on to the library, so the file that was checked
  // is the one that gets loaded.
  library.OpenDescriptor(file.ReleaseDescriptor(), libc);
  ASSERT_TRUE(library.IsOpen());
  void* getpidAddress = library.Symbol("getpid");
  ASSERT_NE(getpidAddress, nullptr);
  // Module names the mapping that holds the library's symbols; a function of the test program lies
  // in a different one.
  EXPECT_EQ(library.Module(), ModuleOfAddress(getpidAddress));
  EXPECT_NE(library.Module(), ModuleOfAddress(reinterpret_cast<void*>(&CLibraryFile)));
  EXPECT_EQ(library.Symbol("KeinSolcherName"), nullptr);
  // The C library depends on the loader, which exports __tls_get_addr: no export of the C library.
  if (void* loaderOwn = dlsym(RTLD_DEFAULT, "__tls_get_addr")) {
    EXPECT_NE(ModuleOfAddress(loaderOwn), library.Module());
    EXPECT_EQ(library.Symbol("__tls_get_addr"), nullptr);
  }
  // Moving transfers the handle and leaves the source closed; after Close, Module is 0.
  TDynamicLibrary moved(std::move(library));
  EXPECT_FALSE(library.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  moved.Close();
  EXPECT_EQ(moved.Module(), 0u);
}

// A library loaded through its descriptor keeps that descriptor while it is loaded: the loader
// records it under the descriptor path, by which debuggers and the sanitizers' symbolizers read its
// file, so that number must not pass to the next file opened. The library used is a small one of the
// C library's package that nothing here loads (the name-lookup compatibility library); both ways the
// program loads code are tried: a checked file and a sealed memory file with the same bytes.
TEST(DynamicLibraryTest, ALibraryLoadedThroughItsDescriptorKeepsTheNameTheLoaderRecorded) {
  const std::string libc = CLibraryFile();
  ASSERT_FALSE(libc.empty());
  const std::string file = fs::path(libc).parent_path() / "libanl.so.1";
  if (!fs::exists(file)) GTEST_SKIP() << file << " is not installed";
  // An already loaded library would not be loaded anew, so the recorded name under test would not
  // belong to this load.
  if (void* loaded = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
    dlclose(loaded);
    GTEST_SKIP() << file << " is loaded already";
  }
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(bytes.size(), 4u);
  const auto memoryFile = [&] {
    const int fd = ::memfd_create("libanl-copy.so", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // The seals stop the memory file from shrinking, growing, being written or gaining new seals,
    // so its bytes stay as they were written.
    EXPECT_EQ(::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL), 0);
    return fd;
  };
  // Both ways of getting a descriptor: a file that TCodeFile has checked and a sealed memory file.
  const std::function<int()> descriptors[] = {[&] { return TCodeFile(file).ReleaseDescriptor(); }, memoryFile};
  test::TTempHome home;
  for (const auto& descriptor : descriptors) {
    TDynamicLibrary library;
    library.OpenDescriptor(descriptor(), "libanl.so.1");
    ASSERT_TRUE(library.IsOpen());
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<const void*>(library.Module()), &info), 0);
    const std::string recorded = info.dli_fname;
    // The recorded name is a /proc path ending in the descriptor number; for example
    // "/proc/self/fd/7" yields 7.
    ASSERT_EQ(recorded.rfind("/proc/", 0), 0u) << recorded;
    const int number = std::stoi(recorded.substr(recorded.find_last_of('/') + 1));
    // Files opened after the load do not take the library's number: its name still reads the library.
    std::ofstream(home.Root() + "/other") << "no library";
    const int other = ::open((home.Root() + "/other").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // A new file taking the same number would mean the library's descriptor had been closed, and
    // the recorded name would read that file.
    EXPECT_NE(other, number);
    std::ifstream byName(recorded, std::ios::binary);
    const std::string read{std::istreambuf_iterator<char>(byName), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(read == bytes) << recorded << " reads " << read.size() << " bytes";
    ::close(other);
    // Closing the library closes its descriptor.
    library.Close();
    // F_GETFD fails once the number is no longer open.
    EXPECT_EQ(::fcntl(number, F_GETFD), -1);
  }
  // A descriptor that loads no library is closed when the load fails.
  std::ofstream(home.Root() + "/code.so") << "code";
  const int fd = ::open((home.Root() + "/code.so").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  TDynamicLibrary library;
  // "code" is no ELF file: the load throws, leaves the library closed and still closes the
  // descriptor.
  EXPECT_THROW(library.OpenDescriptor(fd, "code.so"), EDynamicLibraryError);
  EXPECT_FALSE(library.IsOpen());
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

TEST(DynamicLibraryTest, LoaderErrorsNameTheFileAsTheCallerKnowsIt) {
  TDynamicLibrary library;
  try {
    library.Open("/nonexistent/loader/path.so", "Kalender.plg");
    FAIL() << "opened";
  } catch (const EDynamicLibraryError& e) {
    // The message starts with the name the caller passed, not with the path on disk.
    EXPECT_EQ(e.Message().rfind("Kalender.plg", 0), 0u) << e.Message();
  }
  EXPECT_FALSE(library.IsOpen());
}

TEST(DynamicLibraryTest, OnlyFilesNobodyElseCanChangeMayBeLoaded) {
  test::TTempHome home;
  const std::string folder = home.Root() + "/code";
  fs::create_directory(folder);
  const std::string file = folder + "/lib.plg";
  std::ofstream(file) << "code";
  fs::create_symlink(file, folder + "/link.plg");
  ASSERT_EQ(::mkfifo((folder + "/fifo.plg").c_str(), 0600), 0);
  // A writable file or folder is refused with its own path followed by this text.
  const std::string kWritable = " kann von Gruppe oder anderen Benutzern geändert werden.";
  struct TCase {
    const char* what;
    std::string name;
    mode_t fileMode;
    mode_t folderMode;
    std::string error;  // empty: may be loaded
  } cases[] = {
      {"private file in a private folder", file, 0644, 0700, ""},
      {"read-only file in a folder others may read", file, 0444, 0755, ""},
      {"group may write the file", file, 0664, 0700, file + kWritable},
      {"others may write the file", file, 0602, 0700, file + kWritable},
      {"group may write the folder", file, 0644, 0770, folder + kWritable},
      {"a link", folder + "/link.plg", 0644, 0700, folder + "/link.plg ist keine reguläre Datei."},
      {"a FIFO", folder + "/fifo.plg", 0644, 0700, folder + "/fifo.plg ist keine reguläre Datei."},
      {"a folder", folder, 0644, 0700, folder + " ist keine reguläre Datei."},
      {"a missing file", folder + "/missing.plg", 0644, 0700,
       "Die Datei " + folder + "/missing.plg kann nicht geöffnet werden: No such file or directory"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ::chmod(file.c_str(), c.fileMode);
    ::chmod(folder.c_str(), c.folderMode);
    try {
      const TCodeFile code(c.name);
      // Reaching this line when an error was expected fails the case; a file that loads has the
      // four bytes of "code".
      EXPECT_EQ(c.error, "");
      EXPECT_EQ(code.Size(), 4u);
    } catch (const EDynamicLibraryError& e) {
      EXPECT_EQ(e.Message(), c.error);
    }
  }
}

TEST(DynamicLibraryTest, ProgramFolderIsTheFolderOfTheRunningProgram) {
  // The folder of the /proc/self/exe target, always with a trailing slash.
  EXPECT_EQ(GetProgramFolder(), fs::read_symlink("/proc/self/exe").parent_path().string() + "/");
}

}  // namespace
}  // namespace ost
