// pkgtool: makes, appends, lists and extracts packages.
//
//   pkgtool create PACKAGE FILE...          a package file of the files
//   pkgtool append HOST FILE...             a package of the files appended to HOST (through a copy
//                                           that replaces HOST only when everything was written)
//   pkgtool list PACKAGE-OR-HOST            one line per item: name, a tab, size
//   pkgtool extract PACKAGE-OR-HOST NAME DEST
//
// A package whose header disagrees with it (a negative chunk count, another size), whose chunks are
// cut short or leave bytes unaccounted for, or whose items cannot all be read is damaged.
// Item names are the file arguments as given. Inputs must be regular files; outputs are written
// through a temporary file beside them (through a symbolic link to the file it names), keep an existing
// file's permissions, and are never a folder, FIFO, device node or one of the inputs. Exit status 0 on
// success, 1 with a one-line message on stderr, "pkgtool: FILE: what is wrong", otherwise, in the
// language chosen for the desktop program. --help prints the verbs on stdout.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ToolText.h"
#include "desktop/InitLanguageAndPlugins.h"
#include "desktop/ProgramModules.h"
#include "persistence/Packager.h"

namespace {

using namespace ost;

int Fail(const std::string& message) { return tools::FailLine("pkgtool", message); }

int Fail(const std::string& fileName, const std::string& what) { return Fail(fileName + ": " + what); }

int Usage() {
  return Fail("usage: pkgtool create PACKAGE FILE... | append HOST FILE... | list PACKAGE-OR-HOST | "
              "extract PACKAGE-OR-HOST NAME DEST");
}

constexpr const char* kHelp =
    "usage: pkgtool VERB ARGUMENTS...\n"
    "Makes, lists and unpacks packages (the container the desktop program carries its documents in).\n"
    "\n"
    "  create PACKAGE FILE...     a package file of the files, named as given\n"
    "  append HOST FILE...        a package of the files appended to HOST (a copy of the program)\n"
    "  list PACKAGE-OR-HOST       one line per item: name, a tab, size\n"
    "  extract PACKAGE-OR-HOST NAME DEST\n"
    "                             writes the item NAME to DEST\n"
    "  --help                     this text\n"
    "\n"
    "Exit status 0 on success, 1 with one line on standard error naming the file and what is wrong.\n"
    "The reasons the program gives (why a file cannot be read) come in the language chosen for the\n"
    "desktop program.\n";

// A system error text as part of a sentence: "permission denied".
std::string Lowered(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// Why FileName cannot be read as an input, or "" when it can.
std::string InputProblem(const std::string& fileName) {
  int error = 0;
  const int fd = OpenRegularFile(fileName, O_RDONLY, error);
  if (fd >= 0) {
    ::close(fd);
    return "";
  }
  return error == ENOENT ? "no such file" : Lowered(OpenErrorText(error));
}

// Why FileName cannot be written as an output (never the Package being read), or "" when no reason
// is seen (the write may still fail, a full disk for one).
std::string OutputProblem(const std::string& fileName, const std::string& package = "") {
  if (!package.empty() && SameFile(fileName, package)) return "it is the package being read";
  if (const std::string problem = WriteTargetProblem(fileName); !problem.empty()) return Lowered(problem);
  const std::size_t slash = fileName.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : fileName.substr(0, slash);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "folder " + folder + ": " + Lowered(std::strerror(errno));
  return "";
}

std::string WithReason(const std::string& what, const std::string& why) {
  return why.empty() ? what : what + ": " + why;
}

// Why FileName holds no package the packager can read: "not a package" or "damaged: ...", the
// packager's own reason (ReadError) where nothing more particular is seen.
std::string PackageProblem(const std::string& fileName, const std::string& readError) {
  std::string problem = InputProblem(fileName);
  if (!problem.empty()) return problem;
  try {
    TFileStream file(fileName, fmOpenRead);
    const std::int64_t size = file.GetSize();
    std::int64_t start = 0;
    bool appended = false;
    if (size >= kPackageTrailerSize) {
      char trailer[kPackageTrailerSize];
      file.SetPosition(size - kPackageTrailerSize);
      file.ReadBuffer(trailer, kPackageTrailerSize);
      appended = std::memcmp(trailer, kPackageTrailerMagic, 4) == 0;
      std::int64_t window = 0;
      if (appended) {
        std::memcpy(&start, trailer + 4, 8);
        std::memcpy(&window, trailer + 12, 8);
      }
      // As the packager checks it: the window runs from the start to the trailer's counted part.
      const std::int64_t windowEnd = size - (kPackageTrailerSize - kPackageTrailerCounted);
      if (appended && (start < 0 || window < kZirpHeaderSize + kPackageTrailerCounted || start > windowEnd - window))
        return "damaged: its trailer points outside the file";
    }
    TZirpHeader header;
    if (size - start >= kZirpHeaderSize) {
      file.SetPosition(start);
      file.ReadBuffer(&header, kZirpHeaderSize);
    }
    if (size - start < kZirpHeaderSize || header.Magic != kZirpMagic || header.FormatType != kPackageFormatType)
      return appended ? "damaged: no package header where its trailer points" : "not a package";
    if (header.ChunkCount < 0)
      return "damaged: the header counts " + std::to_string(static_cast<std::uint32_t>(header.ChunkCount)) +
             " chunks";
    return "damaged: " + (readError.empty() ? std::string("its items cannot all be read") : readError);
  } catch (const std::exception& e) {
    return e.what();
  }
}

// Opens a package file or the package appended to a host file; Why gets the packager's reason when
// neither opens (that of the appended package first).
bool OpenAny(TPackager& packager, const std::string& fileName, std::string& why) {
  if (packager.HasAppendedPackage(fileName)) {
    if (packager.OpenAppendedPackage(fileName)) return true;
    why = packager.ReadError();
  }
  if (packager.OpenPackageFile(fileName)) return true;
  if (why.empty()) why = packager.ReadError();
  return false;
}

int Write(bool append, const std::string& target, const std::vector<std::string>& files) {
  TPackager packager;
  if (!(append ? packager.AppendToFile(target) : packager.CreatePackageFile(target))) {
    const std::string hostProblem = append ? InputProblem(target) : "";
    if (!hostProblem.empty()) return Fail(target, hostProblem);
    const std::string written = packager.WriteError();
    return Fail(target, WithReason("cannot write", written.empty() ? OutputProblem(target) : Lowered(written)));
  }
  for (const std::string& file : files) {
    // Items are found by name (without regard to case): a second item of one name could never be read.
    if (packager.Items().FindByName(file)) {
      packager.Abandon();
      return Fail(file, "cannot add: the package already holds an item of that name");
    }
    if (!packager.AddFile(file)) {
      // Nothing is written: the temporary copy is dropped and the target stays as it was.
      packager.Abandon();
      // A write that failed (a full disk) is the target's trouble, not the file's.
      if (const std::string written = packager.WriteError(); !written.empty())
        return Fail(target, "cannot write: " + Lowered(written));
      std::string why = InputProblem(file);
      if (why.empty() && SameFile(file, target)) why = "it is the file being written";
      struct stat st{};
      if (why.empty() && ::stat(file.c_str(), &st) == 0 && st.st_size > INT32_MAX - kChunkHeaderSize)
        why = "larger than a package item can be (2 GiB)";
      return Fail(file, WithReason("cannot add", why));
    }
  }
  if (!packager.Close()) {
    const std::string written = packager.WriteError();
    return Fail(target, WithReason("cannot write", written.empty() ? OutputProblem(target) : Lowered(written)));
  }
  return 0;
}

int List(const std::string& fileName) {
  TPackager packager;
  std::string why;
  if (!OpenAny(packager, fileName, why)) return Fail(fileName, PackageProblem(fileName, why));
  const TFileList& items = packager.Items();
  for (int i = 0; i < items.GetCount(); ++i)
    std::printf("%s\t%lld\n", tools::Printable(items.GetItem(i)->Name).c_str(),
                static_cast<long long>(items.GetItem(i)->Size));
  return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the list");
}

int Extract(const std::string& fileName, const std::string& name, const std::string& dest) {
  TPackager packager;
  std::string why;
  if (!OpenAny(packager, fileName, why)) return Fail(fileName, PackageProblem(fileName, why));
  const TPackageFileListItem* item = packager.Items().FindByName(name);
  if (!item) return Fail(fileName, "no item " + name);
  if (!packager.ExtractFile(*item, dest)) {
    const std::string written = packager.WriteError();
    return Fail(dest, WithReason("cannot write", written.empty() ? OutputProblem(dest, fileName) : Lowered(written)));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Through the start-up module as every process of ours: the product information and the
  // program's settings, whose language the messages follow.
  const TProgramModulesScope modules(TProgramModules::Documents);
  UseProgramLanguage();
  if (args.empty()) return Usage();
  if (args.size() == 1 && args[0] == "--help") return tools::PrintHelp("pkgtool", kHelp);
  const std::string& command = args[0];
  if ((command == "create" || command == "append") && args.size() >= 3) {
    return Write(command == "append", args[1], {args.begin() + 2, args.end()});
  }
  if (command == "list" && args.size() == 2) return List(args[1]);
  if (command == "extract" && args.size() == 4) return Extract(args[1], args[2], args[3]);
  return Usage();
}
