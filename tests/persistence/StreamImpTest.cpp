/*
 * Exercises the stream implementations: block copying between streams, windows over part of a base
 * stream, a buffered window over a positional source, owner-managed lifetime, read-only resource
 * streams, wrappers between platform and interface streams, and memory-stream growth. Two helper
 * subclasses watch from inside: one records the size of each write, the other counts source reads.
 * The window tests share a fixture whose 100-byte base holds the values 0 to 99 and sits at
 * position 3. Each byte's value therefore equals its offset, and any change to the base position
 * would show.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "framework/DisplayText.h"
#include "persistence/PartialStream.h"
#include "persistence/StreamImp.h"
#include "ZirpTestTools.h"

namespace ost {
namespace {

// A memory stream that records the size of every write.
class TRecordingStream : public TMemoryStreamImp {
  OST_CLASS(TRecordingStream, TMemoryStreamImp)

 public:
  // Records the size before passing the write on, so the list shows how CopyFrom split its work
  // into blocks.
  std::int32_t Write(const void* buffer, std::int32_t count) override {
    writes.push_back(count);
    return TMemoryStreamImp::Write(buffer, count);
  }
  std::vector<std::int32_t> writes;
};

// A stream that names itself: a counted object whose IInterface lies behind the platform stream.
class TNamedStream : public Implements<TMemoryStreamImp, ICaption> {
  OST_CLASS(TNamedStream, TMemoryStreamImp)

 public:
  std::string GetCaption() override { return "Vorschau"; }
};

TEST(StreamImpTest, StreamsAreShownByTheirDisplayText) {
  // New gives a raw object; hold takes a reference through the queried IInterface while
  // GetObjectDisplayText, given the raw pointer, still has to find the caption.
  auto* stream = New<TNamedStream>();
  const Ref<IInterface> hold = QueryAs<IInterface>(stream);
  EXPECT_EQ(GetObjectDisplayText(stream), "Vorschau");
}

// Builds n bytes valued 0, 1, 2, ... (wrapping at 256) and leaves the stream at position n/2, so a
// copy from position 0 and a copy from the current position give different bytes.
Ref<IMemoryStream> MemoryWithBytes(std::int32_t n) {
  Ref<IMemoryStream> m = Make<TMemoryStreamImp>();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  m->WriteBuffer(bytes.data(), n);
  m->SetPosition(n / 2);
  return m;
}

// Traced: 100000 bytes with count 0 arrive as 61440 then 38560 (100000 - 61440); an empty source
// writes nothing; count 30 starts at position 50, where MemoryWithBytes left it, and goes in one
// write.
TEST(StreamImpTest, CopyFromCopiesAllOfTheSourceInBlocksOf61440) {
  struct {
    std::int32_t sourceSize;
    std::int64_t count;
    std::vector<std::int32_t> blocks;
  } cases[] = {
      {100000, 0, {61440, 38560}},  // count 0: the whole source from its start
      {0, 0, {}},
      {100, 30, {30}},  // from the source's position
  };
  for (const auto& c : cases) {
    auto* target = New<TRecordingStream>();
    // target comes from New and is held through its IMemoryStream side, so the reference releases
    // it after each case while target still reads back its recorded writes.
    Ref<IStream> keep(static_cast<IMemoryStream*>(target));
    Ref<IMemoryStream> source = MemoryWithBytes(c.sourceSize);
    // The result is the number of bytes copied: the given count, or the whole source size when
    // count is 0.
    EXPECT_EQ(keep->CopyFrom(Ref<IStream>(source), c.count), c.count ? c.count : c.sourceSize);
    EXPECT_EQ(target->writes, c.blocks);
    // Only the whole-source case is compared byte for byte, because only it starts at offset 0 of
    // both buffers.
    if (c.count == 0 && c.sourceSize > 0) {
      EXPECT_EQ(std::memcmp(target->GetMemory(), source->GetMemory(), static_cast<std::size_t>(c.sourceSize)), 0);
    }
  }
}

TEST(StreamImpTest, CopyFromAShortSourceFailsAfterCopyingWhatItHad) {
  Ref<IMemoryStream> target = Make<TMemoryStreamImp>();
  Ref<IMemoryStream> source = MemoryWithBytes(10);
  // Position 0 leaves 10 bytes, half of the 20 requested.
  source->SetPosition(0);
  EXPECT_THROW(target->CopyFrom(Ref<IStream>(source), 20), EReadError);
}

struct TWindowFixture : ::testing::Test {
  TMemoryStream base;
  void SetUp() override {
    std::vector<std::uint8_t> bytes(100);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    base.WriteBuffer(bytes.data(), 100);
    base.SetPosition(3);
  }
  Ref<TPartialStream> Window(std::int64_t start, std::int64_t size, bool clamp = false) {
    return Make<TPartialStream>(&base, start, size, clamp);
  }
};

// Traced: start 90 with size 20 runs past the base's 100 bytes and is cut to 10. Start 150 lies
// beyond the end, so its size is 0; with clamp the start moves back to 100, and without clamp it
// stays 150. A negative size becomes 0.
TEST_F(TWindowFixture, WindowIsLimitedToTheBaseStream) {
  struct {
    std::int64_t start, size;
    bool clamp;
    std::int64_t wantStart, wantSize;
  } cases[] = {
      {10, 20, false, 10, 20},
      {90, 20, false, 90, 10},
      {150, 5, true, 100, 0},
      {150, 5, false, 150, 0},
      {10, -5, false, 10, 0},
  };
  for (const auto& c : cases) {
    auto w = Window(c.start, c.size, c.clamp);
    EXPECT_EQ(w->Start(), c.wantStart);
    EXPECT_EQ(w->GetSize(), c.wantSize);
  }
}

TEST_F(TWindowFixture, ReadsStopAtTheWindowAndLeaveTheBaseWhereItWas) {
  auto w = Window(20, 10);
  w->SetPosition(6);
  std::uint8_t buf[8] = {};
  // The window covers base bytes 20 to 29; from window position 6 only 4 remain, and since base
  // byte k holds k they run from 26 to 29.
  EXPECT_EQ(w->Read(buf, 8), 4);
  EXPECT_EQ(buf[0], 26);
  EXPECT_EQ(buf[3], 29);
  // Reading through the window must not leave the base moved from its position 3.
  EXPECT_EQ(base.GetPosition(), 3);
  EXPECT_EQ(w->Read(buf, 8), 0);
  // ReadBuffer, unlike Read, throws when fewer bytes than asked are available.
  EXPECT_THROW(w->ReadBuffer(buf, 1), EReadError);
  // 10 past the end of a 10-byte window gives position 20; reads there return 0.
  EXPECT_EQ(w->Seek(10, TSeekOrigin::soEnd), 20) << "seeking past the end is allowed";
  EXPECT_EQ(w->Read(buf, 1), 0);
}

// Before the window lie the base stream's other bytes: a negative position must reach none of them.
TEST_F(TWindowFixture, NegativePositionsReachNothing) {
  for (bool growable : {false, true}) {
    auto w = Window(20, 10);
    w->Growable = growable;
    // The position is kept as given, not pinned to 0, and reads and writes from there move
    // nothing, growable or not.
    EXPECT_EQ(w->Seek(-5, TSeekOrigin::soBeginning), -5);
    std::uint8_t buf[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(w->Read(buf, 8), 0);
    EXPECT_EQ(w->Write(buf, 8), 0);
    // Adding INT64_MIN to -5 must not wrap around to a large positive position.
    EXPECT_EQ(w->Seek(INT64_MIN, TSeekOrigin::soCurrent) < 0, true);
    EXPECT_EQ(w->Write(buf, 8), 0);
    // Base byte 15 lies five bytes before the window at 20 and must still hold its own offset.
    EXPECT_EQ(static_cast<const std::uint8_t*>(base.GetMemory())[15], 15) << "the bytes before the window";
    EXPECT_EQ(w->GetSize(), 10);
  }
}

TEST_F(TWindowFixture, GrowableWindowsGrowAndFixedOnesDoNot) {
  auto fixed = Window(100, 0);
  // A window of size 0 at the base's end has no room, so a fixed one writes nothing.
  EXPECT_EQ(fixed->Write("abcde", 5), 0);
  auto w = Window(100, 0);
  w->Growable = true;
  w->WriteBuffer("abcde", 5);
  w->WriteBuffer("fgh", 3);
  EXPECT_EQ(w->GetSize(), 8);
  // Growing writes append to the base: 100 + 5 + 3 = 108, with the base position still 3.
  EXPECT_EQ(base.GetSize(), 108);
  EXPECT_EQ(base.GetPosition(), 3);
  auto inner = Window(20, 4);
  EXPECT_EQ(inner->Write("WXYZ!", 5), 4) << "a fixed window writes up to its end";
  // Base byte 24 lies just past the 4-byte window at 20 and keeps its value, so the fifth byte '!'
  // was dropped.
  EXPECT_EQ(static_cast<const char*>(base.GetMemory())[24], 24);
}

// A source over numbered bytes that counts the reads it is asked for.
class TCountingSource : public TReadAtSource {
  OST_CLASS(TCountingSource, TReadAtSource)

 public:
  explicit TCountingSource(std::int64_t size) : size_(size) {}
  std::int32_t ReadAt(std::int64_t position, void* buffer, std::int32_t count) override {
    ++reads;
    // Returns what lies between position and the end, at most count: size 300000, position 299995
    // and count 10 give 5; past the end the result is 0.
    const std::int64_t n = std::clamp<std::int64_t>(size_ - position, 0, count);
    for (std::int64_t i = 0; i < n; ++i) static_cast<std::uint8_t*>(buffer)[i] = Byte(position + i);
    return static_cast<std::int32_t>(n);
  }
  std::int64_t GetSize() override { return size_; }
  // A pure function of the position, so any read can be checked without storing the source's data.
  static std::uint8_t Byte(std::int64_t at) { return static_cast<std::uint8_t>((at * 7 + at / 251) & 0xFF); }
  int reads = 0;

 private:
  std::int64_t size_;
};

TEST(StreamImpTest, ReadAtWindowServesSmallReadsFromFewSourceReads) {
  const Ref<TCountingSource> source = Make<TCountingSource>(300000);
  constexpr std::int64_t kStart = 1000;
  constexpr std::int64_t kSize = 200000;
  // The window starts 1000 bytes into the source, so window byte i is source byte 1000 + i.
  const Ref<TReadAtWindow> window = Make<TReadAtWindow>(source, kStart, kSize);
  // A reader taking the window apart in fields of 1 to 16 bytes sees every byte in order and asks
  // the source a few times per 32 KiB, not once per field.
  std::int64_t at = 0;
  // field runs 1, 2, ..., 16 and then 16 % 16 + 1 = 1 again; the last read is cut to what is left
  // before kSize.
  for (std::int32_t field = 1; at < kSize; field = field % 16 + 1) {
    std::uint8_t bytes[16];
    const std::int32_t got = window->Read(bytes, field);
    ASSERT_EQ(got, static_cast<std::int32_t>(std::min<std::int64_t>(field, kSize - at))) << at;
    for (std::int32_t i = 0; i < got; ++i) ASSERT_EQ(bytes[i], TCountingSource::Byte(kStart + at + i)) << at + i;
    at += got;
  }
  // All 200000 bytes, read in pieces of at most 16, must have cost no more than 8 source reads.
  EXPECT_LE(source->reads, 8);
  std::uint8_t past = 0;
  EXPECT_EQ(window->Read(&past, 1), 0);

  // Jumps back and forth, a narrowed and widened window and a large read all read the right bytes.
  struct TCase {
    std::int64_t position;
    std::int32_t count;
    std::int64_t windowSize;
    std::int32_t expected;
  };
  // Traced: 199995 with count 10 stops at the window end 200000 and gets 5; 100 with 50 in a
  // window narrowed to 120 gets 20, and the next case widens it again; one 70000-byte read returns
  // every byte; position kSize reads nothing.
  const TCase cases[] = {
      {5, 10, kSize, 10},           {199995, 10, kSize, 5},   {4, 3, kSize, 3},
      {100, 50, 120, 20},           {110, 20, kSize, 20},     {0, 70000, kSize, 70000},
      {32760, 16, kSize, 16},       {kSize, 1, kSize, 0},
  };
  for (const TCase& c : cases) {
    window->SetSize(c.windowSize);
    window->SetPosition(c.position);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(c.count));
    ASSERT_EQ(window->Read(bytes.data(), c.count), c.expected) << c.position;
    for (std::int32_t i = 0; i < c.expected; ++i)
      ASSERT_EQ(bytes[static_cast<std::size_t>(i)], TCountingSource::Byte(kStart + c.position + i)) << c.position + i;
  }
}

TEST(StreamImpTest, OwnerManagedStreamIsFreedOnlyWithoutReferences) {
  auto* w = New<TMemoryStream>();
  // The window reads from w; DisableRefCounting leaves its lifetime to the caller, so Free ends
  // it.
  auto* window = New<TPartialStream>(w, 0, 0, false);
  window->DisableRefCounting();
  {
    Ref<IStream> r = QueryIStream(window);
    ASSERT_TRUE(r);
    try {
      // Free must refuse while r still holds an interface reference, and its message gives the
      // count and class.
      window->Free();
      ADD_FAILURE();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Interface wird noch referenziert! 2 TPartialStream");
    }
  }
  // With r gone, Free succeeds; the window is freed before w, the stream it reads from.
  window->Free();
  w->Free();
}

TEST(StreamImpTest, ResourceStreamShowsEmbeddedDataReadOnly) {
  Ref<IResourceStream> r = Make<TIResourceStreamCreator>()->CreateInstance().As<IResourceStream>();
  ASSERT_TRUE(r);
  // A missing name fails, and so does a known name asked for under another resource type.
  EXPECT_FALSE(r->LoadFromResourceName(HInstance(), "MISSING", "TEXT"));
  EXPECT_FALSE(r->LoadFromResourceName(HInstance(), "GREETING", "RCDATA")) << "the type counts";
  ASSERT_TRUE(r->LoadFromResourceName(HInstance(), "greeting", "text"));
  std::string text(static_cast<std::size_t>(r->GetSize()), '\0');
  r->ReadBuffer(text.data(), static_cast<std::int32_t>(text.size()));
  EXPECT_EQ(text, "Hallo aus den Ressourcen\n");
  // Resource 42 loads with 25 bytes, the same length as the greeting text.
  ASSERT_TRUE(r->LoadFromResourceID(HInstance(), 42, "RCDATA"));
  EXPECT_EQ(r->GetSize(), 25);
  try {
    // A stream loaded from a resource is read-only: Write throws EStreamError rather than
    // returning 0.
    r->Write("x", 1);
    ADD_FAILURE();
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Message(), "In einen zum Lesen geöffneten Ressourcen-Stream kann nicht geschrieben werden");
  }
}

TEST(StreamImpTest, WrappersPassEveryOperationThrough) {
  Ref<IMemoryStream> memory = Make<TIMemoryStreamCreator>()->CreateInstance().As<IMemoryStream>();
  ASSERT_TRUE(memory);
  {
    // TIStreamWrapper shows the interface stream as a platform stream; writing six bytes and
    // seeking -2 from position 6 gives 4.
    TIStreamWrapper platform{Ref<IStream>(memory)};
    platform.WriteBuffer("abcdef", 6);
    EXPECT_EQ(platform.Seek32(-2, TSeekOrigin::soCurrent), 4);
    platform.SetSize(5);
    EXPECT_EQ(platform.GetSize(), 5);
  }
  // SetSize through the wrapper reached the memory stream itself, which keeps size 5 after the
  // wrapper is gone.
  EXPECT_EQ(memory->GetSize(), 5);
  auto* owned = New<TMemoryStream>();
  // true makes the wrapper the owner of owned; GetTStream hands back that same object.
  Ref<IStream> wrapped = Make<TTStreamWrapper>(owned, true);
  wrapped->WriteBuffer("xyz", 3);
  wrapped->SetPosition(1);
  char c;
  wrapped->ReadBuffer(&c, 1);
  EXPECT_EQ(c, 'y');
  EXPECT_EQ(wrapped.As<IGetTStream>()->GetTStream(), owned);
  wrapped = nullptr;  // frees the owned stream (the leak checker watches)
}

TEST(StreamImpTest, MemoryStreamZeroFillsGapsAndGrows) {
  TMemoryStream m;
  m.SetPosition(5);
  m.WriteBuffer("a", 1);
  // Writing at position 5 of an empty stream fills bytes 0 to 4 with zeros, then 0x61 for 'a'.
  EXPECT_EQ(test::Hex(m), "000000000061");
  std::vector<char> big(100000, 'q');
  m.WriteBuffer(big.data(), static_cast<std::int32_t>(big.size()));
  // 6 bytes plus 100000 gives 100006.
  EXPECT_EQ(m.GetSize(), 100006);
  m.SetSize(2);
  // Shrinking below the position pulls the position back to the new end.
  EXPECT_EQ(m.GetPosition(), 2);
}

}  // namespace
}  // namespace ost
