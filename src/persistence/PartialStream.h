// Windows onto a range of another stream: TPartialStream reads and writes embedded data in place;
// TReadAtWindow reads a range of a TReadAtSource, which any number of windows can read from
// different threads at once.
#pragma once

#include <mutex>
#include <string>
#include <vector>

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

// Bytes that any thread may read at any position at once, kept alive by the counted references of
// the windows that read them.
class TReadAtSource : public TInterfacedObject {
  OST_CLASS(TReadAtSource, TInterfacedObject)

 public:
  // Up to Count bytes at Position; fewer at the end, 0 beyond it. Safe from any thread.
  virtual std::int32_t ReadAt(std::int64_t position, void* buffer, std::int32_t count) = 0;
  // Fixed when the source is made.
  virtual std::int64_t GetSize() = 0;
};

// A file read with positioned reads (pread) on its own descriptor: there is no shared file position.
// The file is expected not to change while it is read (writers replace files by renaming).
class TFileReadAtSource : public TReadAtSource {
  OST_CLASS(TFileReadAtSource, TReadAtSource)

 public:
  // Opens regular files only, as TFileStream does; raises EFOpenError for anything else.
  explicit TFileReadAtSource(const std::string& fileName);
  ~TFileReadAtSource() override;

  std::int32_t ReadAt(std::int64_t position, void* buffer, std::int32_t count) override;
  std::int64_t GetSize() override { return size_; }
  // The identity of the open file.
  const TFileIdentity& Identity() const { return identity_; }

 private:
  int fd_ = -1;
  std::int64_t size_ = 0;
  TFileIdentity identity_;
};

// Any stream (not owned; it must outlive every window onto it), read under a lock that also covers
// moving its position, which each read puts back where it was.
class TStreamReadAtSource : public TReadAtSource {
  OST_CLASS(TStreamReadAtSource, TReadAtSource)

 public:
  explicit TStreamReadAtSource(TStream* stream) : stream_(stream), size_(stream->GetSize()) {}

  std::int32_t ReadAt(std::int64_t position, void* buffer, std::int32_t count) override;
  std::int64_t GetSize() override { return size_; }

 private:
  std::mutex lock_;
  TStream* stream_;
  std::int64_t size_;
};

// The read-only window [Start, Start + Size) of a source, clamped to the source's size. It keeps its
// source alive and has a position of its own, so windows stay valid after whoever made them is gone
// and different threads may read different windows of one source at once (one window belongs to one
// thread at a time). Writes write nothing. Small reads are served from a read-ahead block of the
// window's own, so a reader that takes a document apart field by field (a few bytes a call) asks
// the source once per block instead of once per field; reads of a block's size or more go straight
// to the source.
class TReadAtWindow : public Implements<TStreamImp, IPartialStream> {
  OST_CLASS(TReadAtWindow, TStreamImp)

 public:
  TReadAtWindow(Ref<TReadAtSource> source, std::int64_t start, std::int64_t size);

  OST_ISTREAM_VIA_TSTREAM
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void*, std::int32_t) override { return 0; }
  std::int64_t GetSize() override { return size_; }
  // Narrows (or widens again up to the size it was made with) the window.
  void SetSize(std::int64_t newSize) override;
  TStream* GetTStream() override { return this; }

  std::int64_t Start() const { return start_; }
  const Ref<TReadAtSource>& Source() const { return source_; }

 private:
  // How much a small read fetches ahead.
  static constexpr std::int32_t kReadAhead = 32 * 1024;

  Ref<TReadAtSource> source_;
  std::int64_t start_;
  std::int64_t maxSize_;
  std::int64_t size_;
  std::int64_t position_ = 0;
  // Bytes [blockStart_, blockStart_ + blockLength_) of the window, made on the first small read.
  std::vector<std::uint8_t> block_;
  std::int64_t blockStart_ = 0;
  std::int32_t blockLength_ = 0;
};

}  // namespace ost
