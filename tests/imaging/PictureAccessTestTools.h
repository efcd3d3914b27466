// The file-access service and packages for the picture-loader tests, made in a file of their own:
// the package headers and the bitmap headers each declare the font-style constants.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Interface.h"

namespace ost::test {

// A new file-access service with its package and file-system handlers.
Ref<IInterface> MakeFileAccessService();
// Writes a package file of the given entries (inner name, bytes); False when that fails.
bool WritePackageFile(const std::string& fileName,
                      const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries);

}  // namespace ost::test
