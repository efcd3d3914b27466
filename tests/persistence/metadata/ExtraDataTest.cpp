/*
 * Checks that TExtraData writes its kept chunks to a Zirp stream in the order they were added,
 * each as a "CHNK" record with its ID and length.
 */
#include "persistence/metadata/ExtraData.h"

#include <gtest/gtest.h>

#include "persistence/ZirpStreamImp.h"
#include "persistence/ZirpTestTools.h"

namespace ost {
namespace {

using test::H;
using test::Hex;

TOwned<TMemoryStream> Bytes(const char* hex) {
  TOwned<TMemoryStream> m = MakeOwned<TMemoryStream>();
  test::Fill(*m, hex);
  // Leaving the position at the end shows that the chunk is saved from its first byte.
  m->SetPosition(m->GetSize());  // written from the start whatever the position
  return m;
}

TEST(ExtraDataTest, KeptChunksAreWrittenBackInOrderWithTheirIDs) {
  TExtraData extra;
  extra.AddStream(Bytes("AA BB"), 7);
  extra.AddStream(Bytes(""), 300);
  ASSERT_EQ(extra.GetCount(), 2);
  EXPECT_EQ(extra.GetStream(1)->ChunkID, 300);
  TMemoryStream memory;
  TZirpStream stream(&memory, zmNoHeader);
  extra.SaveToZirpStream(stream);
  // The length counts the 12-byte header as well: 12 + 2 = 14 (0E) for ID 7. ID 300 is 0x012C,
  // stored little-endian as 2C 01.
  EXPECT_EQ(Hex(memory), H("43 48 4E 4B 07 00 00 00 0E 00 00 00 AA BB"   // "CHNK", ID 7, 14 bytes
                           "43 48 4E 4B 2C 01 00 00 0C 00 00 00"));      // "CHNK", ID 300, empty
}

}  // namespace
}  // namespace ost
