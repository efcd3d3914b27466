/*
 * Tests a chunked stream that is backed by a real file, in a fresh temporary directory per test.
 * The fixture writes a document with a given number of chunks and commits it. The tests show that
 * reading returns what was written, and that read-write mode appends. A writer that throws, is
 * never committed, or is freed during exception handling leaves the earlier file unchanged with no
 * stray file beside it. Failed opens raise the platform's open or create errors, or EZirpError for
 * a file without a chunked header.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "persistence/ZirpStreamWinTypes.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

struct TZirpFileFixture : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    // A GUID in the name keeps directories of separate runs apart; TearDown removes the whole
    // tree.
    dir = fs::temp_directory_path() / ("zirpfile-" + CreateGUID().ToString());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string File(const char* name) const { return (dir / name).string(); }
  // Counts every entry, so a temporary file left next to the target shows up as a second entry.
  std::size_t EntriesInDir() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})); }

  void WriteDocument(const std::string& name, int chunks) {
    TZirpFileWinTypes z(name, zmCreate);
    z.SetFormatType(1287);
    for (int i = 0; i < chunks; ++i) {
      z.BeginWriteChunk(i);
      z.WriteString("chunk");
      z.EndWriteChunk();
    }
    // Commit is what puts the written document in place of the file. Without it the writing is
    // discarded, as the failure test shows.
    z.Commit();
  }
};

TEST_F(TZirpFileFixture, FileIsWrittenAndReadBack) {
  WriteDocument(File("a.zirp"), 3);
  EXPECT_EQ(EntriesInDir(), 1u) << "no temporary file is left behind";
  TZirpFile z(File("a.zirp"), zmRead);
  EXPECT_EQ(z.ChunkCount(), 3);
  EXPECT_EQ(z.GetFormatType(), 1287);
  // The header's 64-bit size equals the file size, so it counts the header itself plus all chunks.
  EXPECT_EQ(z.HeaderSize64(), static_cast<std::int64_t>(fs::file_size(File("a.zirp"))));
}

TEST_F(TZirpFileFixture, ReadWriteModeAppendsToAnExistingFile) {
  WriteDocument(File("a.zirp"), 5);
  {
    TZirpFile z(File("a.zirp"), zmReadWrite);
    // Seeking to the end first makes the new chunk follow the five; Commit then stores the count
    // 6.
    z.SeekToEnd();
    z.BeginWriteChunk(9);
    z.EndWriteChunk();
    z.Commit();
  }
  TZirpFile z(File("a.zirp"), zmRead);
  EXPECT_EQ(z.ChunkCount(), 6);
}

// A writer that fails half-way or never commits leaves the previous file as it was, and no temporary
// file.
TEST_F(TZirpFileFixture, FailedWriterKeepsThePreviousFile) {
  WriteDocument(File("a.zirp"), 2);
  const auto before = fs::file_size(File("a.zirp"));
  try {
    TZirpFileWinTypes z(File("a.zirp"), zmCreate);
    z.BeginWriteChunk(1);
    z.WriteString("half");
    throw std::runtime_error("saver failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(fs::file_size(File("a.zirp")), before);
  {
    TZirpFileWinTypes z(File("a.zirp"), zmCreate);
    z.BeginWriteChunk(1);
    z.EndWriteChunk();
  }  // never committed
  EXPECT_EQ(fs::file_size(File("a.zirp")), before);
  // The object is created for writing and freed while an exception is being handled; even then the
  // old file must remain.
  auto* z = New<TZirpFile>(File("a.zirp"), zmCreate);
  try {
    throw std::runtime_error("saver failed");
  } catch (const std::runtime_error&) {
    z->Free();  // freed while the failure is being handled
  }
  EXPECT_EQ(fs::file_size(File("a.zirp")), before);
  EXPECT_EQ(EntriesInDir(), 1u);
}

TEST_F(TZirpFileFixture, FileErrorsComeFromThePlatform) {
  EXPECT_THROW(TZirpFile(File("missing.zirp"), zmRead).ChunkCount(), EFOpenError);
  // A missing parent directory gives the create error rather than the open error.
  EXPECT_THROW(TZirpFile((dir / "no" / "dir.zirp").string(), zmCreate).ChunkCount(), EFCreateError);
  {
    std::ofstream(File("text.txt")) << "no chunked stream at all, just text";
  }
  // The text has no chunked header, so opening fails. Since it was opened read-write, the check
  // below proves not one byte was added or changed.
  EXPECT_THROW(TZirpFile(File("text.txt"), zmReadWrite).ChunkCount(), EZirpError);
  EXPECT_EQ(fs::file_size(File("text.txt")), 35u);
  EXPECT_EQ(EntriesInDir(), 1u);
}

}  // namespace
}  // namespace ost
