// Reads arbitrary bytes as a chunked stream and walks everything in it: chunks by the stream's end and
// by the header's count, sub-chunks at every depth, nested streams, and at the start of every
// container each value kind. Values read are written again and read back, which must give the same
// value. Used by the fuzz target and by the test that replays its corpus.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamWinTypes.h"

namespace ost::fuzz {

inline constexpr int kMaxNesting = 3;
inline constexpr int kMaxCountedChunks = 4096;

inline void Check(bool condition) {
  if (!condition) std::abort();
}

// Writes a value through a fresh stream object and reads it back.
template <class Write, class Read>
auto RoundTrip(Write write, Read read) {
  TMemoryStream memory;
  TZirpStreamWinTypes out(&memory, zmNoHeader);
  write(out);
  memory.SetPosition(0);
  TZirpStreamWinTypes in(&memory, zmNoHeader);
  return read(in);
}

// Tries every value kind at the current position, each from the same start.
inline void TryValues(TZirpStreamWinTypes& z) {
  const std::int64_t start = z.GetPosition();
  auto attempt = [&](auto&& fn) {
    z.Seek(start);
    try {
      fn();
    } catch (const Exception&) {
    }
  };
  attempt([&] {
    const std::string s = z.ReadString();
    Check(RoundTrip([&](auto& o) { o.WriteString(s); }, [](auto& i) { return i.ReadString(); }) == s);
  });
  attempt([&] {
    const std::string s = z.ReadWideString();
    Check(RoundTrip([&](auto& o) { o.WriteWideString(s); }, [](auto& i) { return i.ReadWideString(); }) == s);
  });
  attempt([&] {
    const std::string s = z.ReadAnsiString();
    Check(RoundTrip([&](auto& o) { o.WriteAnsiString(s); }, [](auto& i) { return i.ReadAnsiString(); }) == s);
  });
  attempt([&] {
    std::optional<TFontRecord> font;
    z.ReadFont(font);
    std::optional<TFontRecord> back =
        RoundTrip([&](auto& o) { o.WriteFont(font); }, [](auto& i) {
          std::optional<TFontRecord> f;
          i.ReadFont(f);
          return f;
        });
    Check(back == font);
  });
  attempt([&] {
    const Extended e = z.ReadExtended();
    const Extended back = RoundTrip([&](auto& o) { o.WriteExtended(e); }, [](auto& i) { return i.ReadExtended(); });
    Check(std::isnan(e) ? std::isnan(back) : back == e);
  });
  attempt([&] {
    (void)z.ReadDateTime();
    (void)z.ReadClass();
  });
  attempt([&] {
    (void)z.ReadGUID();
    (void)z.ReadDoubleRect();
    (void)z.ReadBoolean();
    (void)z.ReadWord();
    (void)z.ReadCardinal();
    (void)z.ReadInt64();
    (void)z.ReadSingle();
  });
  z.Seek(start);
}

inline void WalkStream(TZirpStreamWinTypes& z, int depth);

// Tries a nested stream with header at the current position and walks it.
inline void TryNested(TZirpStreamWinTypes& z, int depth) {
  if (depth >= kMaxNesting) return;
  const std::int64_t start = z.GetPosition();
  Ref<IZirpStream> sub = z.OpenSubStream(zsReadWithHeader, false);
  if (sub) {
    auto* nested = dynamic_cast<TZirpStreamWinTypes*>(sub.get());
    Check(nested != nullptr);
    WalkStream(*nested, depth + 1);
    z.CloseSubStream(Ref<IInterface>(sub));
    Check(z.GetPosition() >= start + kZirpHeaderSize);
  }
  z.Seek(start);
}

// Walks the content of the innermost open container up to End: values and nested streams at its
// start, then one sub-chunk after the other (and chunks where sub-chunks do not fit).
inline void WalkContent(TZirpStreamWinTypes& z, std::int64_t end, int depth) {
  TryValues(z);
  TryNested(z, depth);
  while (z.GetPosition() < end) {
    const std::int64_t at = z.GetPosition();
    try {
      std::int32_t id = 0;
      const std::int32_t length = z.BeginReadSubChunkWithID(id);
      Check(length >= 0 && z.GetPosition() + length <= end);
      WalkContent(z, z.GetPosition() + length, depth);
      z.EndReadSubChunk();
      Check(z.GetPosition() > at && z.GetPosition() <= end);
      continue;
    } catch (const Exception&) {
    }
    z.Seek(at);
    try {
      TZirpChunkHeader header;
      const std::int32_t length = z.BeginReadChunk(header);
      Check(length >= 8 && header.Size == length + 4 && at + header.Size <= end);
      WalkContent(z, at + header.Size, depth);
      z.EndReadChunk();
      Check(z.GetPosition() == at + header.Size);
      continue;
    } catch (const Exception&) {
    }
    break;
  }
}

inline void WalkChunks(TZirpStreamWinTypes& z, int depth, bool byCount) {
  z.SeekToFirstChunk();
  const std::int64_t size = z.GetSize();
  const int counted = std::min(z.ChunkCount(), kMaxCountedChunks);
  for (int i = 0; byCount ? i < counted : !z.EndOfStream(); ++i) {
    const std::int64_t at = z.GetPosition();
    try {
      TZirpChunkHeader header;
      z.BeginReadChunk(header);
      Check(!z.EndOfChunk() || header.Size == kChunkHeaderSize);
      WalkContent(z, at + header.Size, depth);
      z.EndReadChunk();
      Check(z.GetPosition() == at + header.Size && z.GetPosition() <= size);
    } catch (const Exception&) {
      break;
    }
  }
}

inline void WalkStream(TZirpStreamWinTypes& z, int depth) {
  WalkChunks(z, depth, false);
  WalkChunks(z, depth, true);
  // The same bytes as plain content, as a reader of a stream without header sees them.
  z.SeekToFirstChunk();
  WalkContent(z, z.GetSize(), depth);
}

// The whole walk over one input, through both kinds of underlying stream.
inline void WalkZirpBytes(const std::uint8_t* data, std::size_t size) {
  try {
    TMemoryStream memory;
    memory.WriteBuffer(data, static_cast<std::int32_t>(size));
    TZirpStreamWinTypes z(&memory, zmRead);
    WalkStream(z, 0);
  } catch (const Exception&) {
  }
  // Through the interface wrappers: an IMemoryStream handed to the stream object.
  Ref<IMemoryStream> memory = Make<TMemoryStreamImp>();
  memory->WriteBuffer(data, static_cast<std::int32_t>(size));
  TZirpStreamWinTypes z;
  try {
    z.OpenIStream(Ref<IStream>(memory), zmRead);
    WalkChunks(z, 0, false);
  } catch (const Exception&) {
  }
}

}  // namespace ost::fuzz
