// A memory stream that refuses every byte from Limit on, as a full disk or a file-size limit does: a
// write that reaches past Limit writes what fits and answers the shorter count, so the stream layers
// above see a write error at exactly that byte. Bytes before Limit can be rewritten (chunk headers
// are written last).
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/Streams.h"

namespace ost::test {

class TFailingStream : public TMemoryStream {
  OST_CLASS(TFailingStream, TMemoryStream)

 public:
  std::int32_t Write(const void* buffer, std::int32_t count) override {
    const std::int64_t room = std::max<std::int64_t>(0, Limit - GetPosition());
    const auto fits = static_cast<std::int32_t>(std::min<std::int64_t>(count, room));
    return fits > 0 ? TMemoryStream::Write(buffer, fits) : 0;
  }

  std::int64_t Limit = std::numeric_limits<std::int64_t>::max();
};

}  // namespace ost::test
