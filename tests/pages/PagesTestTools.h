// Shared helpers of the page tests: the page set and chunked streams over memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "pages/PageSetFixture.h"

namespace ost::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes MemoryBytes(TMemoryStream& m) {
  const auto* p = static_cast<const std::uint8_t*>(m.GetMemory());
  return Bytes(p, p + m.GetSize());
}

// What Write puts into a header-less chunked stream.
template <class F>
Bytes WrittenBytes(F&& write) {
  TMemoryStream m;
  {
    TZirpStreamWinTypes z(&m, zmNoHeader);
    write(static_cast<IZirpStream&>(z));
  }
  return MemoryBytes(m);
}

// Runs Read over a header-less chunked stream holding Bytes; answers the position Read stopped at.
template <class F>
std::int64_t ReadBytes(const Bytes& bytes, F&& read) {
  TMemoryStream m;
  if (!bytes.empty()) m.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  m.SetPosition(0);
  TZirpStreamWinTypes z(&m, zmNoHeader);
  read(static_cast<IZirpStream&>(z));
  return z.GetPosition();
}

// Little-endian helpers for bytes written by hand from the stored layout.
inline void PutInt(Bytes& b, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}
// A chunked-stream string: length + 3, the UTF-8 mark, the text.
inline void PutString(Bytes& b, const std::string& s) {
  PutInt(b, static_cast<std::int32_t>(s.size()) + 3);
  b.insert(b.end(), {0xEF, 0xBB, 0xBF});
  b.insert(b.end(), s.begin(), s.end());
}
// A sub-chunk without identifier around Content (its length word counts itself).
inline Bytes SubChunk(const Bytes& content) {
  Bytes b;
  PutInt(b, static_cast<std::int32_t>(content.size()) + 4);
  b.insert(b.end(), content.begin(), content.end());
  return b;
}
inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

}  // namespace ost::test
