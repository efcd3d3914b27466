/*
 * Tests the chunked binary stream TZirpStream and its TZirpStreamWinTypes variant over memory
 * streams, comparing written bytes with hex texts. A stream opened with zmCreate writes a 32-byte
 * header, then chunks with a 12-byte header of mark, id and size. Chunks may nest and contain
 * sub-chunks that have a 4-byte length, whose bit 31 says an id follows. Values are little-endian.
 * Closing a writer fills in sizes and the header's count, while readers check stored sizes and
 * counts against the bytes and fail with coded EZirpError. Nested sub-streams, closed streams,
 * read-write reopening, hooks and factory-made instances are covered too.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

#include "framework/InterfaceFactoryImp.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "ZirpTestTools.h"

namespace ost {
namespace {

using test::Fill;
using test::H;
using test::Hex;

// The bytes one writer call produces in a stream without header.
std::string Written(const std::function<void(TZirpStreamWinTypes&)>& write) {
  // zmNoHeader writes no 32-byte header, so the bytes are exactly those of the callback. The inner
  // scope destroys the writer, which completes its output, before Hex reads the memory.
  TMemoryStream m;
  {
    TZirpStreamWinTypes z(&m, zmNoHeader);
    write(z);
  }
  return Hex(m);
}

// One writer call with its expected bytes; blanks in the hex only group fields for reading.
struct TGoldenCase {
  const char* what;
  std::function<void(TZirpStreamWinTypes&)> write;
  const char* hex;
};

TEST(ZirpStreamTest, ValuesAndContainersHaveTheirStoredBytes) {
  TGUID guid{"{EEA3FF3B-6B26-4D44-8EE7-EB221BAF619A}"};
  // A string is a 32-bit count, then the UTF-8 mark, then its bytes, and the count includes the
  // three mark bytes: "abc" gives 6. Byte strings have no mark and count bytes, while wide strings
  // count UTF-16 units. An empty chunk is its 12-byte header with size 0x0C, and id 257 appears as
  // 01010000. A sub-chunk without id has length 4, covering only itself; with id 5 it has length 8
  // plus the high bit.
  const TGoldenCase cases[] = {
      // count 3, then the mark alone
      {"empty string", [](auto& z) { z.WriteString(""); }, "03000000 EFBBBF"},
      {"abc", [](auto& z) { z.WriteString("abc"); }, "06000000 EFBBBF 616263"},
      {"umlaut in UTF-8", [](auto& z) { z.WriteString("ä"); }, "05000000 EFBBBF C3A4"},
      {"empty byte string", [](auto& z) { z.WriteAnsiString(""); }, "00000000"},
      {"byte string as is", [](auto& z) { z.WriteAnsiString("A\xE4"); }, "02000000 41E4"},
      // count of UTF-16 units: a surrogate pair counts 2
      {"wide string", [](auto& z) { z.WriteWideString("Ä\xF0\x9D\x84\x9E"); }, "03000000 C400 34D8 1EDD"},
      {"no class", [](auto& z) { z.WriteClass(nullptr); }, "03000000 EFBBBF"},
      {"class", [](auto& z) { z.WriteClass(TObject::StaticClass()); }, "0A000000 EFBBBF 544F626A656374"},
      {"booleans", [](auto& z) { z.WriteBoolean(true), z.WriteBoolean(false); }, "01 00"},
      {"word", [](auto& z) { z.WriteWord(0x1234); }, "3412"},
      {"integer", [](auto& z) { z.WriteInteger(-2); }, "FEFFFFFF"},
      {"cardinal", [](auto& z) { z.WriteCardinal(0x80000001u); }, "01000080"},
      {"int64", [](auto& z) { z.WriteInt64(-3); }, "FDFFFFFFFFFFFFFF"},
      {"single", [](auto& z) { z.WriteSingle(1.0f); }, "0000803F"},
      {"double", [](auto& z) { z.WriteDouble(-2.0); }, "00000000000000C0"},
      // 1899-12-31 12:00 is day 1.5
      {"date-time", [](auto& z) { z.WriteDateTime(1.5); }, "000000000000F83F"},
      // significand with explicit integer bit, then exponent 0x3FFF
      {"extended one", [](auto& z) { z.WriteExtended(1.0L); }, "0000000000000080 FF3F"},
      {"extended minus two", [](auto& z) { z.WriteExtended(-2.0L); }, "0000000000000080 00C0"},
      {"guid", [&](auto& z) { z.WriteGUID(guid); }, "3BFFA3EE 266B 444D 8EE7EB221BAF619A"},
      {"rectangle", [](auto& z) { z.WriteDoubleRect({1, 2, 3, 4}); },
       "000000000000F03F 0000000000000040 0000000000000840 0000000000001040"},
      {"nil font", [](auto& z) { z.WriteFont(std::nullopt); }, "FFFFFFFF"},
      // length 25 twice, colour, name length 8, mark + "Arial", size 12, bold | italic
      {"font", [](auto& z) { z.WriteFont(TFontRecord{"Arial", 12, 0xFF, fsBold | fsItalic}); },
       "19000000 19000000 FF000000 08000000 EFBBBF 417269616C 0C000000 03"},
      {"sub-chunk without identifier",
       [](auto& z) { z.BeginWriteSubChunk(0), z.EndWriteSubChunk(); }, "04000000"},
      {"sub-chunk with identifier 5",
       [](auto& z) { z.BeginWriteSubChunk(5), z.EndWriteSubChunk(); }, "08000080 05000000"},
      {"sub-chunk holding a byte", [](auto& z) { z.BeginWriteSubChunk(0), z.WriteByte(9), z.EndWriteSubChunk(); },
       "05000000 09"},
      {"empty chunk 257", [](auto& z) { z.BeginWriteChunk(257), z.EndWriteChunk(); }, "43484E4B 01010000 0C000000"},
  };
  // Each case gets its own fresh stream through Written, so cases cannot affect each other.
  for (const auto& c : cases) EXPECT_EQ(Written(c.write), H(c.hex)) << c.what;
}

// Even with no chunk, zmCreate plus destruction leaves a complete header whose sizes say 32.
TEST(ZirpStreamTest, FileWithoutChunksIsTheHeaderAlone) {
  TMemoryStream m;
  { TZirpStream z(&m, zmCreate); }
  // "KWTZ", size32 32, version 1.2, format type 0, count 0, format version 0, size64 32
  EXPECT_EQ(Hex(m), H("4B57545A 20000000 02000100 00000000 00000000 00000000 2000000000000000"));
}

TEST(ZirpStreamTest, HeaderCarriesSizeCountAndFormatOfTheWriter) {
  TMemoryStream m;
  {
    TZirpStream z(&m, zmCreate);
    // These go to the header: type 1296 = 0x510 appears as 10050000, and version 256 as 00010000.
    z.SetFormatType(1296);
    z.SetFormatVersion(256);
    for (int id : {1, 2}) {
      z.BeginWriteChunk(id);
      z.WriteInteger(id * 10);
      z.EndWriteChunk();
    }
  }
  // 64 is the 32-byte header plus two chunks of 16, each a 12-byte header and one integer.
  ASSERT_EQ(m.GetSize(), 64);
  EXPECT_EQ(Hex(m).substr(0, 64), H("4B57545A 40000000 02000100 10050000 02000000 00010000 4000000000000000"));
  // Each chunk's size 0x10 counts its own header and its data; 0x0A and 0x14 are the integers 10
  // and 20.
  EXPECT_EQ(Hex(m).substr(64), H("43484E4B 01000000 10000000 0A000000 43484E4B 02000000 10000000 14000000"));
}

TEST(ZirpStreamTest, DestroyingCompletesWhatTheWriterLeftOpen) {
  TMemoryStream m;
  {
    TZirpStream z(&m, zmCreate);
    z.BeginWriteChunk(3);
    z.BeginWriteChunk(4);  // chunks nest in chunks and count at every depth
    z.BeginWriteSubChunk(7);
    z.WriteByte(0xAB);
  }
  // outer chunk 12 + inner chunk (12 + sub-chunk 9) = 33; sub-chunk length 9 with bit 31
  EXPECT_EQ(Hex(m).substr(64), H("43484E4B 03000000 21000000 43484E4B 04000000 15000000 09000080 07000000 AB"));
  // The count covers nested chunks, and the stored size is 32 + 33 = 65, including the
  // unterminated byte 0xAB.
  TZirpStream r(&m, zmRead);
  EXPECT_EQ(r.ChunkCount(), 2);
  EXPECT_EQ(r.HeaderSize64(), 65);
}

// From version 1.2 the 64-bit size is taken as stored. Older versions use the 32-bit size
// sign-extended, so 0xFFFFFFF0 reads as -16. 5 in the 64-bit field is ignored in both older cases.
TEST(ZirpStreamTest, HeaderVersionDecidesWhichSizeIsTrusted) {
  struct {
    const char* header;
    std::int64_t size64;
  } cases[] = {
      // version 1.1, size32 1000, size64 5: the 32-bit size counts
      {"4B57545A E8030000 01000100 00000000 00000000 00000000 0500000000000000", 1000},
      // version 1.2: size64 as stored
      {"4B57545A E8030000 02000100 00000000 00000000 00000000 0500000000000000", 5},
      // an old header's size32 is sign-extended
      {"4B57545A F0FFFFFF 00000000 00000000 00000000 00000000 0500000000000000", -16},
  };
  for (const auto& c : cases) {
    TMemoryStream m;
    Fill(m, c.header);
    TZirpStream z(&m, zmRead);
    EXPECT_EQ(z.HeaderSize64(), c.size64) << c.header;
    // Opening for reading leaves the position right after the 32-byte header.
    EXPECT_EQ(z.GetPosition(), 32);
  }
}

// Without the mark the bytes are decoded through the ANSI code page, so E4 F6 FC become umlauts
// and 80 the euro sign. The consumed column shows that counts of 0 and -1 read as empty and leave
// the next byte unread.
TEST(ZirpStreamTest, StringsOfOlderFilesAreReadThroughTheAnsiCodePage) {
  struct {
    const char* stored;
    const char* text;
    std::int64_t consumed;
  } cases[] = {
      {"02000000 4142", "AB", 6},
      {"03000000 E4F6FC", "äöü", 7},
      {"01000000 80", "€", 5},
      {"05000000 EFBBBF C3A4", "ä", 9},
      {"03000000 EFBBBF", "", 7},
      {"00000000 41", "", 4},
      {"FFFFFFFF 41", "", 4},
      // broken UTF-8 after the mark stays readable: U+FFFD for the bad byte
      {"05000000 EFBBBF 41FF", "A\xEF\xBF\xBD", 9},
  };
  for (const auto& c : cases) {
    TMemoryStream m;
    Fill(m, c.stored);
    TZirpStream z(&m, zmNoHeader);
    EXPECT_EQ(z.ReadString(), c.text) << c.stored;
    EXPECT_EQ(z.GetPosition(), c.consumed) << c.stored;
  }
}

// The first case differs from a valid header in one byte of its mark. The second has a valid
// header whose one chunk starts with a wrong mark. Both must fail in the constructor or
// BeginReadChunk.
TEST(ZirpStreamTest, FormatErrorsCarryTheirCodesAndMessages) {
  struct {
    const char* stored;
    std::int32_t code;
    const char* message;
  } cases[] = {
      {"4B57545B 20000000 02000100 00000000 00000000 00000000 2000000000000000", zeNoZirpFile, "Keine Zirp-Datei!"},
      {"4B57545A 2C000000 02000100 00000000 01000000 00000000 2C00000000000000 43484E4C 01000000 0C000000",
       zeBadChunkHeader, "Falscher Chunkheader!"},
  };
  for (const auto& c : cases) {
    TMemoryStream m;
    Fill(m, c.stored);
    try {
      TZirpStream z(&m, zmRead);
      TZirpChunkHeader h;
      z.BeginReadChunk(h);
      ADD_FAILURE() << c.stored;
    } catch (const EZirpError& e) {
      EXPECT_EQ(e.Code(), c.code);
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  TZirpStream z;
  // GetErrorMessage maps codes to fixed texts, and RaiseError throws EZirpError even on an
  // unopened stream.
  EXPECT_EQ(z.GetErrorMessage(-6), "Falsches Dateiformat!");
  EXPECT_EQ(z.GetErrorMessage(-1), "Unbekannter Fehler!");
  EXPECT_EQ(z.GetErrorMessage(0), "kein Fehler");
  EXPECT_THROW(z.RaiseError(-9), EZirpError);
}

TEST(ZirpStreamTest, AnEmptyStreamIsAReadErrorOfThePlatformStream) {
  TMemoryStream m;
  // An empty stream cannot supply the header, so the platform's EReadError passes through instead
  // of EZirpError.
  EXPECT_THROW({ TZirpStream z(&m, zmRead); }, EReadError);
}

// Damaged containers and counts must fail at once: a size that does not cover its own header would
// make a walking reader loop forever, a count near 2^31 would be allocated before it is read.
TEST(ZirpStreamTest, DamagedSizesAndCountsFailBeforeTheyAreUsed) {
  // A version-1.2 header counting one chunk, with both sizes 0. The sizes are not checked when
  // only the chunk walk is used.
  const char* header = "4B57545A 00000000 02000100 00000000 01000000 00000000 0000000000000000 ";
  struct {
    const char* what;
    const char* body;
    std::function<void(TZirpStreamWinTypes&)> read;
    std::int32_t code;
  } cases[] = {
      {"chunk size 0", "43484E4B 01000000 00000000", nullptr, zeBadChunkHeader},
      {"chunk size below its header", "43484E4B 01000000 0B000000", nullptr, zeBadChunkHeader},
      {"chunk size negative", "43484E4B 01000000 FFFFFFFF", nullptr, zeBadChunkHeader},
      {"chunk past the end", "43484E4B 01000000 0D000000", nullptr, zeBadChunkHeader},
      {"sub-chunk length 0", "43484E4B 01000000 10000000 00000000",
       [](auto& z) { z.BeginReadSubChunk(); }, zeBadChunkHeader},
      {"sub-chunk with identifier, length 4", "43484E4B 01000000 14000000 04000080 01000000",
       [](auto& z) { z.BeginReadSubChunk(); }, zeBadChunkHeader},
      {"sub-chunk past its chunk", "43484E4B 01000000 10000000 08000000 00000000",
       [](auto& z) { z.BeginReadSubChunk(); }, zeBadChunkHeader},
      {"string count near 2^31", "43484E4B 01000000 14000000 F0FFFF7F 41414141",
       [](auto& z) { z.ReadString(); }, zeReadError},
      // The next chunk's 12 bytes would cover the count: a string stays inside its chunk.
      {"string count beyond its chunk", "43484E4B 01000000 14000000 08000000 41414141 43484E4B 02000000 0C000000",
       [](auto& z) { z.ReadString(); }, zeReadError},
      {"string count beyond its sub-chunk",
       "43484E4B 01000000 1C000000 08000000 04000000 41414141 42424242",
       [](auto& z) { z.BeginReadSubChunk(); z.ReadString(); }, zeReadError},
      {"byte string count beyond the data", "43484E4B 01000000 14000000 05000000 41414141",
       [](auto& z) { z.ReadAnsiString(); }, zeReadError},
      {"wide string count beyond the data", "43484E4B 01000000 14000000 03000000 41004100",
       [](auto& z) { z.ReadWideString(); }, zeReadError},
      {"font record beyond the data", "43484E4B 01000000 14000000 00000010 00000000",
       [](auto& z) { std::optional<TFontRecord> f; z.ReadFont(f); }, zeReadError},
      {"font record shorter than its fields", "43484E4B 01000000 14000000 04000000 00000000",
       [](auto& z) { std::optional<TFontRecord> f; z.ReadFont(f); }, zeReadError},
      {"font name longer than its record",
       "43484E4B 01000000 21000000 11000000 11000000 00000000 01000000 00000000 00",
       [](auto& z) { std::optional<TFontRecord> f; z.ReadFont(f); }, zeReadError},
  };
  // BeginReadChunk runs first, then the optional further read. Reaching ADD_FAILURE means the
  // damaged size or count was accepted. For example, chunk size 0x0B is below the 12-byte header,
  // and 0x0D is one byte past the data.
  for (const auto& c : cases) {
    TMemoryStream m;
    Fill(m, std::string(header) + c.body);
    TZirpStreamWinTypes z(&m, zmRead);
    try {
      TZirpChunkHeader h;
      z.BeginReadChunk(h);
      if (c.read) c.read(z);
      ADD_FAILURE() << c.what;
    } catch (const EZirpError& e) {
      EXPECT_EQ(e.Code(), c.code) << c.what;
    }
  }
}

// A whole document by its chunk headers: the count and the sizes agree with the bytes there are.
TEST(ZirpStreamTest, WholeChunksAgreeWithTheHeaderAndTheBytes) {
  // An empty chunk of 12 bytes: a header with one is 44 = 0x2C bytes, and with two 56 = 0x38.
  const char* chunk = " 43484E4B 01000000 0C000000";
  // Format type and format version are 0. The two sizes are passed separately so a case can make
  // them disagree.
  const auto header = [](const char* size32, const char* version, const char* count, const char* size64) {
    return std::string("4B57545A ") + size32 + " " + version + " 00000000 " + count + " 00000000 " + size64;
  };
  const char* v2 = "02000100";
  // With headerSize -1 the stated size is checked against the stream. With 0x40 the stated size
  // must be 0x40, and the case stating 0x40 passes although the stream holds 44 bytes.
  struct {
    const char* what;
    std::string bytes;
    bool allowEmpty;
    std::int64_t headerSize;
    std::int32_t code;  // 0: whole
  } cases[] = {
      {"one chunk", header("2C000000", v2, "01000000", "2C00000000000000") + chunk, false, -1, 0},
      {"two chunks", header("38000000", v2, "02000000", "3800000000000000") + chunk + chunk, false, -1, 0},
      {"no chunk where a list may be empty", header("20000000", v2, "00000000", "2000000000000000"), true, -1, 0},
      {"no chunk where a document needs one", header("20000000", v2, "00000000", "2000000000000000"), false, -1,
       zeBadFileFormat},
      {"a negative count", header("2C000000", v2, "FFFFFFFF", "2C00000000000000") + chunk, true, -1, zeBadFileFormat},
      {"a count of 2^31 - 1", header("2C000000", v2, "FFFFFF7F", "2C00000000000000") + chunk, true, -1,
       zeBadChunkHeader},
      {"a count above the chunks", header("2C000000", v2, "02000000", "2C00000000000000") + chunk, false, -1,
       zeBadChunkHeader},
      {"a count below the chunks", header("38000000", v2, "01000000", "3800000000000000") + chunk + chunk, false, -1,
       zeBadFileFormat},
      {"no chunk counted where one is", header("2C000000", v2, "00000000", "2C00000000000000") + chunk, true, -1,
       zeBadFileFormat},
      {"a size above the stream", header("2D000000", v2, "01000000", "2D00000000000000") + chunk, false, -1,
       zeBadFileFormat},
      {"a size below the stream", header("2B000000", v2, "01000000", "2B00000000000000") + chunk, false, -1,
       zeBadFileFormat},
      {"a byte after the chunks", header("2D000000", v2, "01000000", "2D00000000000000") + chunk + " 00", false, -1,
       zeBadFileFormat},
      {"a chunk past the end", header("2C000000", v2, "01000000", "2C00000000000000") + " 43484E4B 01000000 0D000000",
       false, -1, zeBadChunkHeader},
      {"a header size the caller expects", header("40000000", v2, "01000000", "4000000000000000") + chunk, false,
       0x40, 0},
      {"another header size than the caller expects", header("2C000000", v2, "01000000", "2C00000000000000") + chunk,
       false, 0x40, zeBadFileFormat},
      // Older headers keep their 32-bit size only.
      {"an older header", header("2C000000", "01000100", "01000000", "FFFF000000000000") + chunk, false, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream m;
    Fill(m, c.bytes);
    TZirpStreamWinTypes z(&m, zmRead);
    if (c.code == 0) {
      EXPECT_NO_THROW(z.CheckWholeChunks(c.allowEmpty, c.headerSize));
      // A successful check returns to just after the header, ready to read the first chunk.
      EXPECT_EQ(z.GetPosition(), kZirpHeaderSize);
      continue;
    }
    try {
      z.CheckWholeChunks(c.allowEmpty, c.headerSize);
      ADD_FAILURE() << "taken as whole";
    } catch (const EZirpError& e) {
      EXPECT_EQ(e.Code(), c.code);
    }
  }
}

// The chunk size is 36: a 12-byte header, a sub-chunk of 20 (length field plus four integers) and
// one more integer.
TEST(ZirpStreamTest, ReaderLeavesContainersByTheirStoredLength) {
  TMemoryStream m;
  {
    TZirpStream z(&m, zmCreate);
    z.BeginWriteChunk(1);
    z.BeginWriteSubChunk(0);
    for (int i = 0; i < 4; ++i) z.WriteInteger(i);  // length 20
    z.EndWriteSubChunk();
    z.WriteInteger(99);
    z.EndWriteChunk();
  }
  TZirpStream z(&m, zmRead);
  // No chunk is open before BeginReadChunk, so this is false even though data follows.
  EXPECT_FALSE(z.EndOfChunk());
  TZirpChunkHeader h;
  EXPECT_EQ(z.BeginReadChunk(h), 36 - 4) << "the chunk size field minus 4";
  std::int32_t id = -1;
  // The returned 16 is the sub-chunk's data after its 4-byte length field.
  EXPECT_EQ(z.BeginReadSubChunkWithID(id), 16);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(z.ReadInteger(), 0);
  EXPECT_FALSE(z.EndOfSubChunk());
  // Only one of four integers was read, yet leaving jumps by the stored length to 32 + 12 + 20 =
  // 64.
  z.EndReadSubChunk();
  EXPECT_EQ(z.GetPosition(), 44 + 20);
  EXPECT_EQ(z.ReadInteger(), 99);
  EXPECT_TRUE(z.EndOfChunk());
  z.EndReadChunk();
  z.EndReadChunk();  // nothing open: nothing happens
  EXPECT_TRUE(z.EndOfStream());
  EXPECT_FALSE(z.EndOfChunk()) << "no chunk is being read, even at the end of the stream";
}

// Extended edge values: zero of both signs, the smallest denormal, the smallest normal, the largest,
// infinities and a value beyond the double range.
const Extended kExtendedEdges[] = {0.0L, -0.0L, 1.0L, -1.5L, LDBL_TRUE_MIN, LDBL_MIN, LDBL_MAX, -LDBL_MAX,
                                   std::numeric_limits<Extended>::infinity(),
                                   -std::numeric_limits<Extended>::infinity(), 3.14159265358979323846264338L,
                                   1e4000L};

TEST(ZirpStreamTest, EveryValueKindSurvivesARoundTrip) {
  // ReadClass finds a class by its stored name only if it is registered. It is unregistered at the
  // end so other tests see the registry unchanged.
  RegisterClass(TMemoryStream::StaticClass());
  const TFontRecord font{"Grüße", 9, 0x00FF00, fsUnderline | fsStrikeOut};
  const TGUID guid = CreateGUID();
  const std::string wide = "Ä\xF0\x9D\x84\x9E z";
  TMemoryStream m;
  {
    TZirpStreamWinTypes z(&m, zmCreate);
    z.BeginWriteChunk(1);
    z.BeginWriteSubChunk(77);
    z.WriteString("Grüße €");
    z.WriteAnsiString(std::string("\x00\xFF", 2));
    z.WriteWideString(wide);
    z.WriteBoolean(true);
    z.WriteByte(200);
    z.WriteWord(65535);
    z.WriteInteger(INT32_MIN);
    z.WriteCardinal(UINT32_MAX);
    z.WriteInt64(INT64_MIN);
    z.WriteSingle(-0.25f);
    z.WriteDouble(std::numeric_limits<double>::denorm_min());
    z.WriteDateTime(45000.75);
    for (Extended e : kExtendedEdges) z.WriteExtended(e);
    z.WriteExtended(std::numeric_limits<Extended>::quiet_NaN());
    z.WriteClass(TMemoryStream::StaticClass());
    z.WriteClass(nullptr);
    z.WriteGUID(guid);
    z.WriteFont(font);
    z.WriteFont(std::nullopt);
    z.WriteDoubleRect({-1.5, 2.25, 1e300, -0.0});
    z.WriteBuffer("raw", 3);
    z.EndWriteSubChunk();
    z.EndWriteChunk();
  }
  TZirpStreamWinTypes z(&m, zmRead);
  TZirpChunkHeader h;
  z.BeginReadChunk(h);
  EXPECT_EQ(h.ID, 1);
  std::int32_t id;
  z.BeginReadSubChunkWithID(id);
  EXPECT_EQ(id, 77);
  EXPECT_EQ(z.ReadString(), "Grüße €");
  EXPECT_EQ(z.ReadAnsiString(), std::string("\x00\xFF", 2));
  EXPECT_EQ(z.ReadWideString(), wide);
  EXPECT_TRUE(z.ReadBoolean());
  EXPECT_EQ(z.ReadByte(), 200);
  EXPECT_EQ(z.ReadWord(), 65535);
  EXPECT_EQ(z.ReadInteger(), INT32_MIN);
  EXPECT_EQ(z.ReadCardinal(), UINT32_MAX);
  EXPECT_EQ(z.ReadInt64(), INT64_MIN);
  EXPECT_EQ(z.ReadSingle(), -0.25f);
  EXPECT_EQ(z.ReadDouble(), std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(z.ReadDateTime(), 45000.75);
  for (Extended e : kExtendedEdges) {
    const Extended back = z.ReadExtended();
    EXPECT_EQ(back, e);
    // 0.0 and -0.0 compare equal, so the sign bit is checked on its own.
    EXPECT_EQ(std::signbit(back), std::signbit(e));
  }
  EXPECT_TRUE(std::isnan(z.ReadExtended()));
  EXPECT_EQ(z.ReadClass(), TMemoryStream::StaticClass());
  EXPECT_EQ(z.ReadClass(), nullptr);
  EXPECT_EQ(z.ReadGUID(), guid);
  // f starts filled, so the second read proves that a stored nil font resets it.
  std::optional<TFontRecord> f = TFontRecord{};
  z.ReadFont(f);
  EXPECT_EQ(f, font);
  z.ReadFont(f);
  EXPECT_FALSE(f.has_value());
  const TDoubleRect r = z.ReadDoubleRect();
  // Again -0.0 equals 0.0; the next line checks that Bottom kept its sign.
  EXPECT_EQ(r, (TDoubleRect{-1.5, 2.25, 1e300, 0.0}));
  EXPECT_TRUE(std::signbit(r.Bottom));
  char raw[3];
  z.ReadBuffer(raw, 3);
  EXPECT_EQ(std::string(raw, 3), "raw");
  // Every value has been read, and the sub-chunk ends exactly at its stored length.
  EXPECT_TRUE(z.EndOfSubChunk());
  UnRegisterClass(TMemoryStream::StaticClass());
}

// The class is stored as its name string. An unknown name yields nullptr, but the string is still
// consumed, so the stream is at its end.
TEST(ZirpStreamTest, UnregisteredClassNameReadsAsNoClass) {
  TMemoryStream m;
  {
    TZirpStream z(&m, zmNoHeader);
    z.WriteString("TNoSuchClass");
  }
  m.SetPosition(0);
  TZirpStream z(&m, zmNoHeader);
  EXPECT_EQ(z.ReadClass(), nullptr);
  EXPECT_TRUE(z.EndOfStream());
}

// Reopening read-write reads the count 5, and the appended chunk is 12 + 4 bytes. On close both
// header sizes and the count are recomputed: 32 + 5 * 12 + 16 = 108.
TEST(ZirpStreamTest, ReadWriteModeAppendsAndRecountsTheHeader) {
  TMemoryStream m;
  {
    TZirpStream z(&m, zmCreate);
    for (int i = 0; i < 5; ++i) z.BeginWriteChunk(i), z.EndWriteChunk();
  }
  {
    TZirpStream z(&m, zmReadWrite);
    EXPECT_EQ(z.ChunkCount(), 5);
    z.SeekToEnd();
    z.BeginWriteChunk(9);
    z.WriteInteger(1);
    z.EndWriteChunk();
  }
  TZirpStream z(&m, zmRead);
  EXPECT_EQ(z.ChunkCount(), 6);
  EXPECT_EQ(z.HeaderSize64(), 32 + 5 * 12 + 16);
  EXPECT_EQ(z.Header().Size32, 32u + 5 * 12 + 16);
}

TEST(ZirpStreamTest, ReadModeLeavesTheStreamUntouched) {
  TMemoryStream m;
  { TZirpStream z(&m, zmCreate); }
  // Grows the 32-byte stream by 8 bytes that the header does not count. Read mode must neither cut
  // them off nor rewrite the header.
  m.SetSize(40);  // bytes the header does not count
  const std::string before = Hex(m);
  { TZirpStream z(&m, zmRead); }
  EXPECT_EQ(Hex(m), before);
}

// The header's mark is wrong. Open throws, the stream stays closed at position -1, and its
// destruction writes nothing.
TEST(ZirpStreamTest, FailedOpenForWritingLeavesTheStreamAlone) {
  TMemoryStream m;
  test::Fill(m, "4B57545B 20000000 02000100 00000000 00000000 00000000 2000000000000000 AA");
  const std::string before = Hex(m);
  {
    TZirpStream z;
    EXPECT_THROW(z.Open(&m, zmReadWrite), EZirpError);
    EXPECT_EQ(z.GetPosition(), -1);
  }
  EXPECT_EQ(Hex(m), before);
}

// Moves are ignored and a nested stream is nil while closed; reading or writing a value throws
// instead.
TEST(ZirpStreamTest, ClosedStreamDoesNothingAndRefusesValues) {
  TZirpStream z;
  EXPECT_EQ(z.GetPosition(), -1);
  z.Seek(10);
  z.SeekToEnd();
  z.Skip(3);
  EXPECT_EQ(z.GetPosition(), -1);
  EXPECT_TRUE(z.EndOfStream());
  EXPECT_EQ(z.OpenSubStream(zsWithoutHeader, true), nullptr);
  EXPECT_THROW(z.ReadInteger(), EZirpError);
  EXPECT_THROW(z.WriteInteger(1), EZirpError);
}

// The nested header takes the parent's type 3330 and version 256. Its size 40 (32 plus two
// integers) is written once the last reference to the sub-stream is dropped.
TEST(ZirpStreamTest, NestedStreamWithHeaderTakesTheParentsFormat) {
  TMemoryStream m;
  {
    TZirpStream z(&m, zmCreate);
    z.SetFormatType(3330);
    z.SetFormatVersion(256);
    z.BeginWriteChunk(1);
    Ref<IZirpStream> sub = z.OpenSubStream(zsWriteWithHeader, true);
    ASSERT_TRUE(sub);
    sub->WriteInteger(7);
    sub->WriteInteger(8);
    z.CloseSubStream(Ref<IInterface>(sub));
    // 44 is the parent header plus the chunk header, and 40 the nested stream, so the parent
    // continues behind it.
    EXPECT_EQ(z.GetPosition(), 44 + 40) << "just behind the nested bytes";
    sub = nullptr;  // the nested header is rewritten now
    z.WriteInteger(-1);
    z.EndWriteChunk();
  }
  // size 40, header version, the parent's format type 3330 and version 256, count 0, then the values
  EXPECT_EQ(Hex(m).substr(88, 80),
            H("4B57545A 28000000 02000100 020D0000 00000000 00010000 2800000000000000 07000000 08000000"));
  TZirpStream z(&m, zmRead);
  TZirpChunkHeader h;
  z.BeginReadChunk(h);
  Ref<IZirpStream> sub = z.OpenSubStream(zsReadWithHeader, false);
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->GetFormatType(), 3330);
  // The nested reader's size is the 40 stored in its header, not what the parent still holds.
  EXPECT_EQ(sub->GetSize(), 40);
  EXPECT_EQ(sub->ReadInteger(), 7);
  EXPECT_EQ(sub->ReadInteger(), 8);
  EXPECT_TRUE(sub->EndOfStream()) << "the window ends with the nested stream";
  // Closing moves the parent past the nested bytes, so the -1 written after them comes next.
  z.CloseSubStream(Ref<IInterface>(sub));
  EXPECT_EQ(z.ReadInteger(), -1);
}

TEST(ZirpStreamTest, NestedStreamWithoutHeaderHoldsPlainValues) {
  TMemoryStream m;
  TZirpStream z(&m, zmNoHeader);
  z.WriteByte(1);
  Ref<IZirpStream> sub = z.OpenSubStream(zsWithoutHeader, true);
  sub->WriteString("x");
  // The window writes at the parent's position without moving it. CloseSubStream then advances it
  // by 8: count 4, the mark and "x".
  EXPECT_EQ(z.GetPosition(), 1) << "writing through the window leaves the parent where it was";
  z.CloseSubStream(Ref<IInterface>(sub));
  EXPECT_EQ(z.GetPosition(), 1 + 8);
  EXPECT_EQ(Hex(m), H("01 04000000 EFBBBF 78"));
}

TEST(ZirpStreamTest, UnusableNestedStreamsAreNil) {
  struct {
    const char* what;
    const char* bytes;
    std::uint8_t kind;
    bool growable;
  } cases[] = {
      {"unknown kind", "", 3, true},
      {"no header magic", "4B57545B 20000000 02000100 00000000 00000000 00000000 2000000000000000", 1, false},
      {"header shorter than 32 bytes", "4B57545A", 1, false},
      {"size below its own header", "4B57545A 10000000 02000100 00000000 00000000 00000000 1000000000000000", 1, false},
      {"header into a window that may not grow", "", 2, false},
  };
  // Each kind is passed by number. A refused nested stream must return nil and leave the parent at
  // position 0.
  for (const auto& c : cases) {
    TMemoryStream m;
    Fill(m, c.bytes);
    TZirpStream z(&m, zmNoHeader);
    EXPECT_EQ(z.OpenSubStream(c.kind, c.growable), nullptr) << c.what;
    EXPECT_EQ(z.GetPosition(), 0) << c.what;
  }
}

TEST(ZirpStreamTest, NestedStreamIsLimitedToWhatTheParentHolds) {
  TMemoryStream m;
  // a nested header claiming 1000 bytes where 36 exist
  Fill(m, "4B57545A E8030000 02000100 00000000 00000000 00000000 E803000000000000 01020304");
  TZirpStream z(&m, zmNoHeader);
  Ref<IZirpStream> sub = z.OpenSubStream(zsReadWithHeader, false);
  ASSERT_TRUE(sub);
  // The nested size is capped at the 36 bytes present, not the 1000 its header claims. Closing
  // then leaves the parent at its end.
  EXPECT_EQ(sub->GetSize(), 36);
  z.CloseSubStream(Ref<IInterface>(sub));
  EXPECT_TRUE(z.EndOfStream());
}

TEST(ZirpStreamTest, FactoryStreamLivesByItsReferences) {
  // The instance comes from the factory creator and is held only through references.
  auto creator = Make<TIZirpStreamCreator>();
  Ref<IZirpStream> z = creator->CreateInstance().As<IZirpStream>();
  ASSERT_TRUE(z);
  Ref<IMemoryStream> memory = Make<TMemoryStreamImp>();
  z->OpenIStream(Ref<IStream>(memory), zmCreate);
  EXPECT_EQ(z->GetIStream(), Ref<IStream>(memory)) << "the stream handed in comes back";
  z->BeginWriteChunk(1);
  z->EndWriteChunk();
  // Detaching with nullptr and zmClosed leaves the provisional header: 44 bytes in all, with the
  // chunk count at byte 16 still 0.
  z->OpenIStream(nullptr, zmClosed);  // detached: the header is not rewritten
  EXPECT_EQ(memory->GetSize(), 44);
  const auto* bytes = static_cast<const std::uint8_t*>(memory->GetMemory());
  EXPECT_EQ(bytes[16], 0) << "chunk count of the provisional header";
}

// The package writer's way: reserve the header, write, patch it, count the chunk.
TEST(ZirpStreamTest, ChunksCanBeWrittenWithoutTheStacks) {
  TMemoryStream m;
  {
    TZirpStream z(&m, zmCreate);
    // The header is reserved first and its start remembered. Its length is measured once the data
    // is written: 12 + 4 = 16. It is then patched in place. SeekToEnd comes before IncChunkCount
    // so later writes append, and the count reaches the header when the stream closes.
    const std::int64_t start = z.ReserveChunkHeader();
    z.WriteInteger(5);
    const std::int32_t length = static_cast<std::int32_t>(z.GetLengthSince(start));
    z.Seek(start);
    z.WriteChunkHeader(256, length);
    z.SeekToEnd();
    z.IncChunkCount();
  }
  TZirpStream z(&m, zmRead);
  EXPECT_EQ(z.ChunkCount(), 1);
  const TZirpChunkHeader h = z.ReadChunkHeader();
  EXPECT_EQ(h.ID, 256);
  EXPECT_EQ(h.Size, 16);
  EXPECT_EQ(z.ReadInteger(), 5);
  // A stored size of 8 lies below the 12-byte header, and 13 runs past the 12 bytes present.
  for (const char* damaged : {"43484E4B 00010000 08000000", "43484E4B 00010000 0D000000"}) {
    TMemoryStream d;
    test::Fill(d, damaged);
    TZirpStream r(&d, zmNoHeader);
    EXPECT_THROW(r.ReadChunkHeader(), EZirpError) << damaged;
  }
}

// The read hook negates the id, so the expected list shows the write hook ran first and the read
// hook second, each with id 4.
TEST(ZirpStreamTest, HooksSeeEveryChunkBegun) {
  TMemoryStream m;
  std::vector<int> seen;
  {
    TZirpStream z(&m, zmCreate);
    z.OnBeginWriteChunk = [&](std::int32_t id) { seen.push_back(id); };
    z.BeginWriteChunk(4);
    z.EndWriteChunk();
  }
  TZirpStream z(&m, zmRead);
  z.OnBeginReadChunk = [&](std::int32_t id) { seen.push_back(-id); };
  TZirpChunkHeader h;
  z.BeginReadChunk(h);
  EXPECT_EQ(seen, (std::vector<int>{4, -4}));
}

}  // namespace
}  // namespace ost
