// A file opened for reading that reads ahead into a buffer, for readers that take a file in many small
// pieces and ask for their position often (the document readers): a read of a few bytes or a query of
// the position costs no system call, and a seek within what was read ahead moves only in the buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Streams.h"

namespace ost {

class TReadAheadFileStream : public TFileStream {
  OST_CLASS(TReadAheadFileStream, TFileStream)

 public:
  // Opens FileName for reading as TFileStream does (EFOpenError when it cannot).
  explicit TReadAheadFileStream(const std::string& fileName);

  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  // The size when first asked: the program's writers replace a file by renaming a new one over it,
  // so the file a stream has open keeps its size.
  std::int64_t GetSize() override;

  static constexpr std::int32_t kReadAheadSize = 65536;

 private:
  // Ahead_[0, fill_) holds the file's bytes from start_, where the descriptor stands at start_ +
  // fill_; the stream's position is start_ + pos_.
  std::unique_ptr<std::uint8_t[]> ahead_ = std::make_unique_for_overwrite<std::uint8_t[]>(kReadAheadSize);
  std::int64_t start_ = 0;
  std::int32_t fill_ = 0;
  std::int32_t pos_ = 0;
  std::int64_t size_ = -1;
};

}  // namespace ost
