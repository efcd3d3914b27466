// A window onto a range of another stream, used to read and write embedded data in place.
#pragma once

#include "persistence/StreamImp.h"

namespace ost {

// The window [Start, Start + Size) of BaseStream (not owned). Positions are relative to Start. No
// access ever reaches outside the window: a position before it or at or beyond its end moves nothing
// (a growable window extends at its end instead). Every access restores BaseStream's position, also
// on failure, so windows and the base stream's owner can be used alternately.
class TPartialStream : public Implements<TStreamImp, IPartialStream> {
  OST_CLASS(TPartialStream, TStreamImp)

 public:
  // With ClampStart, Start is limited to the base stream's size.
  TPartialStream(TStream* stream, std::int64_t start, std::int64_t size, bool clampStart);

  // Size := NewSize, limited to what the base stream holds after Start (never negative).
  void SetWindowSize(std::int64_t newSize);

  OST_ISTREAM_VIA_TSTREAM
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  std::int64_t GetSize() override { return size_; }
  // Sets the window's size as SetWindowSize does; the base stream is not changed.
  void SetSize(std::int64_t newSize) override { SetWindowSize(newSize); }
  TStream* GetTStream() override { return this; }

  std::int64_t Start() const { return start_; }
  TStream* BaseStream() const { return base_; }

  // Writes may extend the window at its end.
  bool Growable = false;

 private:
  std::int64_t position_ = 0;
  TStream* base_;
  std::int64_t start_;
  std::int64_t size_ = 0;
};

}  // namespace ost
