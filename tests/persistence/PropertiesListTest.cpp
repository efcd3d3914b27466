#include "persistence/PropertiesList.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "persistence/PersistenceModule.h"
#include "persistence/SkippedParts.h"
#include "support/LayerSet.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/Plugins.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamImp.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "persistence/ZirpTestTools.h"
#include "support/HelperProcess.h"
#include "support/TempHome.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::H;
using test::Hex;

const std::string kProgPropertiesKey = "\\Software\\Norvik\\Ostrevan\\3.x\\ProgProperties";

// The format types and versions the TIntervalSettings readers saw.
std::vector<std::pair<std::int32_t, std::int32_t>> g_seen;
int g_freed = 0;

class TIntervalSettings : public TProperties {
  OST_CLASS(TIntervalSettings, TProperties)

 public:
  ~TIntervalSettings() override { ++g_freed; }
  bool SaveToZirpStream(TZirpStream& stream) override {
    if (!TProperties::SaveToZirpStream(stream)) return false;
    stream.WriteInteger(Minutes);
    return true;
  }
  bool LoadFromZirpStream(TZirpStream& stream) override {
    TProperties::LoadFromZirpStream(stream);
    g_seen.emplace_back(stream.GetFormatType(), stream.GetFormatVersion());
    Minutes = stream.ReadInteger();
    return true;
  }
  std::int32_t Minutes = 30;
};

// A later layout of the interval settings with one more field.
class TIntervalSettings2 : public TIntervalSettings {
  OST_CLASS(TIntervalSettings2, TIntervalSettings)

 public:
  bool SaveToZirpStream(TZirpStream& stream) override {
    TIntervalSettings::SaveToZirpStream(stream);
    stream.WriteInteger(Seconds);
    return true;
  }
  bool LoadFromZirpStream(TZirpStream& stream) override {
    TIntervalSettings::LoadFromZirpStream(stream);
    Seconds = stream.ReadInteger();
    return true;
  }
  std::int32_t Seconds = 0;
};

class ISpokenLanguage : public IInterface {
  OST_INTERFACE(IInterface, "{2B3C4D5E-6F70-4182-93A4-B5C6D7E8F901}")
};

class TLanguageSettings : public Implements<TProperties, ISpokenLanguage> {
  OST_CLASS(TLanguageSettings, TProperties)

 public:
  bool SaveToZirpStream(TZirpStream& stream) override {
    TProperties::SaveToZirpStream(stream);
    stream.WriteString(Language);
    return true;
  }
  bool LoadFromZirpStream(TZirpStream& stream) override {
    TProperties::LoadFromZirpStream(stream);
    Language = stream.ReadString();
    return true;
  }
  std::string Language = "Deutsch";
};

// Two fields, the second inside a sub-chunk; a negative First is refused while that sub-chunk is open.
class TPairSettings : public TProperties {
  OST_CLASS(TPairSettings, TProperties)

 public:
  bool SaveToZirpStream(TZirpStream& stream) override {
    stream.WriteInteger(First);
    stream.BeginWriteSubChunk(0);
    stream.WriteInteger(Second);
    stream.EndWriteSubChunk();
    return SaveResult;
  }
  bool LoadFromZirpStream(TZirpStream& stream) override {
    First = stream.ReadInteger();
    stream.BeginReadSubChunk();
    Second = stream.ReadInteger();
    if (Second < 0) throw Exception("kaputt");
    stream.EndReadSubChunk();
    return true;
  }
  std::int32_t First = 1;
  std::int32_t Second = 2;
  bool SaveResult = true;
};

// A large value, for saves that take long enough to be interrupted.
class TBlobSettings : public TProperties {
  OST_CLASS(TBlobSettings, TProperties)

 public:
  bool SaveToZirpStream(TZirpStream& stream) override {
    stream.WriteInteger(Generation);
    stream.WriteString(Data);
    return true;
  }
  bool LoadFromZirpStream(TZirpStream& stream) override {
    Generation = stream.ReadInteger();
    Data = stream.ReadString();
    return true;
  }
  std::int32_t Generation = -1;
  std::string Data;
};

// An editor-frame class as the user interface declares one, and settings classes that name it.
template <class T>
class TFrameMeta : public TPropertyEditorFrameClassInfo {
 public:
  using TPropertyEditorFrameClassInfo::TPropertyEditorFrameClassInfo;
  std::string GetEditorCaption() const override { return T::GetEditorCaption(); }
};

class TIntervalFrame : public TObject {
  OST_CLASS(TIntervalFrame, TObject)

 public:
  template <class T>
  using ClassFunctions = TFrameMeta<T>;
  static std::string GetEditorCaption() { return "Intervall"; }
};

class TNamedFrames : public TProperties {
  OST_CLASS(TNamedFrames, TProperties)

 public:
  std::string GetEditorFrameClassNames() const override { return "TUnbekannterRahmen\r\nTIntervalFrame\r\n"; }
};

class TListedFrames : public TProperties {
  OST_CLASS(TListedFrames, TProperties)

 public:
  TPropertyEditorFrameClassList GetEditorFrameClasses() const override { return {TIntervalFrame::StaticClass()}; }
};

template <class T>
T* AddSettings(TPropertiesList& list, const std::string& category = SBasicSettingsCategory) {
  return static_cast<T*>(list.AddClass(T::StaticClass(), T::StaticClass(), true, category));
}

std::vector<std::uint8_t> ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
std::string HexOfFile(const std::string& name) {
  const std::vector<std::uint8_t> bytes = ReadFile(name);
  return Hex(bytes.data(), bytes.size());
}

class PropertiesListTest : public test::TLayerSetTest<kPersistenceModule> {
 protected:
  void SetUp() override {
    TLayerSetTest<kPersistenceModule>::SetUp();
    fs::create_directories(home.Root() + "/daten");
    g_freed = 0;
    g_seen.clear();
    interval = AddSettings<TIntervalSettings>(list);
    language = AddSettings<TLanguageSettings>(list);
  }
  std::string File(const std::string& name) const { return home.Root() + "/daten/" + name; }

  test::TTempHome home;
  TPropertiesList list;
  TIntervalSettings* interval = nullptr;
  TLanguageSettings* language = nullptr;
};

TEST_F(PropertiesListTest, SettingsFileMatchesItsLayoutAndReadsBack) {
  const std::string file = File("Einstellungen.dat");
  ASSERT_TRUE(list.SaveToFile(file));
  EXPECT_EQ(HexOfFile(file),
            H("4B 57 54 5A 82 00 00 00 02 00 01 00"  // magic "KWTZ", size 130, header version
              "07 05 00 00 02 00 00 00 00 01 00 00"  // format type 1287, 2 chunks, format version 256
              "82 00 00 00 00 00 00 00"              // 64-bit size
              // chunk "CHNK", identifier 257, 44 bytes
              "43 48 4E 4B 01 01 00 00 2C 00 00 00"
              "14 00 00 00 EF BB BF 54 49 6E 74 65 72 76 61 6C 53 65 74 74 69 6E 67 73"  // "TIntervalSettings"
              "08 00 00 00 1E 00 00 00"  // data sub-chunk: Minutes 30
              // chunk "CHNK", identifier 257, 54 bytes
              "43 48 4E 4B 01 01 00 00 36 00 00 00"
              "14 00 00 00 EF BB BF 54 4C 61 6E 67 75 61 67 65 53 65 74 74 69 6E 67 73"  // "TLanguageSettings"
              "12 00 00 00 0A 00 00 00 EF BB BF 44 65 75 74 73 63 68"));                // "Deutsch"

  interval->Minutes = 5;
  language->Language = "Dansk";
  ASSERT_TRUE(list.LoadFromFile(file, 0, 0));
  EXPECT_EQ(interval->Minutes, 30);
  EXPECT_EQ(language->Language, "Deutsch");
  const auto saw = [](std::int32_t type, std::int32_t version) {
    return std::find(g_seen.begin(), g_seen.end(), std::make_pair(type, version)) != g_seen.end();
  };
  EXPECT_TRUE(saw(kPropertiesFileFormatType, kPropertiesFileFormatVersion));

  ASSERT_TRUE(list.LoadFromFile(file, 5, 7));
  EXPECT_TRUE(saw(5, 7)) << "the caller's format type and version replace the file's";
}

TEST_F(PropertiesListTest, ChunksOfOtherIdentifiersAndUnknownClassesAreSkipped) {
  TMemoryStream memory;
  {
    TZirpStreamWinTypes writer(&memory, zmCreate);
    writer.SetFormatType(kPropertiesFileFormatType);
    writer.BeginWriteChunk(300);  // another identifier, holding what looks like a settings chunk
    writer.WriteString("TLanguageSettings");
    writer.WriteInteger(-1);
    writer.EndWriteChunk();
    language->Language = "Français";
    interval->Minutes = 99;
    ASSERT_TRUE(list.SaveToZirpStream(writer));
  }
  TPropertiesList reader;
  auto* readLanguage = AddSettings<TLanguageSettings>(reader);  // no interval settings listed here
  // Read twice: as the settings file is read, and by a document's loader that collects what its
  // readers skip, which hears of the unlisted class (not of the chunk of another identifier).
  for (const bool collecting : {false, true}) {
    SCOPED_TRACE(collecting ? "collecting" : "plain");
    std::optional<TSkippedPartsScope> skipped;
    if (collecting) skipped.emplace();
    memory.SetPosition(0);
    TZirpStreamWinTypes stream(&memory, zmRead);
    ASSERT_EQ(stream.ChunkCount(), 3);
    EXPECT_TRUE(reader.LoadFromZirpStream(stream));
    EXPECT_EQ(readLanguage->Language, "Français");
    EXPECT_EQ(stream.GetPosition(), memory.GetSize());
    if (skipped) {
      EXPECT_EQ(skipped->Parts(),
                std::vector<std::string>{"unbekannte Einstellungsklasse \"TIntervalSettings\" wurde übersprungen"});
    }
  }
  EXPECT_FALSE(ReportSkippedPart("nach dem Lesen")) << "no collection is left behind";
}

TEST_F(PropertiesListTest, AnObjectThatFailsHalfwayKeepsItsValuesAndTheNextOneStillLoads) {
  TPropertiesList writer;
  auto* pair = AddSettings<TPairSettings>(writer);
  pair->First = 10;
  pair->Second = -1;  // refused by the reader with its sub-chunk still open
  AddSettings<TLanguageSettings>(writer)->Language = "Suomi";
  const std::string file = File("halb.dat");
  ASSERT_TRUE(writer.SaveToFile(file));

  TPropertiesList reader;
  auto* readPair = AddSettings<TPairSettings>(reader);
  auto* readLanguage = AddSettings<TLanguageSettings>(reader);
  EXPECT_FALSE(reader.LoadFromFile(file, 0, 0));
  EXPECT_EQ(readPair->First, 1) << "the half-read value never reaches the live object";
  EXPECT_EQ(readPair->Second, 2);
  EXPECT_EQ(readLanguage->Language, "Suomi");
}

TEST_F(PropertiesListTest, FilesThatCannotBeReadOrWrittenAnswerFalse) {
  const std::string file = File("alt.dat");
  ASSERT_TRUE(list.SaveToFile(file));
  const std::string before = HexOfFile(file);

  // One object that fails to save: the old file stays as it was.
  auto* pair = AddSettings<TPairSettings>(list);
  pair->SaveResult = false;
  interval->Minutes = 1;
  EXPECT_FALSE(list.SaveToFile(file));
  EXPECT_EQ(HexOfFile(file), before);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(home.Root() + "/daten")) ++entries;

  EXPECT_FALSE(list.SaveToFile(File("fehlt/neu.dat")));
  EXPECT_FALSE(list.LoadFromFile(File("fehlt.dat"), 0, 0));
  std::ofstream(File("kein.dat"), std::ios::binary) << "kein Zirp";
  EXPECT_FALSE(list.LoadFromFile(File("kein.dat"), 0, 0));
  EXPECT_EQ(interval->Minutes, 1);
  // A damaged chunk header (the size reaches past the end) is an error of the whole file.
  std::vector<std::uint8_t> bytes = ReadFile(file);
  bytes[32 + 8] = 0xFF;
  std::ofstream(File("kaputt.dat"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_FALSE(list.LoadFromFile(File("kaputt.dat"), 0, 0));
  EXPECT_EQ(entries, 1u) << "no temporary file is left beside the target";
}

TEST_F(PropertiesListTest, DamagedFilesGiveErrorsNotCrashes) {
  AddSettings<TPairSettings>(list);
  const std::string file = File("gut.dat");
  ASSERT_TRUE(list.SaveToFile(file));
  const std::vector<std::uint8_t> good = ReadFile(file);
  for (std::size_t pos = 0; pos < good.size(); ++pos) {
    for (std::uint8_t value : {0x00, 0x80, 0xFF}) {
      std::vector<std::uint8_t> bad = good;
      bad[pos] = value;
      TMemoryStream memory;
      memory.WriteBuffer(bad.data(), static_cast<std::int32_t>(bad.size()));
      TPropertiesList reader;
      AddSettings<TIntervalSettings>(reader);
      AddSettings<TLanguageSettings>(reader);
      AddSettings<TPairSettings>(reader);
      try {
        TZirpStreamWinTypes stream(&memory, zmRead);
        reader.LoadFromZirpStream(stream);
      } catch (const Exception&) {
      }
    }
  }
}

// The child of the killing test: says it has started, then saves a large value to File over and
// over, alternately filled with 'A' and 'B' bytes, together with its generation.
class PropertiesListHelper : public test::TLayerSetTest<kPersistenceModule> {};

TEST_F(PropertiesListHelper, SaveForever) {
  if (!test::IsHelper("PropertiesListHelper.SaveForever")) GTEST_SKIP() << test::kOnlyAsHelper;
  constexpr std::size_t kSize = 512 * 1024;
  const std::string file = test::HelperArgument("File");
  TPropertiesList writer;
  auto* blob = AddSettings<TBlobSettings>(writer);
  test::SayHelperReady();
  for (std::int32_t n = 0;; ++n) {
    blob->Generation = n;
    blob->Data.assign(kSize, n % 2 ? 'B' : 'A');
    if (!writer.SaveToFile(file)) _exit(1);
  }
}

TEST_F(PropertiesListTest, KillingASaveLeavesTheOldOrTheNewFile) {
  // The saving child is killed at random moments. The file must always load and hold one whole
  // generation.
  constexpr std::size_t kSize = 512 * 1024;
  const std::string file = File("blob.dat");
  std::mt19937 random(4711);
  int kills = 0;
  for (int round = 0; round < 12; ++round) {
    int status = 0;
    const pid_t pid = test::StartHelperWhenReady("PropertiesListHelper.SaveForever", {{"File", file}}, status);
    ASSERT_GT(pid, 0) << "round " << round << ": the child ended at its start, wait status " << status;
    std::this_thread::sleep_for(std::chrono::microseconds(5000 + random() % 60000));
    kill(pid, SIGKILL);
    status = test::WaitForHelper(pid);
    if (WIFSIGNALED(status)) ++kills;
    if (!fs::exists(file)) continue;  // killed before the first save was complete
    TPropertiesList reader;
    auto* blob = AddSettings<TBlobSettings>(reader);
    ASSERT_TRUE(reader.LoadFromFile(file, 0, 0)) << "round " << round;
    ASSERT_GE(blob->Generation, 0) << "round " << round;
    ASSERT_EQ(blob->Data.size(), kSize) << "round " << round;
    const char expected = blob->Generation % 2 ? 'B' : 'A';
    EXPECT_EQ(std::count(blob->Data.begin(), blob->Data.end(), expected), static_cast<std::ptrdiff_t>(kSize));
  }
  EXPECT_EQ(kills, 12);
}

// ---- the settings store

class PropertiesRegistryTest : public PropertiesListTest {
 protected:
  static std::vector<std::uint8_t> StoredValue(HKEY root, const std::string& name) {
    TRegistry registry(KEY_READ);
    registry.SetRootKey(root);
    if (!registry.OpenKeyReadOnly(kProgPropertiesKey)) return {};
    return registry.ReadBinaryData(name);
  }
};

TEST_F(PropertiesRegistryTest, OneBinaryValuePerClassHoldingTheHeaderlessStreamForm) {
  interval->Minutes = 45;
  language->Language = "English";
  ASSERT_TRUE(list.SaveToRegistry(kProgPropertiesKey, 0, 0, HKEY_CURRENT_USER));
  const std::vector<std::uint8_t> value = StoredValue(HKEY_CURRENT_USER, "TIntervalSettings");
  EXPECT_EQ(Hex(value.data(), value.size()), H("2D 00 00 00"));

  TPropertiesList other;
  auto* otherLanguage = AddSettings<TLanguageSettings>(other);
  EXPECT_TRUE(other.LoadFromRegistry(kProgPropertiesKey, 0, 0, HKEY_CURRENT_USER));
  EXPECT_EQ(otherLanguage->Language, "English") << "the interval value is ignored";
}

TEST_F(PropertiesRegistryTest, MissingKeyAnswersFalseAndChangesNothing) {
  interval->Minutes = 12;
  EXPECT_FALSE(list.LoadFromRegistry(kProgPropertiesKey, 0, 0, HKEY_CURRENT_USER));
  EXPECT_FALSE(list.LoadFromRegistry(kProgPropertiesKey, 0, 0, HKEY_LOCAL_MACHINE));
  EXPECT_EQ(interval->Minutes, 12);
  EXPECT_EQ(language->Language, "Deutsch");
  EXPECT_FALSE(TRegistry(KEY_READ).KeyExists(kProgPropertiesKey)) << "loading creates nothing";
}

TEST_F(PropertiesRegistryTest, UserValuesOverrideMachineValuesInTheShellsOrder) {
  {
    TPropertiesList machine;
    AddSettings<TIntervalSettings>(machine)->Minutes = 45;
    AddSettings<TLanguageSettings>(machine)->Language = "English";
    ASSERT_TRUE(machine.SaveToRegistry(kProgPropertiesKey, 0, 0, HKEY_LOCAL_MACHINE));
    TPropertiesList user;
    AddSettings<TIntervalSettings>(user)->Minutes = 60;
    ASSERT_TRUE(user.SaveToRegistry(kProgPropertiesKey, 0, 0, HKEY_CURRENT_USER));
  }
  EXPECT_TRUE(list.LoadFromRegistry(kProgPropertiesKey, 0, 0, HKEY_LOCAL_MACHINE));
  EXPECT_TRUE(list.LoadFromRegistry(kProgPropertiesKey, 0, 0, HKEY_CURRENT_USER));
  EXPECT_EQ(interval->Minutes, 60);
  EXPECT_EQ(language->Language, "English");
}

TEST_F(PropertiesRegistryTest, ValuesThatFailToLoadLeaveTheirObjectsAsTheyWere) {
  auto* pair = AddSettings<TPairSettings>(list);
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kProgPropertiesKey, true));
    const auto half = test::Bytes("05 00 00 00 08 00 00 00");  // First, then a sub-chunk without Second
    registry.WriteBinaryData("TPairSettings", half.data(), static_cast<int>(half.size()));
    registry.WriteString("TLanguageSettings", "kein Binärwert");
    const auto minutes = test::Bytes("07 00 00 00");
    registry.WriteBinaryData("tintervalsettings", minutes.data(), 4);  // value names ignore case
    registry.CloseKey();
  }
  EXPECT_TRUE(list.LoadFromRegistry(kProgPropertiesKey, 0, 0, HKEY_CURRENT_USER));
  EXPECT_EQ(pair->First, 1);
  EXPECT_EQ(pair->Second, 2);
  EXPECT_EQ(language->Language, "Deutsch");
  EXPECT_EQ(interval->Minutes, 7);

  TRegistry registry(KEY_READ);
  ASSERT_TRUE(registry.OpenKeyReadOnly(kProgPropertiesKey));
  EXPECT_FALSE(interval->LoadFromRegistry(registry, "Fehlt", 0, 0));
  EXPECT_FALSE(pair->LoadFromRegistry(registry, "TPairSettings", 0, 0));
  EXPECT_EQ(pair->First, 1);
}

TEST_F(PropertiesRegistryTest, AnObjectThatCannotBeSavedFailsTheSaveAndKeepsItsOldValue) {
  auto* pair = AddSettings<TPairSettings>(list);
  ASSERT_TRUE(list.SaveToRegistry(kProgPropertiesKey, 0, 0, HKEY_CURRENT_USER));
  const std::vector<std::uint8_t> oldPair = StoredValue(HKEY_CURRENT_USER, "TPairSettings");
  ASSERT_FALSE(oldPair.empty());

  pair->SaveResult = false;
  pair->First = 77;
  interval->Minutes = 45;
  EXPECT_FALSE(list.SaveToRegistry(kProgPropertiesKey, 0, 0, HKEY_CURRENT_USER));
  EXPECT_EQ(StoredValue(HKEY_CURRENT_USER, "TPairSettings"), oldPair);
  const std::vector<std::uint8_t> minutes = StoredValue(HKEY_CURRENT_USER, "TIntervalSettings");
  EXPECT_EQ(Hex(minutes.data(), minutes.size()), H("2D 00 00 00")) << "the others are saved";
}

TEST_F(PropertiesRegistryTest, SaveToRegistryKeyStoresTheValueNamedAfterTheClass) {
  interval->Minutes = 90;
  ASSERT_TRUE(interval->SaveToRegistryKey(HKEY_CURRENT_USER, kProgPropertiesKey, 0, 0));
  const std::vector<std::uint8_t> value = StoredValue(HKEY_CURRENT_USER, "TIntervalSettings");
  EXPECT_EQ(Hex(value.data(), value.size()), H("5A 00 00 00"));
}

// ---- settings objects and the list

TEST_F(PropertiesListTest, AssignCopiesWhatTheReaderUnderstands) {
  TOwnedProperties later(New<TIntervalSettings2>());
  static_cast<TIntervalSettings2*>(later.get())->Minutes = 15;
  static_cast<TIntervalSettings2*>(later.get())->Seconds = 30;
  interval->Assign(later.get());
  EXPECT_EQ(interval->Minutes, 15);

  TPlugin* plugin = New<TPlugin>();
  interval->Assign(plugin);
  interval->Assign(nullptr);
  plugin->Free();
  EXPECT_EQ(interval->Minutes, 15) << "other sources are ignored";

  const TOwnedProperties copy = interval->Clone();
  EXPECT_EQ(copy->ClassType(), TIntervalSettings::StaticClass());
  EXPECT_EQ(static_cast<TIntervalSettings*>(copy.get())->Minutes, 15);
  interval->ResetToDefaults();
  EXPECT_EQ(interval->Minutes, 30);
}

TEST_F(PropertiesListTest, ItemsAreFoundRemovedAndAssigned) {
  EXPECT_EQ(list.FindItemByClassName("tlanguagesettings")->Properties, language);
  EXPECT_EQ(list.FindProperties(TIntervalSettings::StaticClass()), interval);
  EXPECT_EQ(list.FindPropertiesByClassName("TUnbekannt"), nullptr);
  EXPECT_EQ(list.AddClass(TIntervalSettings::StaticClass(), TPlugin::StaticClass(), true, ""), nullptr);
  EXPECT_EQ(list.GetCount(), 2);

  list.SetCategory(TIntervalSettings::StaticClass(), "Zeit");
  list.SetCategoryByClassName("TLANGUAGESETTINGS", "Sprache");
  EXPECT_EQ(list.FindItem(TIntervalSettings::StaticClass())->Category, "Zeit");
  EXPECT_EQ(list.FindItem(TLanguageSettings::StaticClass())->Category, "Sprache");

  {
    const Ref<IInterfaceList> speaking = list.GetSupportingInterfaces(ISpokenLanguage::IID);
    ASSERT_EQ(speaking->GetCount(), 1);
    EXPECT_TRUE(SameObject(speaking->Get(0), Ref<IInterface>(QueryAs<IInterface>(language))));
  }

  // AssignList: matching classes are assigned, missing ones added with the source's key and category.
  TPropertiesList source;
  AddSettings<TIntervalSettings>(source)->Minutes = 5;
  AddSettings<TPairSettings>(source, "Paar")->First = 8;
  list.AssignList(source, false, true);
  EXPECT_EQ(interval->Minutes, 5);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(static_cast<TPairSettings*>(list.GetProperties(2))->First, 8);
  EXPECT_EQ(list.GetItem(2)->Category, "Paar");
  EXPECT_TRUE(list.GetItem(2)->OwnsProperties);

  list.ResetToDefaults();
  EXPECT_EQ(interval->Minutes, 30);
  EXPECT_EQ(static_cast<TPairSettings*>(list.GetProperties(2))->First, 1);

  g_freed = 0;
  list.Remove(interval);
  EXPECT_EQ(g_freed, 1) << "an owned object is freed with its item";
  EXPECT_EQ(list.FindProperties(TIntervalSettings::StaticClass()), nullptr);

  // An object listed without ownership survives its item.
  TOwnedProperties shared(New<TIntervalSettings>());
  list.Add(TIntervalSettings::StaticClass(), shared.get(), false, "");
  list.RemoveKey(TIntervalSettings::StaticClass());
  EXPECT_EQ(g_freed, 1);

  list.AssignList(source, true, true);
  EXPECT_EQ(list.GetCount(), 2) << "both flags clear the list first";
}

TEST_F(PropertiesListTest, ProgramPropertiesLiveAmongTheObjectPlugins) {
  EXPECT_EQ(GetProgramProperties(), nullptr);
  InitProgramPropertiesModule();
  TPropertiesList* program = GetProgramProperties();
  ASSERT_NE(program, nullptr);
  EXPECT_TRUE(program->InheritsFrom(TProgramProperties::StaticClass()));
  AddSettings<TIntervalSettings>(*program);
  FinalizeProgramPropertiesModule();
  EXPECT_EQ(GetProgramProperties(), nullptr);
  EXPECT_EQ(g_freed, 1) << "the list frees its settings";
}

TEST_F(PropertiesListTest, EditorFrameClassesComeFromTheListOrFromTheirNames) {
  RegisterClass(TIntervalFrame::StaticClass());
  TOwnedProperties named(New<TNamedFrames>());
  EXPECT_EQ(named->CreateEditorFrameClassList(), TPropertyEditorFrameClassList{TIntervalFrame::StaticClass()})
      << "lines naming unknown classes are skipped";
  EXPECT_EQ(named->GetEditorCaption(), "Intervall");
  UnRegisterClass(TIntervalFrame::StaticClass());

  TOwnedProperties listed(New<TListedFrames>());
  EXPECT_EQ(listed->GetDefaultEditorFrameClass(), TIntervalFrame::StaticClass());
  EXPECT_EQ(listed->GetEditorFrameCaption(TPlugin::StaticClass()), "") << "no editor frame";
  EXPECT_EQ(interval->GetDefaultEditorFrameClass(), nullptr);
  EXPECT_EQ(interval->GetEditorCaption(), "");
}

}  // namespace
}  // namespace ost
