// The file streams' handling of special files and of their temporary files: inputs that are no
// regular files are refused without blocking, reading ahead gives the file's bytes, a safe write
// interrupted by a signal leaves no temporary file, and safe writers running at the same time never
// mix their files.
#include "platform/Streams.h"
#include "platform/ReadAheadFileStream.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <set>
#include <thread>
#include <vector>

#include "support/FileSizeLimit.h"
#include "support/HelperProcess.h"
#include "support/Sanitizers.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

struct TStreamsTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / "streams";
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
};

// Opening a FIFO for reading would wait for a writer, and a device never ends: both are refused at
// once, as is a folder, by every open that reads.
TEST_F(TStreamsTest, InputsThatAreNoRegularFilesAreRefusedWithoutBlocking) {
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  const struct {
    const char* What;
    std::string Name;
    const char* Reason;
  } rows[] = {{"a FIFO", (dir / "fifo").string(), "Not a regular file"},
              {"a device", "/dev/zero", "Not a regular file"},
              {"a folder", dir.string(), "Is a directory"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    for (const std::uint16_t mode : {std::uint16_t(fmOpenRead), std::uint16_t(fmOpenReadWrite)}) {
      try {
        TFileStream file(row.Name, mode);
        ADD_FAILURE() << "opened";
      } catch (const EFOpenError& e) {
        EXPECT_NE(e.Message().find(row.Reason), std::string::npos) << e.Message();
      }
    }
    // A safe write that starts from a copy of the file reads it first.
    EXPECT_THROW(TSafeFileStream(row.Name, true), EFOpenError);
  }
  EXPECT_EQ(Names(dir), std::set<std::string>{"fifo"}) << "no temporary file is left";
}

// The child of the signal test: starts a safe write of Target, says so and waits for its signal.
TEST(StreamsHelper, WriteUntilSignalled) {
  if (!test::IsHelper("StreamsHelper.WriteUntilSignalled")) GTEST_SKIP() << test::kOnlyAsHelper;
  RemoveTemporaryFilesOnSignals();
  auto stream = std::make_unique<TSafeFileStream>(test::HelperArgument("Target"), false);
  stream->WriteBuffer("partial", 7);
  test::SayHelperReady();
  // Short sleeps rather than one pause(): a race checker holds a signal back until the thread next
  // calls into the C library, and then the signal the handler raises again until the call after that.
  for (;;) ::usleep(10000);
}

// The wait status of the helper Pid after Signal was sent to it. The race checker delivers a signal
// only at its own points, and now and then never delivers the one the handler raises again after
// removing the file (the helper then sleeps on; seen in two of some ten suite runs squeezed onto two
// processors). Under it alone the signal is sent once more after a minute (SentAgain says so);
// elsewhere the first signal must end the helper.
int WaitForSignalledHelper(pid_t pid, int signal, bool& sentAgain) {
  sentAgain = false;
  if (test::kThreadSanitizer) {
    for (int waited = 0; waited < 6000; ++waited) {
      int status = 0;
      const pid_t ended = ::waitpid(pid, &status, WNOHANG);
      if (ended == pid) return status;
      if (ended < 0 && errno != EINTR) return -1;
      ::usleep(10000);
    }
    kill(pid, signal);
    sentAgain = true;
  }
  return test::WaitForHelper(pid);
}

// SIGINT and SIGTERM delete the temporary file of a write in progress and still end the process by
// the signal; SIGKILL cannot be caught, and leaves a temporary file that is recognisable by its name
// and disturbs no later write.
TEST_F(TStreamsTest, SignalsRemoveTheTemporaryFileOfAnUnfinishedWrite) {
  const fs::path target = dir / "doc.dat";
  std::ofstream(target) << "old";
  for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
    SCOPED_TRACE(signal);
    int status = 0;
    const pid_t pid =
        test::StartHelperWhenReady("StreamsHelper.WriteUntilSignalled", {{"Target", target.string()}}, status);
    if (pid < 0) {
      ADD_FAILURE() << "the child ended before its write, wait status " << status;
      continue;
    }
    kill(pid, signal);
    bool sentAgain = false;
    status = WaitForSignalledHelper(pid, signal, sentAgain);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(test::ReadFileText(target), "old");
    std::set<std::string> names = Names(dir);
    names.erase("doc.dat");
    if (sentAgain) {
      // On a busy machine the race checker has also been seen to keep the first signal from the
      // handler for the whole minute, the kernel having reset the handler already: the second signal
      // then ends the helper by the default action and the temporary file stays. Whether the handler
      // removes it is shown by the runs without the checker.
      for (const std::string& name : names) fs::remove(dir / name);
      continue;
    }
    if (signal != SIGKILL) {
      EXPECT_TRUE(names.empty()) << *names.begin();
      continue;
    }
    ASSERT_EQ(names.size(), 1u);
    const std::string leftover = *names.begin();
    // ".doc.dat.<8 letters or digits>.tmp"
    const std::string random = leftover.substr(9, 8);
    EXPECT_TRUE(leftover.size() == 21 && leftover.starts_with(".doc.dat.") && leftover.ends_with(".tmp") &&
                std::all_of(random.begin(), random.end(),
                            [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) != 0; }))
        << leftover;
    {
      TSafeFileStream later(target.string(), false);
      later.WriteBuffer("new", 3);
      ASSERT_TRUE(later.Commit());
    }
    EXPECT_EQ(test::ReadFileText(target), "new");
    EXPECT_EQ(test::ReadFileText(dir / leftover), "partial") << "another run's file is left alone";
  }
}

// The target is replaced only by a Commit after writes that all went through: a write cut short (a
// full disk), a stream never committed and one left by an exception all leave the old file as it
// was, and no temporary file.
TEST_F(TStreamsTest, OnlyACommitOfWholeWritesReplacesTheTarget) {
  const fs::path target = dir / "doc.dat";
  const std::string bytes(10000, 'n');
  enum TEnd { kCommit, kDestroy, kThrow };
  struct TCase {
    const char* what;
    std::size_t sizeLimit;  // 0: none
    TEnd end;
  } const cases[] = {
      {"a write cut short, then committed", 4096, kCommit},
      {"a write cut short, never committed", 4096, kDestroy},
      {"whole writes, never committed", 0, kDestroy},
      {"whole writes, left by an exception", 0, kThrow},
  };
  for (const TCase& c : cases) {
    std::ofstream(target, std::ios::binary) << "old";
    try {
      TSafeFileStream file(target.string(), false);
      {
        std::optional<test::TFileSizeLimit> limit;
        if (c.sizeLimit) limit.emplace(c.sizeLimit);
        if (c.sizeLimit) {
          EXPECT_THROW(file.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size())), EWriteError) << c.what;
        } else {
          file.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        }
      }
      EXPECT_EQ(file.Error(), c.sizeLimit ? EFBIG : 0) << c.what;
      if (c.end == kCommit) {
        EXPECT_FALSE(file.Commit()) << c.what;
        EXPECT_EQ(errno, EFBIG) << c.what;
        EXPECT_EQ(file.ErrorText(), std::strerror(EFBIG)) << c.what;
      }
      if (c.end == kThrow) throw std::runtime_error("the writer failed");
    } catch (const std::runtime_error&) {
      // The case's own failure: the stream went while it unwound.
    }
    EXPECT_EQ(test::ReadFileText(target), "old") << c.what;
    EXPECT_EQ(Names(dir), std::set<std::string>{"doc.dat"}) << c.what;
  }
}

// Writers share nothing but the list of temporary files: many threads replacing one file leave it
// whole, holding one writer's bytes, and leave no temporary file.
TEST_F(TStreamsTest, ConcurrentSafeWritesOfOneFileLeaveOneWholeFile) {
  const fs::path target = dir / "shared.dat";
  constexpr int kThreads = 8, kWrites = 20;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string bytes(30000, static_cast<char>('a' + t));
      for (int i = 0; i < kWrites; ++i) {
        TSafeFileStream file(target.string(), false);
        file.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        EXPECT_TRUE(file.Commit());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::string result = test::ReadFileText(target);
  ASSERT_EQ(result.size(), 30000u);
  EXPECT_EQ(result, std::string(30000, result[0]));
  EXPECT_EQ(Names(dir), std::set<std::string>{"shared.dat"});
}

// A file read ahead: whatever mix of reads and seeks a reader makes, it gets the
// bytes and positions a stream over the same bytes in memory gives: small and large reads, reads
// across the read-ahead's edge and past the end, seeks back into and beyond what was read ahead, from
// the start, the current position and the end. A seek before the start is refused and moves nothing.
TEST_F(TStreamsTest, AReadOnlyFileStreamReadsAndSeeksAsTheBytesInMemory) {
  const std::int32_t block = TReadAheadFileStream::kReadAheadSize;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(3 * block + 123));
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 8));
  const fs::path name = dir / "data.bin";
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  TReadAheadFileStream file(name.string());
  TMemoryStream memory;
  memory.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  memory.SetPosition(0);
  const auto size = static_cast<std::int64_t>(bytes.size());
  EXPECT_EQ(file.GetSize(), size);

  enum TKind { kRead, kSeekStart, kSeekCurrent, kSeekEnd };
  const struct {
    TKind Kind;
    std::int64_t Value;
  } steps[] = {{kRead, 1},           {kRead, 7},           {kSeekCurrent, -3},   {kRead, block},
               {kSeekCurrent, -10},  {kRead, 20},          {kSeekStart, 5},      {kRead, 2 * block + 9},
               {kSeekCurrent, 100},  {kRead, 4},           {kSeekEnd, -50},      {kRead, 80},
               {kRead, 10},          {kSeekStart, block},  {kRead, block - 1},   {kSeekCurrent, -block},
               {kRead, 3},           {kSeekEnd, 10},       {kRead, 5},           {kSeekStart, 2 * block - 2},
               {kRead, 4},           {kSeekCurrent, 0},    {kSeekStart, 0},      {kRead, 3 * block + 200}};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const auto value = steps[i].Value;
    switch (steps[i].Kind) {
      case kRead: {
        std::vector<std::uint8_t> got(static_cast<std::size_t>(value)), want(got.size());
        const std::int32_t n = file.Read(got.data(), static_cast<std::int32_t>(value));
        ASSERT_EQ(n, memory.Read(want.data(), static_cast<std::int32_t>(value)));
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + n, want.begin()));
        break;
      }
      case kSeekStart: EXPECT_EQ(file.Seek(value, TSeekOrigin::soBeginning), memory.Seek(value, TSeekOrigin::soBeginning)); break;
      case kSeekCurrent: EXPECT_EQ(file.Seek(value, TSeekOrigin::soCurrent), memory.Seek(value, TSeekOrigin::soCurrent)); break;
      case kSeekEnd: EXPECT_EQ(file.Seek(value, TSeekOrigin::soEnd), memory.Seek(value, TSeekOrigin::soEnd)); break;
    }
    EXPECT_EQ(file.GetPosition(), memory.GetPosition());
    EXPECT_EQ(file.GetSize(), size);
  }
  file.SetPosition(10);
  EXPECT_EQ(file.Seek(-11, TSeekOrigin::soCurrent), -1);
  EXPECT_EQ(file.Seek(-1, TSeekOrigin::soBeginning), -1);
  EXPECT_EQ(file.GetPosition(), 10);
  std::uint8_t next = 0;
  ASSERT_EQ(file.Read(&next, 1), 1);
  EXPECT_EQ(next, bytes[10]);
}

}  // namespace
}  // namespace ost
