#include "persistence/FileAccessImp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "framework/StringListImp.h"
#include "persistence/FileAccessTools.h"
#include "persistence/ZirpStreamImp.h"
#include "support/FakeSearchPaths.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

// Truncates and writes the text as-is, so a file's bytes are exactly the given text.
void WriteText(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Reads from position zero whatever the current position is, sizing the buffer by GetSize.
std::string ReadAll(TStream& s) {
  std::string text(static_cast<std::size_t>(s.GetSize()), '\0');
  s.SetPosition(0);
  s.ReadBuffer(text.data(), static_cast<std::int32_t>(text.size()));
  return text;
}

// A package file of the given files (name, content).
void MakePackageFile(const std::string& fileName, std::initializer_list<std::pair<std::string, std::string>> files) {
  // ASSERT in a void helper leaves only the helper; the calling test goes on and then fails at its
  // own checks.
  TPackager packager;
  ASSERT_TRUE(packager.CreatePackageFile(fileName));
  for (const auto& [name, content] : files) {
    TMemoryStream source;
    source.WriteBuffer(content.data(), static_cast<std::int32_t>(content.size()));
    ASSERT_TRUE(packager.AddStream(source, New<TPackageFileListItem>(name)));
  }
  ASSERT_TRUE(packager.Close());
}

struct TFileAccessTest : ::testing::Test {
  fs::path dir;
  Ref<TFileAccess> access;

  void SetUp() override {
    // A GUID in the folder name keeps tests that run at once from sharing files.
    dir = fs::temp_directory_path() / ("fileaccess-" + CreateGUID().ToString());
    fs::create_directories(dir / "one");
    fs::create_directories(dir / "two");
    access = Make<TFileAccess>();
  }
  void TearDown() override {
    // The service is released before the folder is removed, so its packages are let go first.
    access = nullptr;
    fs::remove_all(dir);
  }
  std::string File(const std::string& name) const { return (dir / name).string(); }
  // The options are passed through, so callers can read the FileExt the service wrote back.
  std::string Open(const std::string& name, TFileAccessOptionsV1* options = nullptr) {
    TOwned<TStream> s = access->OpenStreamEx(name, options);
    return s ? ReadAll(*s) : "<none>";
  }
};

TEST_F(TFileAccessTest, PackageNamesOpenAsWrittenWithoutRegardToCase) {
  const std::string pack = File("Data/Pack.pkg");
  fs::create_directories(dir / "Data");
  MakePackageFile(pack, {{"Photo.jpg", "photo"}, {"sub|x.jpg", "inner bar"}, {"pics\\a.jpg", "A"}});
  // Before registration the "|" name means nothing to the service.
  EXPECT_EQ(Open(pack + "|Photo.jpg"), "<none>") << "not registered yet";
  ASSERT_TRUE(access->RegisterPackageFile(pack));

  TFileAccessOptionsV1 options;
  EXPECT_EQ(Open(pack + "|Photo.jpg", &options), "photo");
  EXPECT_EQ(options.FileExt, ".jpg");
  struct Case {
    std::string name;
    std::string expected;
  };
  // Case is ignored, but paths are not normalised: the ".." form names the same file and still
  // finds nothing. "sub|x.jpg" works because only the first "|" splits, and "pics/A.JPG" finds
  // "pics\\a.jpg" because either delimiter matches.
  const Case cases[] = {
      {File("DATA/PACK.pkg") + "|photo.JPG", "photo"},  // paths compared without regard to case
      {File("one/../Data/Pack.pkg") + "|Photo.jpg", "<none>"},  // but as written
      {"|PHOTO.jpg", "photo"},
      {pack + "|sub|x.jpg", "inner bar"},  // split at the first "|"
      {pack + "|pics/A.JPG", "A"},
      {pack + "|missing.jpg", "<none>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Open(c.name), c.expected) << c.name;
  EXPECT_TRUE(access->FileExists(File("data/pack.pkg") + "|PHOTO.JPG"));
  EXPECT_FALSE(access->FileExists(pack + "|nothing"));
  // A file that does not exist is refused at registration, unlike a file that exists but is not a
  // package.
  EXPECT_FALSE(access->RegisterPackageFile(File("missing.pkg")));
}

TEST_F(TFileAccessTest, EmptyPackagePathAsksEveryPackageInRegistrationOrder) {
  MakePackageFile(File("a.pkg"), {{"only-a.txt", "a"}, {"both.txt", "from a"}});
  MakePackageFile(File("b.pkg"), {{"only-b.txt", "b"}, {"both.txt", "from b"}});
  WriteText(dir / "broken.pkg", "not a package");
  // Registration of a broken file succeeds; it fails only when opened. broken.pkg is first, then
  // a, so "|both.txt" gives "from a".
  ASSERT_TRUE(access->RegisterPackageFile(File("broken.pkg")));
  ASSERT_TRUE(access->RegisterPackageFile(File("a.pkg")));
  ASSERT_TRUE(access->RegisterPackageFile(File("b.pkg")));
  EXPECT_EQ(Open("|both.txt"), "from a");
  EXPECT_EQ(Open("|only-b.txt"), "b");
  EXPECT_EQ(Open(File("b.pkg") + "|both.txt"), "from b");
  EXPECT_EQ(Open(File("broken.pkg") + "|both.txt"), "<none>");

  // A package that could not be opened is tried again on the next request.
  fs::copy_file(File("b.pkg"), File("broken.pkg"), fs::copy_options::overwrite_existing);
  // After the copy, broken.pkg holds b's items and is first in order, so the same request now
  // gives "from b".
  EXPECT_EQ(Open("|both.txt"), "from b");
}

TEST_F(TFileAccessTest, AppendedPackagesAndTakenOverPackagers) {
  WriteText(dir / "prog", "program bytes");
  WriteText(dir / "a.txt", "appended");
  {
    TPackager packager;
    // The package is appended to an existing file, so the file's leading bytes stay and the
    // service must find the package after them.
    ASSERT_TRUE(packager.AppendToFile(File("prog")));
    ASSERT_TRUE(packager.AddFile(File("a.txt"), New<TPackageFileListItem>("a.txt")));
    ASSERT_TRUE(packager.Close());
  }
  ASSERT_TRUE(access->RegisterAppendedPackage(File("prog")));
  EXPECT_EQ(Open(File("prog") + "|A.txt"), "appended");

  MakePackageFile(File("own.pkg"), {{"own.txt", "own"}});
  // Allocated with New because a successful AddPackager hands ownership to the service.
  auto* packager = New<TPackager>();
  ASSERT_TRUE(packager->OpenPackageFile(File("own.pkg")));
  ASSERT_TRUE(access->AddPackager(packager, "memory"));  // now owned by the service
  EXPECT_EQ(Open("MEMORY|own.txt"), "own");
  // A refused packager stays with its caller, which is why a stack object is valid here.
  TPackager closed;
  EXPECT_FALSE(access->AddPackager(&closed, "closed")) << "only an open packager is taken";
  TObject other;
  EXPECT_FALSE(access->AddPackager(&other, "other"));
}

// Everything a stream reads without raising, for checks inside threads.
std::string ReadQuietly(TStream& s) {
  // Read returns a count instead of raising; a negative count clamps to zero and the text shrinks
  // to the bytes read, so a short read shows up as a mismatch.
  std::string text(static_cast<std::size_t>(s.GetSize()), '\0');
  s.SetPosition(0);
  text.resize(static_cast<std::size_t>(std::max(s.Read(text.data(), static_cast<std::int32_t>(text.size())), 0)));
  return text;
}

// Start and period set each item apart: Pattern(5, 'A', 3) gives "ABCAB", and periods 23 and 19
// make one item's bytes unlike the other's.
std::string Pattern(std::size_t size, char first, int period) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(first + static_cast<int>(i % period));
  return text;
}

// Two threads read different items of one registered package at once, each through streams of its
// own; the package is opened by whichever thread asks first, and only once.
TEST_F(TFileAccessTest, ConcurrentReadsOfOnePackageGetEachItemsOwnBytes) {
  const std::string one = Pattern(3000, 'A', 23), two = Pattern(2500, 'a', 19);
  MakePackageFile(File("p.pkg"), {{"one.bin", one}, {"two.bin", two}});
  ASSERT_TRUE(access->RegisterPackageFile(File("p.pkg")));
  // Mismatches are counted atomically and checked once after both joins.
  std::atomic<int> wrong{0};
  auto reader = [&](const std::string& name, const std::string& expected) {
    for (int i = 0; i < 2000; ++i) {
      TOwned<TStream> s = access->OpenStream(name);
      if (!s || ReadQuietly(*s) != expected) ++wrong;
    }
  };
  // One thread names the package and the other uses the empty package path, so both lookup routes
  // run at once.
  std::thread first(reader, File("p.pkg") + "|one.bin", one);
  std::thread second(reader, "|two.bin", two);
  first.join();
  second.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A package item's stream and file information keep what they read alive: both still read after
// the service, its handlers, packages and packagers are gone.
TEST_F(TFileAccessTest, StreamsReadAfterTheirPackageAndTheServiceAreReleased) {
  MakePackageFile(File("a.pkg"), {{"a.txt", "alpha"}, {"b.txt", "beta"}});
  ASSERT_TRUE(access->RegisterPackageFile(File("a.pkg")));
  TOwned<TStream> stream = access->OpenStream(File("a.pkg") + "|a.txt");
  Ref<IFileInfo> info = access->GetFileInfo(File("a.pkg") + "|b.txt", nullptr);
  ASSERT_TRUE(stream && info);
  // Dropping the fixture's reference releases the service while the stream and the info are still
  // held.
  access = nullptr;
  EXPECT_EQ(ReadAll(*stream), "alpha");
  TOwned<TStream> later = info->OpenRead();
  ASSERT_TRUE(later);
  EXPECT_EQ(ReadAll(*later), "beta");
}

// Later documents are opened from the program's package as a chunked stream over the item's
// IStream. Letting go of that chunked stream must not free the item's stream under its owner.
TEST_F(TFileAccessTest, ChunkedStreamOverAPackageItemLeavesTheItemToItsOwner) {
  TMemoryStream memory;
  {
    // The stream writes its data when it goes out of scope, so memory is read only after this
    // block.
    TZirpStream z(&memory, zmCreate);
    z.BeginWriteChunk(257);
    z.WriteString("inside");
    z.EndWriteChunk();
  }
  const std::string document = ReadAll(memory);
  MakePackageFile(File("a.pkg"), {{"doc.bin", document}});
  ASSERT_TRUE(access->RegisterPackageFile(File("a.pkg")));
  TOwned<TStream> item = access->OpenStream(File("a.pkg") + "|doc.bin");
  ASSERT_TRUE(item);
  {
    // The interface and the chunked stream live only in this block, so both are released before
    // the item is read again.
    Ref<IStream> intf = QueryIStream(item.get());
    ASSERT_TRUE(intf);
    Ref<IZirpStream> z(Ref<IZirpStream>(New<TZirpStreamImp>()));
    z->OpenIStream(intf, zmRead);
    TZirpChunkHeader header;
    z->BeginReadChunk(header);
    EXPECT_EQ(z->ReadString(), "inside");
    z->EndReadChunk();
  }
  EXPECT_EQ(ReadAll(*item), document) << "the parent still reads";

  // Let go of the owner first: the stream goes with the last reference (LeakSanitizer checks).
  Ref<IStream> last = QueryIStream(item.get());
  item.reset();
  EXPECT_EQ(last->GetSize(), static_cast<std::int64_t>(document.size()));
}

TEST_F(TFileAccessTest, PlainNamesAreSearchedInTheOptionsFolders) {
  WriteText(dir / "two" / "doc.txt", "second folder");
  WriteText(dir / "one" / "other.dat", "first folder");
  TFileAccessOptionsV1 options;
  // Folders are tried in order: doc.txt exists only in "two" and other.dat only in "one".
  options.SearchPaths = {File("one"), File("two")};
  EXPECT_EQ(Open("doc.txt", &options), "second folder");
  EXPECT_EQ(options.FileExt, ".txt");
  EXPECT_EQ(Open("other.dat", &options), "first folder");
  EXPECT_EQ(options.FileExt, ".dat");
  EXPECT_EQ(Open(File("two/doc.txt")), "second folder") << "a full name needs no folders";
  // Without options a plain name has no folders to search.
  EXPECT_EQ(Open("doc.txt"), "<none>");
  EXPECT_TRUE(access->FileExistsEx("doc.txt", &options));
  EXPECT_FALSE(access->FileExistsEx("none.txt", &options));
  // An old, shorter options record is neither read nor written.
  TFileAccessOptionsV1 old;
  // A Size below the record's makes the service ignore the options entirely, so no folders are
  // searched and FileExt is left untouched.
  old.Size = 8;
  old.SearchPaths = options.SearchPaths;
  EXPECT_EQ(Open("doc.txt", &old), "<none>");
  EXPECT_EQ(Open(File("two/doc.txt"), &old), "second folder");
  EXPECT_EQ(old.FileExt, "");
  EXPECT_EQ(Open(""), "<none>");
}

TEST_F(TFileAccessTest, HandlersAreAddedOnceAndRemovable) {
  // The service starts with two handlers, the package handler first.
  ASSERT_EQ(access->Handlers().size(), 2u);
  EXPECT_TRUE(access->Handlers()[0]->InheritsFrom(TPackageFileAccessHandler::StaticClass()));
  // A duplicate handler class, a class that is not a handler, and null are all ignored.
  access->AddHandler(TPackageFileAccessHandler::StaticClass());
  access->AddHandler(TPackager::StaticClass());  // no handler class
  access->AddHandler(nullptr);
  EXPECT_EQ(access->Handlers().size(), 2u);

  MakePackageFile(File("a.pkg"), {{"x", "x"}});
  ASSERT_TRUE(access->RegisterPackageFile(File("a.pkg")));
  access->RemoveHandler(TPackageFileAccessHandler::StaticClass());
  EXPECT_EQ(access->Handlers().size(), 1u);
  // Without the package handler, registering and opening package items all fail, even for a
  // package that was already registered.
  EXPECT_FALSE(access->RegisterPackageFile(File("a.pkg")));
  EXPECT_FALSE(access->RegisterAppendedPackage(File("a.pkg")));
  EXPECT_EQ(Open(File("a.pkg") + "|x"), "<none>");
  access->AddHandler(TPackageFileAccessHandler::StaticClass());
  EXPECT_EQ(access->Handlers().size(), 2u) << "appended after the file system";
  EXPECT_TRUE(access->RegisterPackageFile(File("a.pkg")));
  EXPECT_EQ(Open(File("a.pkg") + "|x"), "x");
}

TEST_F(TFileAccessTest, FileInfoOfPackageAndPlainFiles) {
  MakePackageFile(File("a.pkg"), {{"pics\\Photo.jpg", "12345"}});
  ASSERT_TRUE(access->RegisterPackageFile(File("a.pkg")));
  // The name is given in lower case, and GetName returns it as asked, not as stored.
  Ref<IFileInfo> info = access->GetFileInfo(File("a.pkg") + "|pics\\photo.jpg", nullptr);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->GetExists());
  EXPECT_EQ(info->GetSize(), 5);
  EXPECT_EQ(info->GetAttributes(), faReadOnly);
  EXPECT_TRUE(info->GetReadOnly());
  EXPECT_EQ(info->GetName(), "pics\\photo.jpg");
  EXPECT_EQ(info->GetExtension(), ".jpg");
  EXPECT_EQ(info->OpenWrite(), nullptr);
  TOwned<TStream> read = info->OpenRead();
  ASSERT_TRUE(read);
  EXPECT_EQ(ReadAll(*read), "12345");
  // A missing item still yields an info object; only GetExists tells that the item is absent.
  EXPECT_FALSE(access->GetFileInfo(File("a.pkg") + "|none", nullptr)->GetExists());

  WriteText(dir / "two" / "plain.txt", "plain");
  TFileAccessOptionsV1 options;
  options.SearchPaths = {File("one"), File("two")};
  info = access->GetFileInfo("plain.txt", &options);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->GetExists());
  // Compared through canonical because the temporary folder may be reached through a symbolic
  // link.
  EXPECT_EQ(fs::path(info->GetFileName()), fs::canonical(dir / "two" / "plain.txt"));
  EXPECT_EQ(info->GetName(), "plain.txt");
  EXPECT_EQ(info->GetSize(), 5);
  EXPECT_FALSE(info->GetReadOnly());
  // Written just now: the time lies within a day of now (days since 1899-12-30).
  const double now = static_cast<double>(std::time(nullptr)) / 86400.0 + 25569.0;
  // The tolerance is one hour; at Unix time zero the computed value is 25569.
  EXPECT_NEAR(info->GetLastWriteTimeUTC(), now, 1.0 / 24);
  ASSERT_TRUE(info->OpenWrite());
  // A fresh info is fetched after the permission change before its read-only state is checked.
  fs::permissions(dir / "two" / "plain.txt", fs::perms::owner_read);
  info = access->GetFileInfo("plain.txt", &options);
  EXPECT_TRUE(info->GetReadOnly());
  EXPECT_EQ(info->GetAttributes() & faReadOnly, faReadOnly);
  EXPECT_EQ(info->OpenWrite(), nullptr);

  info = access->GetFileInfo("absent.txt", &options);
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->GetExists());
  EXPECT_TRUE(info->GetReadOnly()) << "a new info is read-only";
  EXPECT_EQ(info->OpenRead(), nullptr);
}

// The free routines reach the service through the interface factory.
struct TFileAccessServiceTest : TFileAccessTest {
  // The fixture's service is registered as the program's, so the free routines reach it through
  // the factory.
  void SetUp() override {
    TFileAccessTest::SetUp();
    CreateInterfaceFactories();
    RegisterFileAccess(Ref<IInterface>(Ref<IFileAccess>(access)));
  }
  void TearDown() override {
    RegisterFileAccess(nullptr);
    FreeInterfaceFactories();
    // Clears any decoder a test set, so it cannot carry into later tests.
    SetGraphicDecoder(nullptr);
    TFileAccessTest::TearDown();
  }
};

TEST_F(TFileAccessServiceTest, SizesAndStreamsByName) {
  EXPECT_EQ(GetFileAccess().get(), static_cast<IFileAccess*>(access.get()));
  RegisterFileAccess(Ref<IInterface>(Ref<IFileAccess>(Make<TFileAccess>())));
  // A second registration does not replace the first.
  EXPECT_EQ(GetFileAccess().get(), static_cast<IFileAccess*>(access.get())) << "the first one stays";
  ASSERT_TRUE(GetPackageRegistry());
  MakePackageFile(File("a.pkg"), {{"inner.bin", "1234567"}});
  ASSERT_TRUE(GetPackageRegistry()->RegisterPackageFile(File("a.pkg")));
  WriteText(dir / "two" / "plain.txt", "plain");
  Ref<IInterface> paths(Make<test::TFakeSearchPaths>(std::vector<std::string>{File("one"), File("two")}));

  EXPECT_EQ(GetAccessFileSize(File("a.pkg") + "|inner.bin"), 7);
  EXPECT_EQ(GetAccessFileSize(File("missing.txt")), -1);
  // A plain name without search paths gives -1, the same result as a missing file.
  EXPECT_EQ(GetAccessFileSize("plain.txt"), -1);
  EXPECT_EQ(GetAccessFileSizeInPaths("plain.txt", paths), 5);
  std::string ext;
  TOwned<TStream> s = OpenAccessStreamEx("plain.txt", paths, ext);
  ASSERT_TRUE(s);
  EXPECT_EQ(ext, ".txt");
  EXPECT_EQ(ReadAll(*OpenAccessStream("|inner.bin", nullptr)), "1234567");
}

TEST_F(TFileAccessTest, APluginsServiceDoesNotBlockTheProgramsOwn) {
  // The number only tells the plug-in's registration apart from the program's.
  constexpr HMODULE kPlugin = 77;
  CreateInterfaceFactories();
  const Ref<IFileAccess> plugins = Make<TFileAccess>();
  RegisterSingletonInterface<IFileAccess>(Ref<IInterface>(plugins), kPlugin);
  RegisterFileAccess(Ref<IInterface>(Ref<IFileAccess>(access)));
  EXPECT_EQ(GetFileAccess().get(), static_cast<IFileAccess*>(access.get()));
  EXPECT_EQ(GetService<IFileAccess>(kPlugin).get(), plugins.get()) << "the plug-in keeps its own";
  // This test uses the plain fixture, so it frees the factories itself.
  FreeInterfaceFactories();
}

TEST_F(TFileAccessServiceTest, GraphicsDecodeThroughTheRegisteredDecoder) {
  MakePackageFile(File("a.pkg"), {{"pic.JPG", "jpeg bytes"}, {"noext", "raw"}});
  ASSERT_TRUE(access->RegisterPackageFile(File("a.pkg")));
  Ref<IInterface> service{Ref<IFileAccess>(access)};
  EXPECT_FALSE(GraphicDecoderAssigned());
  EXPECT_EQ(LoadGraphicViaAccess(service, File("a.pkg") + "|pic.JPG", nullptr), nullptr) << "no decoder yet";

  std::string seenExt, seenBytes;
  // The decoder records what it got, throws for ".bad" and returns nothing for an empty extension,
  // so each outcome can be checked.
  SetGraphicDecoder([&](TStream& stream, const std::string& fileExt) -> std::unique_ptr<TObject> {
    seenExt = fileExt;
    seenBytes = ReadAll(stream);
    if (fileExt == ".bad") throw Exception("kaputt");
    return fileExt.empty() ? nullptr : std::make_unique<TObject>();
  });
  TFileAccessOptionsV1 options;
  EXPECT_NE(LoadGraphicViaAccess(service, File("a.pkg") + "|pic.JPG", &options), nullptr);
  // The extension is handed over as written, upper case kept.
  EXPECT_EQ(seenExt, ".JPG");
  EXPECT_EQ(seenBytes, "jpeg bytes");
  // An item without an extension reaches the decoder, which returns nothing here.
  EXPECT_EQ(LoadGraphicViaAccess(service, File("a.pkg") + "|noext", nullptr), nullptr);
  EXPECT_EQ(LoadGraphicViaAccess(service, File("a.pkg") + "|missing.jpg", nullptr), nullptr);
  WriteText(dir / "two" / "x.bad", "bad");
  Ref<IInterface> paths(Make<test::TFakeSearchPaths>(std::vector<std::string>{File("two")}));
  // The decoder's exception does not escape; it becomes a null result after the bytes were read.
  EXPECT_EQ(LoadGraphicWithPaths(service, "x.bad", paths), nullptr) << "a failing decoder gives nil";
  EXPECT_EQ(seenBytes, "bad");
}

TEST(FileAccessToolsTest, ExtensionsOfNamesWithEitherDelimiter) {
  // Only the last segment counts: "/", "\\" and "|" all end a segment, so a dot in an earlier
  // segment gives no extension, and "x.tar.gz" gives only ".gz".
  EXPECT_EQ(ExtractNameExt("a/b.c/d"), "");
  EXPECT_EQ(ExtractNameExt("pics\\a.jpg"), ".jpg");
  EXPECT_EQ(ExtractNameExt("x.tar.gz"), ".gz");
  EXPECT_EQ(ExtractNameExt("dir.d\\name"), "");
  EXPECT_EQ(ExtractNameExt("/a/b.pkg|name"), "");
  // Checked against the Linux link to the running program, resolved to a canonical path.
  EXPECT_EQ(GetProgramFileName(), fs::canonical("/proc/self/exe").string());
}

}  // namespace
}  // namespace ost
