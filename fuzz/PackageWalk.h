// Opens arbitrary bytes as a package (from a stream) and as a package appended to a host file, and
// reads every item it finds: nothing may crash, hang or leak, and every byte served must lie inside
// the package. A package that opens is copied into a new package, which must open with the same items
// and contents. Used by the fuzz target and by the test that replays its corpus.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "persistence/Packager.h"

namespace ost::fuzz {

inline void CheckPackage(bool condition) {
  if (!condition) std::abort();
}

inline std::vector<std::uint8_t> ReadWhole(TStream& s) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(s.GetSize()));
  s.SetPosition(0);
  if (!bytes.empty()) s.ReadBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  std::uint8_t extra;
  CheckPackage(s.Read(&extra, 1) == 0);
  return bytes;
}

// Reads every item of an open package; Limit is the last host-file offset an item may reach.
inline void ReadItemsOf(TPackager& packager, std::int64_t limit) {
  const TFileList& items = packager.Items();
  TPackager copy;
  TMemoryStream copied;
  CheckPackage(copy.CreatePackage(&copied));
  std::vector<std::vector<std::uint8_t>> contents;
  for (int i = 0; i < items.GetCount(); ++i) {
    const TPackageFileListItem* item = items.GetItem(i);
    CheckPackage(item->Offset >= kZirpHeaderSize && item->Size >= 0);
    CheckPackage(packager.PackageStart() + item->Offset <= limit - item->Size);
    TOwned<TStream> s = packager.GetStreamByIndex(i);
    CheckPackage(s != nullptr && s->GetSize() == item->Size);
    contents.push_back(ReadWhole(*s));
    CheckPackage(items.FindByName(item->Name) != nullptr);
    CheckPackage(copy.AddStream(*s, New<TPackageFileListItem>(item->Name)));
  }
  CheckPackage(items.FilterByMaskText("*.jpg\r\n*.TXT\r\na?c*")->GetCount() <= items.GetCount());
  CheckPackage(copy.Close());

  CheckPackage(copy.OpenPackage(&copied));
  CheckPackage(copy.Items().GetCount() == items.GetCount());
  for (int i = 0; i < items.GetCount(); ++i) {
    CheckPackage(copy.Items().GetItem(i)->Name == items.GetItem(i)->Name);
    TOwned<TStream> s = copy.GetStreamByIndex(i);
    CheckPackage(s != nullptr && ReadWhole(*s) == contents[static_cast<std::size_t>(i)]);
  }
}

inline void WalkPackageBytes(const std::uint8_t* data, std::size_t size) {
  {
    TMemoryStream memory;
    memory.WriteBuffer(data, static_cast<std::int32_t>(size));
    TPackager packager;
    if (packager.OpenPackage(&memory)) {
      CheckPackage(packager.State() == TPackager::psOpen);
      ReadItemsOf(packager, static_cast<std::int64_t>(size));
    } else {
      CheckPackage(packager.State() == TPackager::psClosed && packager.Items().GetCount() == 0);
    }
  }
  // The same bytes as a whole host file with a package appended. A memory file keeps the disk out.
  static const int fd = memfd_create("package", MFD_CLOEXEC);
  CheckPackage(fd >= 0);
  CheckPackage(ftruncate(fd, 0) == 0);
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    CheckPackage(n > 0);
    done += static_cast<std::size_t>(n);
  }
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  TPackager packager;
  const bool hasTrailer = packager.HasAppendedPackage(name);
  if (packager.OpenAppendedPackage(name)) {
    CheckPackage(hasTrailer && packager.State() == TPackager::psOpenAppended);
    // Nothing of the trailer nor of the host before the package start is served.
    ReadItemsOf(packager, static_cast<std::int64_t>(size) - kPackageTrailerSize);
  } else {
    CheckPackage(packager.State() == TPackager::psClosed);
  }
}

}  // namespace ost::fuzz
