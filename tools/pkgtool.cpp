// pkgtool: makes, appends, lists and extracts packages.
//
//   pkgtool create PACKAGE FILE...          a package file of the files
//   pkgtool append HOST FILE...             a package of the files appended to HOST (through a copy
//                                           that replaces HOST only when everything was written)
//   pkgtool list PACKAGE-OR-HOST            one line per item: name, a tab, size
//   pkgtool extract PACKAGE-OR-HOST NAME DEST
//
// Item names are the file arguments as given. Exit status 0 on success, 1 with a one-line message on
// stderr otherwise.
#include <cstdio>
#include <string>
#include <vector>

#include "persistence/Packager.h"

namespace {

using ost::TPackager;

int Fail(const std::string& message) {
  std::fprintf(stderr, "pkgtool: %s\n", message.c_str());
  return 1;
}

int Usage() {
  return Fail("usage: pkgtool create PACKAGE FILE... | append HOST FILE... | list PACKAGE-OR-HOST | "
              "extract PACKAGE-OR-HOST NAME DEST");
}

// Opens a package file or the package appended to a host file.
bool OpenAny(TPackager& packager, const std::string& fileName) {
  if (packager.HasAppendedPackage(fileName) && packager.OpenAppendedPackage(fileName)) return true;
  return packager.OpenPackageFile(fileName);
}

int Write(bool append, const std::string& target, const std::vector<std::string>& files) {
  TPackager packager;
  if (!(append ? packager.AppendToFile(target) : packager.CreatePackageFile(target)))
    return Fail((append ? "cannot open host file " : "cannot create package ") + target);
  for (const std::string& file : files) {
    if (!packager.AddFile(file)) {
      // Nothing is written: the temporary copy is dropped and the target stays as it was.
      packager.Abandon();
      return Fail("cannot add " + file);
    }
  }
  if (!packager.Close()) return Fail("cannot write " + target);
  return 0;
}

int List(const std::string& fileName) {
  TPackager packager;
  if (!OpenAny(packager, fileName)) return Fail("no readable package in " + fileName);
  const ost::TFileList& items = packager.Items();
  for (int i = 0; i < items.GetCount(); ++i)
    std::printf("%s\t%lld\n", items.GetItem(i)->Name.c_str(), static_cast<long long>(items.GetItem(i)->Size));
  return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the list");
}

int Extract(const std::string& fileName, const std::string& name, const std::string& dest) {
  TPackager packager;
  if (!OpenAny(packager, fileName)) return Fail("no readable package in " + fileName);
  const ost::TPackageFileListItem* item = packager.Items().FindByName(name);
  if (!item) return Fail("no item " + name + " in " + fileName);
  if (!packager.ExtractFile(*item, dest)) return Fail("cannot write " + dest);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  const std::string& command = args[0];
  if ((command == "create" || command == "append") && args.size() >= 3) {
    return Write(command == "append", args[1], {args.begin() + 2, args.end()});
  }
  if (command == "list" && args.size() == 2) return List(args[1]);
  if (command == "extract" && args.size() == 4) return Extract(args[1], args[2], args[3]);
  return Usage();
}
