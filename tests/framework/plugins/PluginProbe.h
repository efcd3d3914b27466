// The test plug-ins' side of their conversation with the tests: the service they register and the
// log of the calls they receive.
#pragma once

#include "platform/Interface.h"

namespace ost::test {

// Registered by a test plug-in into both factories under its own module id.
class IPluginProbe : public IInterface {
  OST_INTERFACE(IInterface, "{5D1E3B7A-0C42-4F8E-9A61-2B7C4E8D9F10}")
  virtual std::int32_t GetLanguage() = 0;
};

// The environment variable naming the file a test plug-in appends one line per call to.
inline constexpr const char* kPluginLogVariable = "OST_TEST_PLUGIN_LOG";

}  // namespace ost::test
