// The program's embedded data ("resources"): named blocks built into the binary by
// ost_embed_resources (cmake/EmbedResources.cmake), looked up by module, name and type.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/Types.h"

namespace ost {

struct TResourceData {
  const void* Data = nullptr;
  std::size_t Size = 0;
};

// Called by the generated registration code during static initialisation. Name and type are kept as
// views: they must live as long as the program (string literals).
void RegisterResource(HMODULE module, std::string_view name, std::string_view type, const void* data,
                      std::size_t size);
// Removes every block of a module (a plug-in library being unloaded).
void UnregisterModuleResources(HMODULE module);
// Finds a block by name and type, both without regard to ASCII case (as resource names are); module 0
// searches every module. False when absent.
bool FindResourceData(HMODULE module, std::string_view name, std::string_view type, TResourceData& out);

}  // namespace ost
