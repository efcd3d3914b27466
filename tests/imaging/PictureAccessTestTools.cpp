/*
 * Hands out a new file-access service as a plain interface and writes package files from in-memory
 * entries with TPackager.
 */
#include "PictureAccessTestTools.h"

#include "persistence/FileAccessImp.h"
#include "persistence/Packager.h"

namespace ost::test {

Ref<IInterface> MakeFileAccessService() { return Make<TFileAccess>().As<IFileAccess>(); }

// Each entry is staged in a memory stream and added under its name. The first failing step returns
// false; otherwise Close decides the result.
bool WritePackageFile(const std::string& fileName,
                      const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries) {
  TPackager packager;
  if (!packager.CreatePackageFile(fileName)) return false;
  for (const auto& [name, bytes] : entries) {
    TMemoryStream source;
    source.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    if (!packager.AddStream(source, New<TPackageFileListItem>(name))) return false;
  }
  return packager.Close();
}

}  // namespace ost::test
