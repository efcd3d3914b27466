#include "persistence/PartialStream.h"

#include <algorithm>

namespace ost {
namespace {

// Puts the base stream back where it was when the access ends, also by an exception.
class TRestorePosition {
 public:
  explicit TRestorePosition(TStream* s) : s_(s), pos_(s->GetPosition()) {}
  ~TRestorePosition() {
    try {
      s_->SetPosition(pos_);
    } catch (...) {
    }
  }
  TRestorePosition(const TRestorePosition&) = delete;
  TRestorePosition& operator=(const TRestorePosition&) = delete;

 private:
  TStream* s_;
  std::int64_t pos_;
};

}  // namespace

TPartialStream::TPartialStream(TStream* stream, std::int64_t start, std::int64_t size, bool clampStart)
    : base_(stream), start_(std::clamp<std::int64_t>(start, 0, kMaxStreamPosition)) {
  if (clampStart) start_ = std::min(start_, base_->GetSize());
  SetWindowSize(size);
}

void TPartialStream::SetWindowSize(std::int64_t newSize) {
  const std::int64_t available = std::max<std::int64_t>(base_->GetSize() - start_, 0);
  size_ = std::clamp<std::int64_t>(newSize, 0, available);
}

std::int64_t TPartialStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case TSeekOrigin::soBeginning: position_ = SaturatePosition(0, offset); break;
    case TSeekOrigin::soCurrent: position_ = SaturatePosition(position_, offset); break;
    case TSeekOrigin::soEnd: position_ = SaturatePosition(size_, offset); break;
  }
  return position_;
}

std::int32_t TPartialStream::Read(void* buffer, std::int32_t count) {
  if (count <= 0 || position_ < 0 || position_ >= size_) return 0;
  const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(count, size_ - position_));
  TRestorePosition restore(base_);
  base_->SetPosition(start_ + position_);
  const std::int32_t done = base_->Read(buffer, n);
  position_ += done;
  return done;
}

std::int32_t TPartialStream::Write(const void* buffer, std::int32_t count) {
  if (count <= 0 || position_ < 0) return 0;
  std::int32_t n = count;
  if (!Growable) {
    if (position_ >= size_) return 0;
    n = static_cast<std::int32_t>(std::min<std::int64_t>(count, size_ - position_));
  }
  TRestorePosition restore(base_);
  base_->SetPosition(start_ + position_);
  const std::int32_t done = base_->Write(buffer, n);
  position_ += done;
  if (position_ > size_) size_ = position_;
  return done;
}

}  // namespace ost

