/*
 * Checks the packager that writes and reads "KWTZ" chunked packages. A package is a 32-byte header
 * followed by one data chunk per file, and each item chunk holds a class name and a sub-chunk with
 * offset, size and name. Writing begins with CreatePackage, CreatePackageFile or AppendToFile,
 * continues with Add calls and ends with Close or Abandon. Reading opens a stream, a file, or a
 * package appended to a host file behind a 20-byte "EPKG" trailer, and hands out window streams
 * over single items. The tests pin the byte layout, lookup that ignores case and '\' versus '/',
 * refusal of damaged input with False, and replacement of target files only by a successful Close.
 */
#include "persistence/Packager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ZirpTestTools.h"
#include "persistence/PartialStream.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::H;
using test::Hex;

// One 10-byte file named a.txt, field by field.
constexpr const char* kExampleHeader =
    "4B 57 54 5A"   // "KWTZ"
    "7D 00 00 00"   // size32 125
    "02 00 01 00"   // header version
    "10 05 00 00"   // format type 1296
    "02 00 00 00"   // chunk count
    "00 01 00 00"   // format version 256
    "7D 00 00 00 00 00 00 00";  // size64 125
// Layout traced: data chunk at 32 with a 12-byte head, so the file starts at 44; item chunk at 54,
// class string at 66 (its name starts at 73), sub-chunk length at 93, Offset at 97, Size at 105,
// name length at 113, end at 125.
constexpr const char* kExampleChunks =
    "43 48 4E 4B 01 01 00 00 16 00 00 00"  // data chunk "CHNK" 257, 22 bytes, at 32
    "30 31 32 33 34 35 36 37 38 39"        // the file's 10 bytes
    "43 48 4E 4B 00 01 00 00 47 00 00 00"  // item chunk "CHNK" 256, 71 bytes, at 54
    "17 00 00 00 EF BB BF"                 // String of 23: UTF-8 mark and the class name
    "54 50 61 63 6B 61 67 65 46 69 6C 65 4C 69 73 74 49 74 65 6D"  // "TPackageFileListItem"
    "20 00 00 00"                          // sub-chunk of 32 bytes without identifier
    "2C 00 00 00 00 00 00 00"              // Offset 44
    "0A 00 00 00 00 00 00 00"              // Size 10
    "08 00 00 00 EF BB BF 61 2E 74 78 74"; // Name "a.txt"

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path& path, std::string_view text) {
  WriteFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Reads the whole stream from position 0, sizing the buffer from GetSize, whatever the stream's
// position was before.
std::string ReadAll(TStream& s) {
  std::string text(static_cast<std::size_t>(s.GetSize()), '\0');
  s.SetPosition(0);
  s.ReadBuffer(text.data(), static_cast<std::int32_t>(text.size()));
  return text;
}

// SetSize(0) first, so a reused stream holds only the new bytes.
void PutBytes(TMemoryStream& m, const std::vector<std::uint8_t>& bytes) {
  m.SetSize(0);
  m.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

void PutText(TMemoryStream& m, std::string_view text) {
  m.SetSize(0);
  m.WriteBuffer(text.data(), static_cast<std::int32_t>(text.size()));
}

// A package in memory of the given files (name, content).
void MakePackage(TMemoryStream& target, std::initializer_list<std::pair<std::string, std::string>> files) {
  // ASSERT_* in a void helper returns from the helper only; the calling test goes on with whatever
  // was written so far.
  TPackager packager;
  ASSERT_TRUE(packager.CreatePackage(&target));
  for (const auto& [name, content] : files) {
    TMemoryStream source;
    PutText(source, content);
    // Each file gets its own item named as given; the source stream is local to one pass of the
    // loop.
    ASSERT_TRUE(packager.AddStream(source, New<TPackageFileListItem>(name)));
  }
  ASSERT_TRUE(packager.Close());
}

struct TPackagerFiles : ::testing::Test {
  fs::path dir;
  // A GUID-named folder per test keeps runs apart; TearDown removes it with everything inside.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("packager-" + CreateGUID().ToString());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string File(const char* name) const { return (dir / name).string(); }
  // Counts only top-level entries; tests use it to prove that no temporary file was left beside
  // the targets.
  std::size_t EntriesInDir() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})); }
};

TEST(PackagerTest, OneFileGivesTheDocumentedPackageByteForByte) {
  TMemoryStream package;
  MakePackage(package, {{"a.txt", "0123456789"}});
  // 32-byte header, 22-byte data chunk and 71-byte item chunk give 125.
  EXPECT_EQ(package.GetSize(), 125);
  EXPECT_EQ(Hex(package), H(std::string(kExampleHeader) + kExampleChunks));

  TPackager reader;
  ASSERT_TRUE(reader.OpenPackage(&package));
  EXPECT_EQ(reader.State(), TPackager::psOpen);
  ASSERT_EQ(reader.Items().GetCount(), 1);
  const TPackageFileListItem* item = reader.Items().First();
  EXPECT_EQ(item->Name, "a.txt");
  // 44 is the 32-byte header plus the data chunk's 12-byte head.
  EXPECT_EQ(item->Offset, 44);
  EXPECT_EQ(item->Size, 10);
  auto stream = reader.GetFileStream("a.txt");
  ASSERT_TRUE(stream);
  EXPECT_EQ(ReadAll(*stream), "0123456789");
}

TEST_F(TPackagerFiles, AppendedPackageHasTheDocumentedTrailerAndHeaderSizes) {
  const std::string host = File("host");
  const std::string hostBytes = "#!host 12345";  // H = 12
  WriteText(host, hostBytes);
  WriteText(dir / "a.txt", "0123456789");
  {
    TPackager packager;
    ASSERT_TRUE(packager.AppendToFile(host));
    ASSERT_TRUE(packager.AddFile(File("a.txt"), New<TPackageFileListItem>("a.txt")));
    // Until Close the package bytes are kept apart from the host, which keeps its 12 bytes.
    EXPECT_EQ(ReadFile(host).size(), hostBytes.size()) << "the host is untouched until Close";
    ASSERT_TRUE(packager.Close());
  }
  const std::vector<std::uint8_t> bytes = ReadFile(host);
  // 12 host bytes, then the 125-byte package, then the 20-byte trailer.
  ASSERT_EQ(bytes.size(), 12u + 145u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 12), hostBytes);
  // The header's size fields count the trailer's 20 bytes: 145.
  std::string header = H(kExampleHeader);
  // H gives two hex digits per byte, so character 8 is byte 4 (size32) and character 48 is byte 24
  // (size64); 0x91 is 145.
  header.replace(8, 2, "91");
  header.replace(48, 2, "91");
  EXPECT_EQ(Hex(bytes.data() + 12, 125), header + H(kExampleChunks));
  EXPECT_EQ(Hex(bytes.data() + 12 + 125, 20), H("45 50 4B 47"                  // "EPKG"
                                                "0C 00 00 00 00 00 00 00"      // package start 12
                                                "89 00 00 00 00 00 00 00"));   // window size 137
  // Only the host and a.txt remain in the folder.
  EXPECT_EQ(EntriesInDir(), 2u) << "no temporary file is left behind";

  TPackager reader;
  EXPECT_TRUE(reader.HasAppendedPackage(host));
  ASSERT_TRUE(reader.OpenAppendedPackage(host));
  EXPECT_EQ(reader.State(), TPackager::psOpenAppended);
  EXPECT_EQ(reader.PackageStart(), 12);
  // Lookup ignores case, so "A.TXT" finds "a.txt".
  auto stream = reader.GetFileStream("A.TXT");
  ASSERT_TRUE(stream);
  EXPECT_EQ(ReadAll(*stream), "0123456789");
}

TEST_F(TPackagerFiles, AppendingKeepsTheHostsPermissions) {
  const std::string host = File("prog");
  WriteText(host, "program");
  // Owner may do anything; the group may read and execute. These bits must survive Close.
  fs::permissions(host, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  WriteText(dir / "a.txt", "x");
  TPackager packager;
  ASSERT_TRUE(packager.AppendToFile(host));
  ASSERT_TRUE(packager.AddFile(File("a.txt")));
  ASSERT_TRUE(packager.Close());
  EXPECT_EQ(fs::status(host).permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST(PackagerTest, EmptyFileAndLookupWithoutRegardToCaseOrDelimiter) {
  TMemoryStream package;
  MakePackage(package, {{"empty", ""}, {"Photo.JPG", "first"}, {"photo.jpg", "second"}, {"pics\\a.jpg", "A"}});
  TPackager reader;
  ASSERT_TRUE(reader.OpenPackage(&package));
  const TPackageFileListItem* empty = reader.Items().FindByName("EMPTY");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Size, 0);
  // An empty file still gets a data chunk, so its offset is 32 + 12 like the first file of any
  // package.
  EXPECT_EQ(empty->Offset, 32 + 12);
  auto emptyStream = reader.GetFileStream("empty");
  ASSERT_TRUE(emptyStream);
  EXPECT_EQ(emptyStream->GetSize(), 0);

  // Equal names: the first added is found.
  EXPECT_EQ(ReadAll(*reader.GetFileStream("photo.jpg")), "first");
  EXPECT_EQ(ReadAll(*reader.GetFileStream("PHOTO.jpg")), "first");
  // The backslash stays in the stored name, but lookups compare it as '/'.
  EXPECT_EQ(ReadAll(*reader.GetFileStream("PICS/A.JPG")), "A") << "stored names keep \\, compared as /";
  EXPECT_EQ(reader.Items().FindByName("pics\\a.jpg")->Name, "pics\\a.jpg");
  // A bare name does not match an item stored under a folder.
  EXPECT_EQ(reader.GetFileStream("a.jpg"), nullptr);
  EXPECT_EQ(reader.GetFileSize("Photo.jpg"), 5);
  // A missing name gives size 0, not a failure.
  EXPECT_EQ(reader.GetFileSize("missing"), 0);
  // Four items make 0..3 valid; 4 and -1 give null.
  EXPECT_EQ(reader.GetStreamByIndex(4), nullptr);
  EXPECT_EQ(reader.GetStreamByIndex(-1), nullptr);
}

// Each window keeps its own position, so interleaved reads over one package stream do not disturb
// each other.
TEST(PackagerTest, WindowsOfTwoItemsCanBeReadAlternately) {
  TMemoryStream package;
  MakePackage(package, {{"a", "aaaa"}, {"b", "bbbb"}});
  TPackager reader;
  ASSERT_TRUE(reader.OpenPackage(&package));
  auto a = reader.GetFileStream("a");
  auto b = reader.GetFileStream("b");
  char x[2], y[2];
  a->ReadBuffer(x, 2);
  b->ReadBuffer(y, 2);
  a->ReadBuffer(x, 2);
  EXPECT_EQ(std::string(x, 2), "aa");
  EXPECT_EQ(std::string(y, 2), "bb");
  // After 2 + 2 bytes of the 4-byte item, the window is at its end and Read returns 0.
  EXPECT_EQ(a->Read(x, 1), 0) << "a window ends with its item";
}

// A stream of an item read from a file stays valid on its own: it reads after the packager that
// made it is gone, for a package file and for a package appended to a host.
TEST_F(TPackagerFiles, ItemStreamsReadAfterThePackagerIsGone) {
  WriteText(dir / "a.txt", "0123456789");
  WriteText(dir / "host", "#!host");
  {
    TPackager writer;
    ASSERT_TRUE(writer.CreatePackageFile(File("p.pkg")));
    ASSERT_TRUE(writer.AddFile(File("a.txt"), New<TPackageFileListItem>("a.txt")));
    ASSERT_TRUE(writer.Close());
    // The same packager is reused after Close, this time to append to a host.
    ASSERT_TRUE(writer.AppendToFile(File("host")));
    ASSERT_TRUE(writer.AddFile(File("a.txt"), New<TPackageFileListItem>("a.txt")));
    ASSERT_TRUE(writer.Close());
  }
  struct Case {
    const char* what;
    // A pointer to a member function picks the opener, so both kinds of package run through one
    // loop body.
    bool (TPackager::*open)(const std::string&);
    const char* file;
  };
  for (const Case& c : {Case{"package file", &TPackager::OpenPackageFile, "p.pkg"},
                        Case{"appended package", &TPackager::OpenAppendedPackage, "host"}}) {
    SCOPED_TRACE(c.what);
    // The stream lives outside the reader's scope, so the read below happens after the reader is
    // destroyed.
    TOwned<TStream> stream;
    {
      TPackager reader;
      ASSERT_TRUE((reader.*c.open)(File(c.file)));
      stream = reader.GetFileStream("a.txt");
      ASSERT_TRUE(stream);
    }
    EXPECT_EQ(ReadAll(*stream), "0123456789");
    char past;
    EXPECT_EQ(stream->Read(&past, 1), 0) << "the window still ends with its item";
  }
}

TEST(PackagerTest, FilterByMasksMatchesBareNamesInListOrder) {
  TFileList list(true);
  for (const char* name : {"pics\\a.jpg", "b.PNG", "c.txt", "sub/d.Jpg"}) list.Add(New<TPackageFileListItem>(name));
  // Masks are separated by CR LF; each is matched case-insensitively against the name after its
  // last '\' or '/', and matches keep list order.
  auto filtered = list.FilterByMaskText("*.jpg\r\n*.png");
  ASSERT_EQ(filtered->GetCount(), 3);
  EXPECT_EQ(filtered->GetItem(0)->Name, "pics\\a.jpg");
  EXPECT_EQ(filtered->GetItem(1)->Name, "b.PNG");
  EXPECT_EQ(filtered->GetItem(2)->Name, "sub/d.Jpg");
  EXPECT_FALSE(filtered->GetOwnsObjects()) << "the filtered list leaves the items to their owner";
  EXPECT_EQ(list.FilterByMaskText("pics*")->GetCount(), 0) << "the folder part is not matched";
  // '?' matches exactly one character, so only "c.txt" passes.
  EXPECT_EQ(list.FilterByMaskText("?.txt")->First(), list.GetItem(2));
  EXPECT_EQ(list.FilterByMaskText("*.gif")->First(), nullptr);
  // "*" matches every name, so the last item stays last.
  EXPECT_EQ(list.FilterByMaskText("*")->Last(), list.Last());
}

// Bytes with Hex written over them at At.
std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> bytes, std::size_t at, const char* hex) {
  const auto patch = Bytes(hex);
  std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

// Opening refuses damaged and foreign packages with False, never an exception, and stays closed.
TEST(PackagerTest, DamagedPackagesAreRefused) {
  const std::vector<std::uint8_t> good = Bytes(std::string(kExampleHeader) + kExampleChunks);
  auto patched = [&](std::size_t at, const char* hex) { return Patched(good, at, hex); };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // Offsets follow the traced layout: 12 format type, 16 chunk count, 54 item-chunk magic, 62 its
  // length, 73 class-name start, 93 sub-chunk length, 97 Offset, 105 Size.
  const Case cases[] = {
      {"format type 1295", patched(12, "0F 05 00 00")},
      {"no chunked stream", patched(0, "4B 57 54 00")},
      {"unknown item class", patched(73, "58")},  // "XPackageFileListItem"
      {"bad chunk magic", patched(54, "43 48 4E 00")},
      {"chunk longer than the package", patched(62, "FF 00 00 00")},
      {"more chunks counted than stored", patched(16, "03 00 00 00")},
      {"2^31 chunks counted (negative as int32)", patched(16, "00 00 00 80")},
      {"offset before the package's data", patched(97, "00 00 00 00")},
      {"size beyond the package", patched(105, "70 00 00 00")},
      {"negative size", patched(105, "FF FF FF FF FF FF FF FF")},
      {"offset and size overflowing", patched(97, "FF FF FF FF FF FF FF 7F")},
      {"sub-chunk longer than its chunk", patched(93, "FF 00 00 00")},
      {"empty stream", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream m;
    PutBytes(m, c.bytes);
    TPackager packager;
    EXPECT_FALSE(packager.OpenPackage(&m));
    // A refused open leaves the packager closed, with no items.
    EXPECT_EQ(packager.State(), TPackager::psClosed);
    EXPECT_EQ(packager.Items().GetCount(), 0);
  }
  // Every truncation of a good package is refused.
  for (std::size_t n = 0; n < good.size(); ++n) {
    TMemoryStream m;
    // Every prefix from 0 to 124 bytes is refused.
    PutBytes(m, std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
    TPackager packager;
    EXPECT_FALSE(packager.OpenPackage(&m)) << n;
  }
  // Other chunks are skipped; the format version is not checked.
  std::vector<std::uint8_t> extra = patched(20, "07 00 00 00");
  // A foreign chunk, id 5, 12-byte head plus 2 data bytes = 14. The format version at byte 20 was
  // changed to 7 and is still accepted.
  const auto foreign = Bytes("43 48 4E 4B 05 00 00 00 0E 00 00 00 AB CD");
  // Inserted at 32, before the data chunk, so everything after it shifts by 14.
  extra.insert(extra.begin() + 32, foreign.begin(), foreign.end());
  extra[16] = 3;
  // The low bytes of size32 (byte 4) and size64 (byte 24) become 139.
  extra[4] = extra[24] = 125 + 14;  // the sizes count the foreign chunk
  // The item's Offset field moves from 97 to 111, and its value from 44 to 58.
  extra[97 + 14] += 14;  // the item's offset moves with its data
  TMemoryStream m;
  PutBytes(m, extra);
  TPackager packager;
  ASSERT_TRUE(packager.OpenPackage(&m));
  EXPECT_EQ(ReadAll(*packager.GetFileStream("a.txt")), "0123456789");
}

// A package whose header disagrees with its bytes is no smaller package: it is refused, and the
// reason is kept for the tools. An empty package, a header alone, is whole.
TEST(PackagerTest, PackagesThatAreNotWholeAreRefusedWithTheReason) {
  const std::vector<std::uint8_t> good = Bytes(std::string(kExampleHeader) + kExampleChunks);
  auto patched = [&](std::size_t at, const char* hex) { return Patched(good, at, hex); };
  // size64 raised to 126 to cover one extra byte behind the chunks.
  std::vector<std::uint8_t> trailing = patched(24, "7E 00 00 00 00 00 00 00");
  trailing.push_back(0);
  // A foreign chunk after the item, and the item's name made long enough to run into it: the name
  // must stay inside its own sub-chunk.
  std::vector<std::uint8_t> swallowing = patched(16, "03 00 00 00");
  // The foreign chunk goes after the item chunk, and the count at 16 becomes 3.
  const auto foreign = Bytes("43 48 4E 4B 05 00 00 00 0E 00 00 00 AB CD");
  swallowing.insert(swallowing.end(), foreign.begin(), foreign.end());
  // size64 becomes 0x8B = 139 = 125 + 14.
  swallowing = Patched(swallowing, 24, "8B 00 00 00 00 00 00 00");
  {
    TMemoryStream m;
    PutBytes(m, swallowing);
    TPackager packager;
    ASSERT_TRUE(packager.OpenPackage(&m)) << "the package with the foreign chunk is whole";
  }
  // The name length at 113 becomes 20, while only 8 name bytes are stored, so reading the name
  // would run past the item chunk's end at 125 into the foreign chunk.
  swallowing = Patched(swallowing, 113, "14 00 00 00");
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  // Counts of 0 or 1 against the two chunks stored, and sizes of 126 or 124 against 125 actual
  // bytes.
  const Case cases[] = {
      {"no chunk counted", patched(16, "00 00 00 00"), "Falsches Dateiformat!"},
      {"a count below the chunks", patched(16, "01 00 00 00"), "Falsches Dateiformat!"},
      {"a size above the package", patched(24, "7E 00 00 00 00 00 00 00"), "Falsches Dateiformat!"},
      {"a size below the package", patched(24, "7C 00 00 00 00 00 00 00"), "Falsches Dateiformat!"},
      {"a byte after the chunks", trailing, "Falsches Dateiformat!"},
      // The item cannot be read (its loader answers False): no error of the stream to name.
      {"a name running into the next chunk", swallowing, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream m;
    PutBytes(m, c.bytes);
    TPackager packager;
    EXPECT_FALSE(packager.OpenPackage(&m));
    EXPECT_EQ(packager.State(), TPackager::psClosed);
    EXPECT_EQ(packager.Items().GetCount(), 0);
    // ReadError keeps the reason text; it stays empty when the item's loader refused without a
    // stream error.
    EXPECT_EQ(packager.ReadError(), c.reason);
  }

  TMemoryStream empty;
  MakePackage(empty, {});
  // A package with no files is the header alone.
  EXPECT_EQ(empty.GetSize(), kZirpHeaderSize);
  TPackager packager;
  EXPECT_TRUE(packager.OpenPackage(&empty));
  EXPECT_EQ(packager.Items().GetCount(), 0);
  EXPECT_EQ(packager.ReadError(), "");
}

TEST_F(TPackagerFiles, AppendedPackagesWithoutOrWithDamagedTrailersAreRefused) {
  WriteText(dir / "a.txt", "0123456789");
  const std::string host = File("host");
  // With H = 8 the file is 8 + 125 + 20 = 153 bytes, and the trailer starts at 133.
  WriteText(host, "HOSTHOST");  // H = 8
  {
    TPackager packager;
    ASSERT_TRUE(packager.AppendToFile(host));
    ASSERT_TRUE(packager.AddFile(File("a.txt"), New<TPackageFileListItem>("a.txt")));
    ASSERT_TRUE(packager.Close());
  }
  const std::vector<std::uint8_t> good = ReadFile(host);
  ASSERT_EQ(good.size(), 8u + 145u);
  const std::size_t trailer = good.size() - 20;
  auto patched = [&](std::size_t at, const char* hex) { return Patched(good, at, hex); };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool hasTrailer;
  };
  // HasAppendedPackage only looks for a trailer at least 20 bytes long with the right magic, so
  // range errors still report true. The trailer holds the start at +4 and the window at +12; 0x8A
  // is one more than the good window of 137, 0x10 is 16, below the 32-byte header, and 0x52 = 82
  // bytes from offset 44 end at 126, past the package's 125.
  const Case cases[] = {
      {"shorter than a trailer", std::vector<std::uint8_t>(good.end() - 19, good.end()), false},
      {"wrong trailer magic", patched(trailer, "45 50 4B 48"), false},
      {"plain file", Bytes("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15"), false},
      {"package start beyond the file", patched(trailer + 4, "00 10 00 00 00 00 00 00"), true},
      {"negative package start", patched(trailer + 4, "FF FF FF FF FF FF FF FF"), true},
      {"window reaching past the trailer", patched(trailer + 12, "8A 00 00 00 00 00 00 00"), true},
      {"window too small for a header", patched(trailer + 12, "10 00 00 00 00 00 00 00"), true},
      {"huge window", patched(trailer + 12, "FF FF FF FF FF FF FF 7F"), true},
      {"package start inside the host", patched(trailer + 4, "04 00 00 00 00 00 00 00"), true},
      // The header's size counts the whole trailer (145), not the window (137).
      {"header size without the trailer", patched(8 + 24, "89 00 00 00 00 00 00 00"), true},
      // The item's size reaches into the trailer: those bytes are no package data.
      {"item reaching into the trailer", patched(8 + 105, "52 00 00 00 00 00 00 00"), true},
      // The item's offset points at the host's bytes before the package.
      {"item in the host's bytes", patched(8 + 97, "F8 FF FF FF FF FF FF FF"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(host, c.bytes);
    TPackager packager;
    EXPECT_EQ(packager.HasAppendedPackage(host), c.hasTrailer);
    EXPECT_FALSE(packager.OpenAppendedPackage(host));
    EXPECT_EQ(packager.State(), TPackager::psClosed);
  }
  TPackager packager;
  // A missing file has no trailer and opens in no mode.
  EXPECT_FALSE(packager.HasAppendedPackage(File("missing")));
  EXPECT_FALSE(packager.OpenAppendedPackage(File("missing")));
  EXPECT_FALSE(packager.OpenPackageFile(File("missing")));
}

TEST_F(TPackagerFiles, AddFilesCountsSuccessesAndAFailedAddLeavesThePackageWhole) {
  WriteText(dir / "a.txt", "aaa");
  WriteText(dir / "b.txt", "bbbbb");
  TStringList files;
  files.Add(File("a.txt"));
  files.Add(File("missing.txt"));
  files.Add(File("b.txt"));
  TPackager packager;
  ASSERT_TRUE(packager.CreatePackageFile(File("p.pkg")));
  // The missing file is skipped and the other two count, giving 2.
  EXPECT_EQ(packager.AddFiles(files), 2);
  ASSERT_TRUE(packager.Close());

  ASSERT_TRUE(packager.OpenPackageFile(File("p.pkg")));
  ASSERT_EQ(packager.Items().GetCount(), 2);
  // Without an item of its own, an added file is named by the path exactly as given.
  EXPECT_EQ(packager.Items().GetItem(0)->Name, File("a.txt")) << "named as given";
  // Index 1 is b.txt because the missing file took no slot.
  EXPECT_EQ(ReadAll(*packager.GetStreamByIndex(1)), "bbbbb");
}

// A package written over an existing file replaces it only when complete.
TEST_F(TPackagerFiles, CreatingReplacesTheOldFileOnlyOnSuccess) {
  const std::string target = File("p.pkg");
  WriteText(target, "old");
  WriteText(dir / "a.txt", "aaa");
  {
    TPackager packager;
    ASSERT_TRUE(packager.CreatePackageFile(target));
    ASSERT_TRUE(packager.AddFile(File("a.txt")));
    // "old" is 3 bytes and stays in place while the new package is written elsewhere.
    EXPECT_EQ(ReadFile(target).size(), 3u) << "the old file stays while the package is written";
    packager.Abandon();
  }
  EXPECT_EQ(ReadFile(target).size(), 3u) << "an abandoned package leaves the old file";
  // Only p.pkg and a.txt remain.
  EXPECT_EQ(EntriesInDir(), 2u);
  {
    TPackager packager;
    ASSERT_TRUE(packager.AppendToFile(target));
    ASSERT_TRUE(packager.AddFile(File("a.txt")));
    packager.Abandon();
  }
  EXPECT_EQ(ReadFile(target).size(), 3u) << "an abandoned append leaves the host";
  EXPECT_EQ(EntriesInDir(), 2u);
  {
    TPackager packager;
    ASSERT_TRUE(packager.CreatePackageFile(target));
    ASSERT_TRUE(packager.AddFile(File("a.txt")));
  }  // destroyed without Close: closed and kept
  TPackager reader;
  EXPECT_TRUE(reader.OpenPackageFile(target));
  EXPECT_FALSE(reader.AppendToFile(File("missing"))) << "a host must exist";
  EXPECT_FALSE(reader.CreatePackageFile(File("no/such/folder/p.pkg")));
  EXPECT_EQ(EntriesInDir(), 2u);
  // A folder is refused as the target at once; a package that cannot take the target's place when it
  // is closed (the target became a folder meanwhile) reports it.
  fs::create_directory(dir / "folder");
  // An existing folder is refused as the target at once.
  EXPECT_FALSE(reader.CreatePackageFile(File("folder")));
  WriteText(dir / "later", "");
  ASSERT_TRUE(reader.CreatePackageFile(File("later")));
  ASSERT_TRUE(reader.AddFile(File("a.txt")));
  fs::remove(dir / "later");
  fs::create_directory(dir / "later");
  // The target became a folder after creation, so Close fails and leaves the folder.
  EXPECT_FALSE(reader.Close());
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  EXPECT_TRUE(fs::is_directory(dir / "later"));
  // p.pkg, a.txt, folder and later; nothing else.
  EXPECT_EQ(EntriesInDir(), 4u) << "no temporary file is left behind";
}

TEST_F(TPackagerFiles, ExtractWritesTheCallersFileOnly) {
  TMemoryStream package;
  // A name climbing out of the folder matters only if extraction used it; extraction writes only
  // to the path the caller gives.
  MakePackage(package, {{"../../evil.txt", "payload"}});
  TPackager reader;
  ASSERT_TRUE(reader.OpenPackage(&package));
  const std::string dest = File("out.bin");
  ASSERT_TRUE(reader.ExtractFile(*reader.Items().First(), dest));
  EXPECT_EQ(ReadFile(dest).size(), 7u);
  // Only out.bin exists, so nothing was written under the item's stored name.
  EXPECT_EQ(EntriesInDir(), 1u);
  EXPECT_FALSE(reader.ExtractFile(*reader.Items().First(), File("missing/out.bin")));
  TPackageFileListItem outside("x");
  outside.Offset = 100;
  outside.Size = 100;
  // Offset 100 with size 100 lies beyond the bytes of this package, so extraction fails and
  // out.bin keeps its 7 bytes.
  EXPECT_FALSE(reader.ExtractFile(outside, dest)) << "an item outside the package serves nothing";
  EXPECT_EQ(ReadFile(dest).size(), 7u);
}

TEST(PackagerTest, OpenEndedAddWritesThroughAWindow) {
  TMemoryStream package;
  TPackager packager;
  ASSERT_TRUE(packager.CreatePackage(&package));
  // The window writes straight into the package; only one add may be open at a time.
  TPartialStream* window = packager.BeginAddStream(New<TPackageFileListItem>("streamed.txt"));
  ASSERT_TRUE(window);
  EXPECT_EQ(packager.BeginAddStream(New<TPackageFileListItem>("second")), nullptr) << "one add at a time";
  // A fresh window is not growable, so a write past its zero size writes nothing.
  EXPECT_EQ(window->Write("x", 1), 0) << "not growable until the caller says so";
  window->Growable = true;
  window->WriteBuffer("hello world", 11);
  ASSERT_TRUE(packager.EndAddStream());
  // With no add open, a second EndAddStream is refused.
  EXPECT_FALSE(packager.EndAddStream());
  EXPECT_EQ(packager.Items().GetCount(), 0) << "an open-ended add does not join Items";
  // An add left open at Close is taken out again.
  window = packager.BeginAddStream(New<TPackageFileListItem>("unfinished"));
  ASSERT_TRUE(window);
  window->Growable = true;
  window->WriteBuffer("zzz", 3);
  // Close drops the add that is still open, so the reopened package holds only "streamed.txt".
  ASSERT_TRUE(packager.Close());

  ASSERT_TRUE(packager.OpenPackage(&package));
  ASSERT_EQ(packager.Items().GetCount(), 1);
  EXPECT_EQ(ReadAll(*packager.GetFileStream("streamed.txt")), "hello world");
  // A package open for reading takes no adds, whether whole or open-ended.
  EXPECT_FALSE(packager.AddStream(package, New<TPackageFileListItem>("x"))) << "not while reading";
  EXPECT_EQ(packager.BeginAddStream(New<TPackageFileListItem>("x")), nullptr);
}

TEST(PackagerTest, ItemsSaveAndLoadTheirSubChunk) {
  TMemoryStream m;
  {
    // zmNoHeader writes without a package header, so the bytes are the item's sub-chunk alone.
    TZirpStreamWinTypes z(&m, zmNoHeader);
    TPackageFileListItem item("n");
    item.Offset = 7;
    item.Size = 9;
    ASSERT_TRUE(item.SaveToZirpStream(z));
  }
  // Length 0x1C = 28 = 4 + 8 + 8 + 4 + 3 + 1: length field, Offset 7, Size 9, name string of 4
  // (mark plus 'n').
  EXPECT_EQ(Hex(m), H("1C 00 00 00 07 00 00 00 00 00 00 00 09 00 00 00 00 00 00 00 04 00 00 00 EF BB BF 6E"));
  m.SetPosition(0);
  TZirpStreamWinTypes z(&m, zmNoHeader);
  TPackageFileListItem back;
  ASSERT_TRUE(back.LoadFromZirpStream(z));
  EXPECT_EQ(back.Name, "n");
  EXPECT_EQ(back.Offset, 7);
  EXPECT_EQ(back.Size, 9);
  // At the end of the stream the loader answers False.
  EXPECT_FALSE(back.LoadFromZirpStream(z)) << "nothing left: False, not an exception";
  // The class is registered under its stored name, which is how readers make items from an item
  // chunk.
  EXPECT_TRUE(GetClass("TPackageFileListItem")) << "readers make items by their stored class name";
}

}  // namespace
}  // namespace ost
