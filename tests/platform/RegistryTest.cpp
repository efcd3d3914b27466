/*
 * Tests a registry that keeps each hive as a text file in XDG configuration folders. Every fixture
 * gets a fresh TTempHome, so hive paths point into an empty temporary tree. TRegistry objects
 * buffer their changes and save on CloseKey or destruction; each save merges with the file as it
 * is then, so separate objects, threads and processes add to one hive. Helper tests re-run this
 * binary as child processes for privilege, concurrency and crash checks, and they skip themselves
 * when run directly.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "support/HelperProcess.h"
#include "support/TempHome.h"

namespace ost {
namespace {

namespace fs = std::filesystem;

// A program key path with both a leading and a trailing backslash, both of which OpenKey accepts.
const char* const kProgKey = "\\Software\\Norvik\\Ostrevan\\3.x\\";

// Reads the whole file as bytes; a missing file gives an empty string.
std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The parent folders are created first because a fresh temporary home has no hive folder yet.
void WriteFile(const std::string& name, const std::string& text) {
  fs::create_directories(fs::path(name).parent_path());
  std::ofstream(name, std::ios::binary) << text;
}

// Files in the folder whose names start with Prefix.
std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path().string());
  return found;
}

class RegistryTest : public testing::Test {
 protected:
  // Declared before userHive_, so by the member initialization order it is built first, and
  // GetHiveFileName sees the temporary home.
  test::TTempHome home_;
  std::string userHive_ = GetHiveFileName(HKEY_CURRENT_USER);
};

TEST_F(RegistryTest, HivesLiveInTheXdgFolders) {
  EXPECT_EQ(userHive_, home_.ConfigHome() + "/ostrevan/registry-user.txt");
  EXPECT_EQ(GetHiveFileName(HKEY_LOCAL_MACHINE), home_.SystemConfig() + "/ostrevan/registry-machine.txt");
  // The classes root has no file of its own.
  EXPECT_EQ(GetHiveFileName(HKEY_CLASSES_ROOT), "");
}

TEST_F(RegistryTest, EveryValueKindSurvivesTheFile) {
  // The name mixes a quote, a backslash, a newline, a tab, a control byte and a non-ASCII letter,
  // so every escape in the file format is exercised.
  const std::string oddName = "Quote \" back\\slash\nline\ttab \x01 ü";
  // The explicit length keeps the leading zero byte that a C-string constructor would stop at.
  const std::string binary("\x00\x01\xff\x7f\"\\\n", 7);
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(std::string(kProgKey) + "ProgProperties", true));
    reg.WriteString("", "default value");
    reg.WriteString(oddName, "text with \"quotes\", ä and \x7f");
    reg.WriteExpandString("Path", "%HOME%/x");
    reg.WriteInteger("RunningInstance", -2);
    reg.WriteBinaryData("TLanguageProperties", binary.data(), static_cast<int>(binary.size()));
    // A null pointer with length 0 still creates a value, of size 0.
    reg.WriteBinaryData("Empty", nullptr, 0);
    std::vector<std::uint8_t> big(100);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    reg.WriteBinaryData("Big", big.data(), static_cast<int>(big.size()));
    reg.CloseKey();
  }
  TRegistry reg(KEY_READ);
  ASSERT_TRUE(reg.OpenKey(std::string(kProgKey) + "ProgProperties", false));
  EXPECT_EQ(reg.ReadString(""), "default value");
  EXPECT_EQ(reg.ReadString(oddName), "text with \"quotes\", ä and \x7f");
  EXPECT_EQ(reg.ReadString("Path"), "%HOME%/x");
  EXPECT_EQ(reg.GetDataType("Path"), TRegDataType::rdExpandString);
  EXPECT_EQ(reg.ReadInteger("RunningInstance"), -2);
  EXPECT_EQ(reg.GetDataSize("RunningInstance"), 4);
  const std::vector<std::uint8_t> bytes = reg.ReadBinaryData("TLanguageProperties");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), binary);
  EXPECT_EQ(reg.GetDataSize("TLanguageProperties"), 7);
  EXPECT_TRUE(reg.ValueExists("Empty"));
  EXPECT_EQ(reg.GetDataSize("Empty"), 0);
  EXPECT_EQ(reg.ReadBinaryData("Big")[99], static_cast<std::uint8_t>(99 * 7));
  // The 13 characters of "default value" plus the closing zero give 14.
  EXPECT_EQ(reg.GetDataSize(""), 14);  // a string counts its closing zero
  // Names come back in the order they were written, not sorted.
  EXPECT_EQ(reg.GetValueNames(),
            (std::vector<std::string>{"", oddName, "Path", "RunningInstance", "TLanguageProperties", "Empty", "Big"}));
}

TEST_F(RegistryTest, FileFormatIsTheDocumentedText) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Norvik", true));
    reg.WriteInteger("Count", 4096);
    // Without a leading backslash the path is taken below the open key, giving Software\...\Sub.
    ASSERT_TRUE(reg.OpenKey("Sub", true));  // relative to the open key
    reg.WriteString("", "a\"b");
    const unsigned char data[] = {0x01, 0x02, 0x0a, 0xff};
    reg.WriteBinaryData("Bin", data, 4);
  }
  // Every ancestor key gets its own section even when it is empty. Paths carry no leading
  // backslash, dwords are written in decimal, quotes inside strings are escaped, and binary data
  // is lowercase hex separated by spaces, up to the closing END.
  EXPECT_EQ(ReadFile(userHive_),
            "; Ostrevan settings store, one registry hive (format: docs/architecture.md, \"Settings store\").\n"
            "OSTREVAN-HIVE 1\n"
            "[Software]\n"
            "[Software\\Norvik]\n"
            "\"Count\"=dword:4096\n"
            "[Software\\Norvik\\Sub]\n"
            "\"\"=sz:\"a\\\"b\"\n"
            "\"Bin\"=hex:01 02 0a ff\n"
            "END\n");
}

TEST_F(RegistryTest, HandWrittenFilesAreRead) {
  // The text uses CRLF endings, blank lines, comments, trailing blanks after a section, spaces
  // around '=', hex continued on indented lines, and \t and \x01 escapes, all of which the reader
  // accepts.
  WriteFile(userHive_,
            "; edited by hand\r\n"
            "\r\n"
            "OSTREVAN-HIVE 1\r\n"
            "[Software\\Norvik\\Ostrevan\\3.x]  \r\n"
            "\"RunningInstance\" = dword:4294967295\r\n"
            "; a comment between values\n"
            "\"Blob\"=hex:00 01\n"
            "  02 03\n"
            "\t04\n"
            "\"Tab\"=sz:\"a\\tb\\x01\"\n"
            "END\n"
            "\n");
  TRegistry reg(KEY_READ);
  ASSERT_TRUE(reg.OpenKey(kProgKey, false));
  // The dword is kept as unsigned 32 bits, so 4294967295 reads back as -1.
  EXPECT_EQ(reg.ReadInteger("RunningInstance"), -1);
  EXPECT_EQ(reg.ReadBinaryData("Blob"), (std::vector<std::uint8_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(reg.ReadString("Tab"), "a\tb\x01");
}

TEST_F(RegistryTest, KeysAndValueNamesIgnoreCaseAndKeepTheirSpelling) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Norvik\\Ostrevan\\3.x\\ProgProperties", true));
    reg.WriteInteger("TLanguageProperties", 1);
    // Value names ignore case, so this overwrites the value written above while keeping the first
    // spelling.
    reg.WriteInteger("tlanguageproperties", 2);  // the same value
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\norvik\\Zeta", true));
    ASSERT_TRUE(reg.OpenKey("\\software\\NORVIK\\alpha", true));
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\NORVIK\\OSTREVAN\\3.X\\progproperties\\", false));
  // The current path keeps the spelling passed to OpenKey, without its leading and trailing
  // backslashes.
  EXPECT_EQ(reg.GetCurrentPath(), "SOFTWARE\\NORVIK\\OSTREVAN\\3.X\\progproperties");
  EXPECT_EQ(reg.ReadInteger("TLANGUAGEPROPERTIES"), 2);
  EXPECT_EQ(reg.GetValueNames(), std::vector<std::string>{"TLanguageProperties"});
  ASSERT_TRUE(reg.OpenKey("\\Software\\Norvik", false));
  // Key names are sorted without regard to case, so alpha comes before Ostrevan and Zeta.
  EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"alpha", "Ostrevan", "Zeta"}));
  // A path is relative to the open key unless it starts with a backslash.
  EXPECT_TRUE(reg.KeyExists("ostrevan\\3.x"));
  EXPECT_TRUE(reg.KeyExists("\\software"));
  reg.CloseKey();
  // With no key open, GetKeyNames lists the keys of the root.
  EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"Software"});
}

TEST_F(RegistryTest, InvalidAndMissingKeysDoNotOpen) {
  // Each case is a path, whether creation is allowed, and whether OpenKey must succeed.
  struct Case {
    const char* key;
    bool canCreate;
    bool opens;
    const char* why;
  } cases[] = {
      {"\\Missing\\Key", false, false, "missing and not to be created"},
      {"\\Missing\\Key", true, true, "created with its parent"},
      {"a\\\\b", true, false, "empty name inside"},
      {"\\\\a", true, false, "two leading backslashes"},
      {"a\x01", true, false, "control character"},
      {"", false, true, "empty path: the root itself"},
      {"\\", false, true, "lone backslash: the root itself"},
  };
  for (const Case& c : cases) {
    TRegistry reg;
    EXPECT_EQ(reg.OpenKey(c.key, c.canCreate), c.opens) << c.why;
  }
  TRegistry reg;
  // The key created in the second case was saved when that loop's TRegistry was destroyed, so a
  // new object finds it.
  EXPECT_TRUE(reg.KeyExists("\\Missing"));
  EXPECT_FALSE(reg.KeyExists("\\Missing\\Other"));
}

TEST_F(RegistryTest, ReadsAndWritesReportWrongUse) {
  TRegistry reg;
  // With no key open, ValueExists returns false while reads and writes throw.
  EXPECT_FALSE(reg.ValueExists("x"));
  EXPECT_THROW(reg.WriteInteger("x", 1), ERegistryException);  // no key open
  EXPECT_THROW(reg.ReadInteger("x"), ERegistryException);
  ASSERT_TRUE(reg.OpenKey("\\K", true));
  reg.WriteInteger("Int", 5);
  reg.WriteString("Str", std::string("ab\0cd", 5));
  // A string read stops at the first zero byte, so "ab\0cd" gives "ab".
  EXPECT_EQ(reg.ReadString("Str"), "ab");  // cut at the first zero byte
  // A missing value gives empty results for strings and binary data, size -1 and an unknown type,
  // but ReadInteger throws.
  EXPECT_EQ(reg.ReadString("Missing"), "");
  EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
  EXPECT_TRUE(reg.ReadBinaryData("Missing").empty());
  EXPECT_EQ(reg.GetDataSize("Missing"), -1);
  EXPECT_EQ(reg.GetDataType("Missing"), TRegDataType::rdUnknown);
  try {
    reg.ReadString("Int");
    FAIL();
  } catch (const ERegistryException& e) {
    // The message names the value in quotes.
    EXPECT_STREQ(e.what(), "Ungültiger Datentyp für 'Int'");
  }
  EXPECT_THROW(reg.ReadInteger("Str"), ERegistryException);
  EXPECT_THROW(reg.ReadBinaryData("Int"), ERegistryException);
  const unsigned char data[] = {1, 2, 3};
  reg.WriteBinaryData("Bin", data, 3);
  unsigned char buffer[3] = {};
  EXPECT_EQ(reg.ReadBinaryData("Bin", buffer, 3), 3);
  EXPECT_EQ(buffer[2], 3);
  // A buffer smaller than the value throws instead of truncating.
  EXPECT_THROW(reg.ReadBinaryData("Bin", buffer, 2), ERegistryException);
  reg.CloseKey();

  // Read-only access makes writes throw and DeleteValue return false, and the value stays.
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\K"));
  EXPECT_THROW(reg.WriteInteger("Int", 6), ERegistryException);
  EXPECT_FALSE(reg.DeleteValue("Int"));
  EXPECT_EQ(reg.ReadInteger("Int"), 5);
}

TEST_F(RegistryTest, DeletingValuesAndKeyTrees) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\A\\B\\C", true));
  reg.WriteInteger("v", 1);
  ASSERT_TRUE(reg.OpenKey("\\A\\Bx", true));
  ASSERT_TRUE(reg.OpenKey("\\A", false));
  reg.WriteInteger("keep", 1);
  reg.WriteInteger("drop", 2);
  // Deletion ignores case; the second attempt fails because the value is already gone.
  EXPECT_TRUE(reg.DeleteValue("DROP"));
  EXPECT_FALSE(reg.DeleteValue("drop"));
  // "b" is relative to \A and removes B together with C below it.
  EXPECT_TRUE(reg.DeleteKey("b"));  // relative, with everything below
  EXPECT_FALSE(reg.DeleteKey("B"));
  reg.CloseKey();
  EXPECT_FALSE(reg.KeyExists("\\A\\B\\C"));
  EXPECT_FALSE(reg.KeyExists("\\A\\B"));
  // Keys are matched by whole name, so deleting B leaves Bx alone.
  EXPECT_TRUE(reg.KeyExists("\\A\\Bx"));  // a sibling whose name starts alike stays
  EXPECT_FALSE(reg.DeleteKey("\\"));      // the root cannot go
  // With no key open there is no later CloseKey, so this deletion is saved at once, as the second
  // object sees.
  EXPECT_TRUE(reg.DeleteKey("\\A\\Bx"));  // with no key open: saved at once
  TRegistry other;
  ASSERT_TRUE(other.OpenKey("\\A", false));
  EXPECT_EQ(other.GetValueNames(), std::vector<std::string>{"keep"});
  EXPECT_TRUE(other.GetKeyNames().empty());
}

TEST_F(RegistryTest, ChangesAreSavedOnCloseAndMergedWithOtherWriters) {
  TRegistry first, second;
  ASSERT_TRUE(first.OpenKey("\\Shared", true));
  ASSERT_TRUE(second.OpenKey("\\Shared", true));
  first.WriteInteger("First", 1);
  second.WriteInteger("Second", 2);
  first.WriteInteger("Both", 1);
  second.WriteInteger("Both", 2);
  // Writes stay in memory until CloseKey, so the hive file does not exist yet.
  EXPECT_FALSE(fs::exists(userHive_));  // nothing saved before CloseKey
  first.CloseKey();
  second.CloseKey();
  TRegistry reader(KEY_READ);
  ASSERT_TRUE(reader.OpenKey("\\Shared", false));
  EXPECT_EQ(reader.ReadInteger("First"), 1);
  EXPECT_EQ(reader.ReadInteger("Second"), 2);
  // Each save merges with the file, so both single values survive; for the shared name the later
  // save overwrites.
  EXPECT_EQ(reader.ReadInteger("Both"), 2);  // the last saver wins
}

TEST_F(RegistryTest, AHiveThatIsALinkIsWrittenThroughTheLink) {
  // Settings kept elsewhere (a dotfiles folder), linked into place, relative and absolute.
  for (const bool relative : {true, false}) {
    SCOPED_TRACE(relative ? "relative link" : "absolute link");
    const std::string kept = home_.Root() + "/dotfiles/registry-user.txt";
    fs::remove_all(home_.Root() + "/dotfiles");
    fs::remove(userHive_);
    WriteFile(kept, "OSTREVAN-HIVE 1\n[K]\n\"old\"=dword:7\nEND\n");
    fs::create_directories(fs::path(userHive_).parent_path());
    // The relative link target is computed from the link's own folder.
    fs::create_symlink(relative ? fs::relative(kept, fs::path(userHive_).parent_path()) : fs::path(kept), userHive_);
    {
      TRegistry registry;
      ASSERT_TRUE(registry.OpenKey("\\K", true));
      registry.WriteInteger("new", 8);
      registry.CloseKey();
    }
    // A save replaces the link's target, not the link itself.
    EXPECT_TRUE(fs::is_symlink(userHive_)) << "the link stays";
    const std::string text = ReadFile(kept);
    EXPECT_NE(text.find("\"old\"=dword:7"), std::string::npos) << text;
    EXPECT_NE(text.find("\"new\"=dword:8"), std::string::npos) << text;
  }
}

TEST_F(RegistryTest, DamagedHivesAreReportedAndKeptAside) {
  const std::string valid = "OSTREVAN-HIVE 1\n[K]\n\"v\"=dword:1\nEND\n";
  // Each text is a whole hive file that must be refused on load.
  struct Case {
    std::string text;
    const char* why;
  } cases[] = {
      {valid.substr(0, valid.size() - 4), "truncated before END"},
      {valid.substr(0, 24), "truncated inside a line"},
      {"", "empty file"},
      {"[K]\nEND\n", "no signature"},
      {"OSTREVAN-HIVE 2\nEND\n", "unknown version"},
      {"OSTREVAN-HIVE 1\n[K]\n\"v\"=hex:0g\nEND\n", "bad hex"},
      {"OSTREVAN-HIVE 1\n[K]\n\"v\"=dword:4294967296\nEND\n", "number too large"},
      {"OSTREVAN-HIVE 1\n[K]\n\"v\"=sz:\"open\nEND\n", "unclosed quote"},
      {"OSTREVAN-HIVE 1\n\"v\"=dword:1\nEND\n", "value before any key"},
      {"OSTREVAN-HIVE 1\n[K]\n\"v\"=qword:1\nEND\n", "unknown type"},
      {"OSTREVAN-HIVE 1\n[K]\nEND\n[L]\n", "text after END"},
      {"OSTREVAN-HIVE 1\n[K\\\\L]\nEND\n", "empty key name"},
      {std::string("\x89PNG\r\n\x1a\n\0\0", 10), "not a text file"},
  };
  for (const Case& c : cases) {
    // Each case gets its own home, so files set aside by earlier cases cannot be counted.
    test::TTempHome home;
    const std::string hive = GetHiveFileName(HKEY_CURRENT_USER);
    WriteFile(hive, c.text);
    TRegistry reg;
    try {
      // Loading the damaged hive throws an ERegistryException whose message contains the hive's
      // path.
      reg.OpenKey("\\K", false);
      ADD_FAILURE() << c.why << ": no error";
    } catch (const ERegistryException& e) {
      EXPECT_NE(std::string(e.what()).find(hive), std::string::npos) << c.why << ": " << e.what();
    }
    // The damaged file is renamed with this prefix and a suffix, leaving exactly one such file
    // with the original bytes.
    const std::vector<std::string> aside = FilesStartingWith(fs::path(hive).parent_path(), "registry-user.txt.damaged-");
    ASSERT_EQ(aside.size(), 1u) << c.why;
    EXPECT_EQ(ReadFile(aside[0]), c.text) << c.why;
    EXPECT_FALSE(fs::exists(hive)) << c.why;
    // The hive starts again empty and works.
    ASSERT_TRUE(reg.OpenKey("\\K", true)) << c.why;
    reg.WriteInteger("v", 2);
    reg.CloseKey();
    // A new save does not touch the file set aside.
    EXPECT_EQ(ReadFile(aside[0]), c.text) << c.why;
  }
}

TEST_F(RegistryTest, ADamagedHiveFoundWhileSavingIsKeptAsideAndTheSaveFails) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\K", true));
  reg.WriteInteger("v", 1);
  // The file is damaged after the key was opened. CloseKey reads it to merge, sets it aside and
  // throws, and the key ends up closed anyway.
  WriteFile(userHive_, "OSTREVAN-HIVE 1\n[K]\n");  // damaged by someone else meanwhile
  EXPECT_THROW(reg.CloseKey(), ERegistryException);
  EXPECT_EQ(FilesStartingWith(home_.ConfigHome() + "/ostrevan", "registry-user.txt.damaged-").size(), 1u);
  EXPECT_FALSE(reg.HasOpenKey());
}

// The child of the machine-hive test, without root rights (when the tests run as root), so that
// folders without write permission are read-only for it: it may read the machine hive's value and
// neither open it for writing nor add a key.
TEST(RegistryHelper, ReadMachineHiveUnprivileged) {
  // Runs only when started as a child by the machine-hive test.
  if (!test::IsHelper("RegistryHelper.ReadMachineHiveUnprivileged")) GTEST_SKIP() << test::kOnlyAsHelper;
  // As root, drop to uid and gid 65534, gid first since it can no longer be changed once the uid
  // is dropped; a failure of either call fails the assertion.
  ASSERT_FALSE(geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0));
  const char* key = "\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // OpenKey asks for full access, which is refused because the file and folder are not writable.
  EXPECT_FALSE(reg.OpenKey(key, false)) << "all access asked for: refused";
  EXPECT_FALSE(reg.OpenKey("\\New", true));
  ASSERT_TRUE(reg.OpenKeyReadOnly(key));
  EXPECT_EQ(reg.ReadString("NUMBER_OF_PROCESSORS"), "8");
}

TEST_F(RegistryTest, MachineHiveIsReadOnlyForAUser) {
  const std::string machineHive = GetHiveFileName(HKEY_LOCAL_MACHINE);
  WriteFile(machineHive,
            "OSTREVAN-HIVE 1\n"
            "[SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment]\n"
            "\"NUMBER_OF_PROCESSORS\"=sz:\"8\"\n"
            "END\n");
  // Readable by everyone, writable by nobody but root.
  fs::permissions(home_.Root(), fs::perms(0755));
  fs::permissions(home_.Root() + "/etc", fs::perms(0755));
  fs::permissions(home_.SystemConfig(), fs::perms(0555));
  fs::permissions(fs::path(machineHive).parent_path(), fs::perms(0555));
  fs::permissions(machineHive, fs::perms(0444));
  // The child's exit status carries its result; a nonzero status means one of its assertions
  // failed.
  const int status = test::WaitForHelper(test::StartHelper("RegistryHelper.ReadMachineHiveUnprivileged"));
  // Write permission is restored so that the temporary home can be removed.
  fs::permissions(fs::path(machineHive).parent_path(), fs::perms(0755));
  fs::permissions(home_.SystemConfig(), fs::perms(0755));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(RegistryTest, ClassesRootIsAnEmptyReadOnlyHive) {
  TRegistry reg(KEY_READ);
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  // The classes root neither opens a key nor creates one.
  EXPECT_FALSE(reg.OpenKey("\\Media Type\\Extensions", false));
  EXPECT_FALSE(reg.OpenKey("\\Media Type\\Extensions", true));
  EXPECT_TRUE(reg.GetKeyNames().empty());
}

// A child of the concurrency test: writes Count values named "p<Process>v<i>".
TEST(RegistryHelper, WriteValues) {
  if (!test::IsHelper("RegistryHelper.WriteValues")) GTEST_SKIP() << test::kOnlyAsHelper;
  const std::string process = test::HelperArgument("Process");
  const int count = std::stoi(test::HelperArgument("Count"));
  for (int i = 0; i < count; ++i) {
    // A new object and a CloseKey for every value, so each value is its own merged save.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Shared", true));
    reg.WriteInteger("p" + process + "v" + std::to_string(i), i);
    reg.CloseKey();
  }
}

TEST_F(RegistryTest, ConcurrentProcessesLoseNoValues) {
  constexpr int kProcesses = 4, kValuesEach = 20;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p)
    children.push_back(test::StartHelper("RegistryHelper.WriteValues",
                                         {{"Process", std::to_string(p)}, {"Count", std::to_string(kValuesEach)}}));
  // Threads of this process write at the same time.
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kValuesEach; ++i) {
        TRegistry reg;
        if (reg.OpenKey("\\Shared", true)) reg.WriteInteger("t" + std::to_string(t) + "v" + std::to_string(i), i);
      }
    });
  for (std::thread& t : threads) t.join();
  for (pid_t pid : children) {
    const int status = test::WaitForHelper(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  TRegistry reg(KEY_READ);
  ASSERT_TRUE(reg.OpenKey("\\Shared", false));
  // Four processes and two threads writing 20 distinct names each give 120 names; any lost merge
  // lowers the count.
  EXPECT_EQ(reg.GetValueNames().size(), static_cast<std::size_t>((kProcesses + 2) * kValuesEach));
}

// The child of the killing test: says it has started, then saves a large value over and over,
// alternately filled with 'A' and 'B' bytes, together with a counter.
TEST(RegistryHelper, SaveForever) {
  if (!test::IsHelper("RegistryHelper.SaveForever")) GTEST_SKIP() << test::kOnlyAsHelper;
  constexpr int kSize = 64 * 1024;
  // Reports readiness before the first save, so the parent's kill delay starts after startup.
  test::SayHelperReady();
  std::vector<std::uint8_t> data(kSize);
  for (std::uint32_t n = 0;; ++n) {
    std::fill(data.begin(), data.end(), n % 2 ? 'B' : 'A');
    TRegistry reg;
    if (!reg.OpenKey("\\Big", true)) _exit(1);
    reg.WriteBinaryData("Data", data.data(), kSize);
    // Data and generation go into the same save, so the parity of Generation tells which fill byte
    // the data must have.
    reg.WriteInteger("Generation", static_cast<std::int32_t>(n));
    reg.CloseKey();
  }
}

TEST_F(RegistryTest, KillingASaveLeavesTheOldOrTheNewSettings) {
  // The saving child is killed at random moments. Each time the hive must parse and hold one whole
  // generation.
  constexpr int kSize = 64 * 1024;
  // A fixed seed makes the sequence of kill delays repeatable.
  std::mt19937 random(12345);
  int kills = 0;
  for (int round = 0; round < 20; ++round) {
    int status = 0;
    const pid_t pid = test::StartHelperWhenReady("RegistryHelper.SaveForever", {}, status);
    ASSERT_GT(pid, 0) << "round " << round << ": the child ended at its start, wait status " << status;
    // Waits between 5 and about 105 milliseconds before killing the child.
    std::this_thread::sleep_for(std::chrono::microseconds(5000 + random() % 100000));
    kill(pid, SIGKILL);
    status = test::WaitForHelper(pid);
    // The child never ends on its own, so every round is expected to end by the signal.
    if (WIFSIGNALED(status)) ++kills;
    if (!fs::exists(userHive_)) continue;  // killed before the first save
    TRegistry reg(KEY_READ);
    // The hive must load without an error after any kill.
    ASSERT_NO_THROW(ASSERT_TRUE(reg.OpenKey("\\Big", false))) << "round " << round;
    const std::vector<std::uint8_t> data = reg.ReadBinaryData("Data");
    ASSERT_EQ(data.size(), static_cast<std::size_t>(kSize));
    const std::uint8_t expected = reg.ReadInteger("Generation") % 2 ? 'B' : 'A';
    // All bytes must equal the fill of the stored generation; a mix of 'A' and 'B' would lower the
    // count.
    EXPECT_EQ(std::count(data.begin(), data.end(), expected), kSize) << "round " << round;
  }
  EXPECT_EQ(kills, 20);
  // Kills must never leave a damaged file that the loader would set aside.
  EXPECT_TRUE(FilesStartingWith(home_.ConfigHome() + "/ostrevan", "registry-user.txt.damaged-").empty());
}

}  // namespace
}  // namespace ost
