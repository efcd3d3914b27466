#include "slideshow/SoundSlideShowObject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "DocumentBytes.h"
#include "DocumentSetFixture.h"
#include "platform/Streams.h"
#include "slideshow/FMODEx.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SoundSystem.h"
#include "support/OggPages.h"
#include "support/SoundFixtures.h"
#include "support/TempHome.h"
#include "support/ToolRun.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ChunkOf;
using test::Document;
using test::I32;
using test::ListHead;
using test::Put;
using test::S;
using test::Sub;
using test::TDocBytes;

// A player reduced to what sounds need: a clock the test sets, the sound system, the high-priority
// list, and a record of the list fades asked of it.
class TTestSoundPlayer : public Implements<TInterfacedObject, ISoundPlayer> {
  OST_CLASS(TTestSoundPlayer, TInterfacedObject)

 public:
  std::int32_t GetTime() override { return Time; }
  std::int32_t GetMusicTime() override { return Time; }
  Ref<ISoundSystem> GetSoundSystem() override { return System; }
  void AddHighPriorityEvent(THighPriorityEvent* event) override { Events.Add(event); }
  void RemoveHighPriorityEvent(THighPriorityEvent* event) override { Events.Remove(event); }
  void FadeSounds(std::int32_t volume, std::int32_t duration) override { Record("sounds", volume, duration); }
  void FadeMusic(std::int32_t volume, std::int32_t duration) override { Record("music", volume, duration); }
  void FadeAllSounds(std::int32_t volume, std::int32_t duration) override { Record("all", volume, duration); }

  std::int32_t Time = 0;
  Ref<ISoundSystem> System;
  THighPriorityEventList Events;
  std::vector<std::string> Fades;

 private:
  void Record(const char* what, std::int32_t volume, std::int32_t duration) {
    Fades.push_back(std::string(what) + " " + std::to_string(volume) + " " + std::to_string(duration));
  }
};

// A sound object's record in the current layout: the playable record with the object's sub-chunk.
TDocBytes SoundRecord(std::int32_t ownDuration, const TDocBytes& soundChunk, std::uint8_t guid = 1) {
  TDocBytes b = S("TSoundSlideShowObject");
  Put(b, Sub(I32(0)));
  TDocBytes base = test::NoMetaData();
  base.push_back(1);
  Put(base, I32(0));
  Put(base, test::GuidBytes(guid));
  Put(b, Sub(base));
  TDocBytes data = I32(ownDuration);
  Put(data, I32(-1));
  Put(data, I32(-1));
  Put(data, I32(0));
  Put(data, S(""));
  Put(data, I32(0));
  Put(b, Sub(data));
  Put(b, soundChunk);
  return ChunkOf(1025, b);
}

// The same in the old layout of Version (below 776: no metadata, no GUID), the sound's fields bare.
TDocBytes OldSoundRecord(std::int32_t ownDuration, const TDocBytes& soundFields) {
  TDocBytes b = S("TSoundSlideShowObject");
  b.push_back(1);
  Put(b, I32(ownDuration));
  Put(b, I32(-1));
  Put(b, I32(0));
  Put(b, S(""));
  Put(b, I32(0));
  Put(b, soundFields);
  return ChunkOf(1025, b);
}

// The document set, which makes the sound kinds, their events and the other object kinds known.
class SoundSlideShowObjectTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    dir_ = home_.Temp() + "/sound";
    fs::create_directories(dir_);
  }
  std::string Sine(const std::string& name, double seconds) {
    const std::string path = dir_ + "/" + name;
    test::WriteSineWav(path, 1000, seconds);
    return path;
  }
  static Ref<TSoundSystem> WavWriter(const std::string& out) {
    Ref<TSoundSystem> system = Make<TSoundSystem>(std::string(), false);
    system->SoundProperties()->WaveWriterFile = out;
    system->Initialize(false, 5, 48000, 0, 0, 0, 1, 0, 0);
    EXPECT_TRUE(system->IsInitialized());
    return system;
  }
  static Ref<ISoundSystem> AsSystem(const Ref<TSoundSystem>& system) {
    return Ref<ISoundSystem>(static_cast<ISoundSystem*>(system.get()));
  }
  // Adds an object of the show's root list.
  static TSoundSlideShowObject* AddSound(TSlideShow& show) {
    auto* obj = New<TSoundSlideShowObject>();
    show.Items()->AddObject(obj);
    return obj;
  }
  static TOwned<TSlideShow> Load(const TDocBytes& doc) {
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    TMemoryStream memory;
    memory.WriteBuffer(doc.data(), static_cast<std::int32_t>(doc.size()));
    memory.SetPosition(0);
    EXPECT_TRUE(show->LoadFromStream(memory) & kShowReadDocument);
    return show;
  }

  test::TTempHome home_;
  std::string dir_;
};

TEST_F(SoundSlideShowObjectTest, ANewObjectHasTheDocumentedSettingsAndIdentity) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TSoundSlideShowObject* obj = AddSound(*show);
  EXPECT_EQ(obj->GetEndMode(), kSoundEndStop);
  EXPECT_EQ(obj->GetFadeTime(), 1000);
  EXPECT_EQ(obj->GetVolume(), 255);
  EXPECT_TRUE(obj->GetDurationFromSound());
  EXPECT_TRUE(obj->GetFadeBackgroundMusic());
  EXPECT_EQ(obj->GetSoundLength(), -1);
  EXPECT_EQ(obj->GetStartOffset(), 0);
  EXPECT_EQ(obj->PluginClass()->GetCaption(), "Sound");
  EXPECT_EQ(obj->GetTypeIndex(), 7);
  EXPECT_EQ(obj->GetObjectKind(), 3);
  EXPECT_EQ(obj->GetSupportedSettings(), 31u);
  EXPECT_EQ(obj->GetCapabilities() & 0x70003u, 0x70000u);
  const std::vector<std::string> extensions = obj->GetSupportedExtensions();
  EXPECT_NE(std::find(extensions.begin(), extensions.end(), ".wma"), extensions.end());
  EXPECT_EQ(std::find(extensions.begin(), extensions.end(), ".wmv"), extensions.end());
  EXPECT_EQ(obj->GetFileFilter().rfind("WAV-Dateien (*.wav)|*.wav|", 0), 0u);
  EXPECT_NE(obj->GetFileFilter().find("XM/FastTracker-Musik (*.xm)|*.xm"), std::string::npos);
  // The sound file shows in the Enabled word of attribute kind 2.
  std::uint16_t word = 0;
  std::int32_t type = 0;
  ASSERT_EQ(obj->GetAttribute(2, &word, 2, type), 0);
  EXPECT_EQ(word & 0x20, 0);
  TPropertyInfoRecord info;
  info.Size = 20;
  EXPECT_TRUE(obj->GetPropertyInfo(TGUID{}, 1, info));
  EXPECT_EQ(info.Guid, kSoundPropertyPage);
}

// Durations by the sound's length, the start offset, the own duration and the music's fade around the
// sound (the show's object-sound fade, 300 ms by default).
TEST_F(SoundSlideShowObjectTest, DurationFollowsTheSoundAndTheMusicFade) {
  struct Case {
    const char* what;
    std::int32_t length;
    bool fromSound;
    bool fadeMusic;
    std::int32_t offset;
    std::int32_t own;  // -1: the show's default (5000)
    std::int32_t expected;
  };
  const Case cases[] = {
      {"a 10 s sound with music fade", 10000, true, true, 0, -1, 10600},
      {"the same without music fade", 10000, true, false, 0, -1, 10000},
      {"the start offset shortens the sound's part", 10000, true, false, 4000, -1, 6000},
      {"an offset past the end leaves only the fade", 10000, true, true, 12000, -1, 600},
      {"an own duration shorter than the sound", 10000, false, false, 0, 3000, 3000},
      {"an own duration longer than the sound", 4000, false, true, 0, 8000, 4600},
      {"an unknown length takes the own duration", -1, true, false, 0, 7000, 7000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The length is what a stored object brings along.
    TDocBytes fields = S("lied.wav");
    Put(fields, I32(c.length));
    fields.push_back(c.fromSound ? 1 : 0);
    fields.push_back(c.fadeMusic ? 1 : 0);
    Put(fields, Bytes("FF000000 01 E8030000"));
    Put(fields, I32(c.offset));
    Put(fields, Sub({}));
    TOwned<TSlideShow> show = Load(Document(1281, {ListHead(1), SoundRecord(c.own, Sub(fields))}));
    ASSERT_EQ(show->Items()->GetCount(), 1);
    auto* obj = dynamic_cast<TSoundSlideShowObject*>(show->Items()->Item(0));
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->GetDuration(), c.expected);
  }
  // Setting the duration of a faded object takes the two fades off first.
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TSoundSlideShowObject* obj = AddSound(*show);
  obj->SetDuration(8600);
  EXPECT_EQ(obj->GetStoredDuration(), 8000);
  show->MusicProperties()->ObjectSoundFade = 1000;
  EXPECT_EQ(obj->GetDuration(), 10000);
}

// The old layouts carry the fade time above version 769 and the start offset and curve above 771.
TEST_F(SoundSlideShowObjectTest, OldLayoutsLoadWithTheFieldsOfTheirVersion) {
  struct Case {
    std::int32_t version;
    bool fadeTime;
    bool offsetAndCurve;
  };
  const Case cases[] = {{769, false, false}, {771, true, false}, {772, true, true}, {777, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TDocBytes fields = S("alt.mp3");
    Put(fields, I32(8000));
    Put(fields, Bytes("00 01 80000000 02"));
    if (c.fadeTime) Put(fields, I32(1500));
    if (c.offsetAndCurve) {
      Put(fields, I32(250));
      Put(fields, Sub({}));
    }
    TDocBytes record = OldSoundRecord(6000, fields);
    if (c.version >= 776) {
      // From 776 on the old layout has the metadata block, above it a GUID sub-chunk.
      TDocBytes b = S("TSoundSlideShowObject");
      Put(b, test::NoMetaData());
      if (c.version > 776) Put(b, Sub(test::GuidBytes(1)));
      b.push_back(1);
      Put(b, I32(6000));
      Put(b, I32(-1));
      Put(b, I32(0));
      Put(b, S(""));
      Put(b, I32(0));
      Put(b, fields);
      record = ChunkOf(1025, b);
    }
    TOwned<TSlideShow> show =
        Load(Document(c.version, {ListHead(2), record, test::OldRecord(c.version, "TPlayableSlideShowObject", 2, {1234})}));
    ASSERT_EQ(show->Items()->GetCount(), 2);
    auto* obj = dynamic_cast<TSoundSlideShowObject*>(show->Items()->Item(0));
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->GetStoredFileName(), "alt.mp3");
    EXPECT_EQ(obj->GetSoundLength(), 8000);
    EXPECT_FALSE(obj->GetDurationFromSound());
    EXPECT_TRUE(obj->GetFadeBackgroundMusic());
    EXPECT_EQ(obj->GetVolume(), 128);
    EXPECT_EQ(obj->GetEndMode(), kSoundEndPlayOn);
    EXPECT_EQ(obj->GetFadeTime(), c.fadeTime ? 1500 : 1000);
    EXPECT_EQ(obj->GetStartOffset(), c.offsetAndCurve ? 250 : 0);
    EXPECT_EQ(obj->GetStoredDuration(), 6000);
    // The record after it is read from where the sound's fields end.
    EXPECT_EQ(show->Items()->Item(1)->GetDuration(), 1234);
  }
}

TEST_F(SoundSlideShowObjectTest, TheCurrentLayoutIsWrittenAsDocumentedAndReadBack) {
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  TSoundSlideShowObject* obj = AddSound(*show);
  TGUID guid;
  guid.D4[7] = 1;
  obj->SetItemGUID(guid);
  obj->SetSoundFileForced("musik/lied.ogg", false);  // no sound system: the length stays unknown
  obj->SetDurationFromSound(false);
  obj->SetFadeBackgroundMusic(false);
  obj->SetVolume(200);
  obj->SetEndMode(kSoundEndFadeOut);
  obj->SetFadeTime(700);
  obj->SetStartOffset(1500);
  obj->SetDuration(4000);
  obj->CreateVolumeCurve();
  TTimeInteger* key = obj->VolumeCurve()->AddKey();
  key->SetTime(1000);
  key->SetValue(0, 99);

  TMemoryStream memory;
  ASSERT_TRUE(show->SaveToStream(memory));
  TDocBytes doc(static_cast<std::size_t>(memory.GetSize()));
  std::memcpy(doc.data(), memory.GetMemory(), doc.size());
  const std::vector<test::TTopChunk> chunks = test::TopChunks(doc);
  // The record ends in the sound's sub-chunk; its fields before the curve are as documented.
  TDocBytes fields = S("musik/lied.ogg");
  Put(fields, I32(-1));
  Put(fields, Bytes("00 00 C8000000 00 BC020000 DC050000"));
  const TDocBytes& record = chunks[5].Content;
  ASSERT_EQ(chunks[5].ID, 1025);
  const auto at = std::search(record.begin(), record.end(), fields.begin(), fields.end());
  ASSERT_NE(at, record.end());

  TOwned<TSlideShow> back = Load(doc);
  auto* read = dynamic_cast<TSoundSlideShowObject*>(back->Items()->Item(0));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetStoredFileName(), "musik/lied.ogg");
  EXPECT_EQ(read->GetVolume(), 200);
  EXPECT_EQ(read->GetEndMode(), kSoundEndFadeOut);
  EXPECT_EQ(read->GetFadeTime(), 700);
  EXPECT_EQ(read->GetStartOffset(), 1500);
  EXPECT_EQ(read->GetStoredDuration(), 4000);
  ASSERT_NE(read->VolumeCurve(), nullptr);
  EXPECT_EQ(read->VolumeCurve()->GetIntegerAt(1000), 99);
  TMemoryStream again;
  ASSERT_TRUE(back->SaveToStream(again));
  ASSERT_EQ(again.GetSize(), memory.GetSize());
  EXPECT_EQ(std::memcmp(again.GetMemory(), memory.GetMemory(), doc.size()), 0);

  // A copy takes the settings and a curve of its own.
  TOwned<TSoundSlideShowObject> copy = MakeOwned<TSoundSlideShowObject>();
  copy->AssignSettings(read);
  EXPECT_EQ(copy->GetStartOffset(), 1500);
  ASSERT_NE(copy->VolumeCurve(), nullptr);
  EXPECT_NE(copy->VolumeCurve(), read->VolumeCurve());
}

TEST_F(SoundSlideShowObjectTest, TheSettingsPropertyCarriesAllSixValues) {
  TOwned<TSoundSlideShowObject> a = MakeOwned<TSoundSlideShowObject>();
  TOwned<TSoundSlideShowObject> b = MakeOwned<TSoundSlideShowObject>();
  a->SetVolume(100);
  a->SetEndMode(kSoundEndPlayOn);
  a->SetFadeTime(123);
  a->SetStartOffset(456);
  a->SetDurationFromSound(false);
  a->SetFadeBackgroundMusic(false);
  Ref<IComparableProperty> compare = a->SoundSettingsProperty().As<IComparableProperty>();
  ASSERT_TRUE(compare);
  EXPECT_FALSE(compare->Compare(Ref<IInterface>(static_cast<ISlideShowSoundSettings*>(b.get()))));
  b->SoundSettingsProperty()->Assign(a->SoundSettingsProperty());
  // The sound part of a composite object copies its composite with the settings.
  TOwned<TSlideShowObject> composite = MakeOwned<TPlayableSlideShowObject>();
  TOwned<TSoundSlideShowObjectComponent> part = MakeOwned<TSoundSlideShowObjectComponent>(composite.get());
  TOwned<TSoundSlideShowObjectComponent> copy = MakeOwned<TSoundSlideShowObjectComponent>();
  part->SetFadeTime(321);
  copy->AssignSettings(part.get());
  EXPECT_EQ(copy->GetComposite(), composite.get());
  EXPECT_EQ(copy->GetFadeTime(), 321);
  EXPECT_EQ(TSoundSlideShowObjectComponent::GetCaptionPlayAfterEnd(), "Sound nach Bildende weiterspielen");
  EXPECT_EQ(b->GetVolume(), 100);
  EXPECT_EQ(b->GetEndMode(), kSoundEndPlayOn);
  EXPECT_EQ(b->GetFadeTime(), 123);
  EXPECT_EQ(b->GetStartOffset(), 456);
  EXPECT_FALSE(b->GetDurationFromSound());
  EXPECT_FALSE(b->GetFadeBackgroundMusic());
  EXPECT_TRUE(compare->Compare(Ref<IInterface>(static_cast<ISlideShowSoundSettings*>(b.get()))));
}

TEST_F(SoundSlideShowObjectTest, FileNamesAreReplacedByStoredOrLocatedName) {
  const std::string file = Sine("da.wav", 0.1);
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  show->SetFileName(dir_ + "/show.qvs");
  TSoundSlideShowObject* obj = AddSound(*show);
  obj->SetSoundFileForced("da.wav", false);
  EXPECT_EQ(obj->GetFileName(), file);
  EXPECT_EQ(obj->GetName(), "da.wav");
  EXPECT_EQ(obj->GetHint(), "Sound: " + file);
  show->ReplaceFileName(file, "/anders/dort.wav");  // only the located path equals Old
  EXPECT_EQ(obj->GetStoredFileName(), "da.wav");      // the document replaces stored names only
  obj->ReplaceFileName(file, "/anders/dort.wav");
  EXPECT_EQ(obj->GetStoredFileName(), "/anders/dort.wav");
  show->MusicProperties()->PlayList()->Add("musik.mp3");
  const Ref<IStringList> used = show->GetUsedFiles();
  EXPECT_GE(used->IndexOf("musik.mp3"), 0);
  EXPECT_GE(used->IndexOf("/anders/dort.wav"), 0);
}

// Steps a show of sound objects through time one mix buffer at a time, as the player's frame loop
// does: the high-priority events run, the objects play, the mixer writes one buffer.
class TPlayRun {
 public:
  TPlayRun(TTestSoundPlayer& player, TSoundSystem& system) : player_(player), system_(system) {}
  // Runs until Until (ms of show time); At runs before each frame with the frame's time.
  void RunTo(double until, const std::function<void(std::int32_t)>& at) {
    while (clock_ < until) {
      player_.Time = static_cast<std::int32_t>(clock_);
      player_.Events.Process();
      at(player_.Time);
      system_.Update();
      clock_ += system_.GetMixBufferTime();
    }
  }

 private:
  TTestSoundPlayer& player_;
  TSoundSystem& system_;
  double clock_ = 0;
};

TEST_F(SoundSlideShowObjectTest, ASoundPlaysFromItsStartForItsDuration) {
  const std::string sine = Sine("sine.wav", 3.0);
  const std::string out = dir_ + "/mix.wav";
  {
    Ref<TSoundSystem> system = WavWriter(out);
    Ref<TTestSoundPlayer> player = Make<TTestSoundPlayer>();
    player->System = AsSystem(system);
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    show->SetFileName(dir_ + "/show.qvs");
    TSoundSlideShowObject* obj = AddSound(*show);
    obj->SetSoundFileForced("sine.wav", false);
    obj->SetFadeBackgroundMusic(false);
    obj->SetShowStartTime(500);
    obj->PrepareInitList(player.get(), 0);
    ASSERT_TRUE(obj->InitializeStep(nullptr, player.get(), 0));
    ASSERT_NE(obj->GetSound(), nullptr);
    EXPECT_EQ(obj->GetSoundLength(), 3000);
    EXPECT_EQ(obj->GetDuration(), 3000);
    TPlayRun run(*player, *system);
    run.RunTo(4000, [&](std::int32_t t) {
      if (t >= 500 && !obj->IsFinished()) obj->Play(nullptr, false);
    });
    EXPECT_EQ(obj->GetState(), kPlayEnded);
    obj->Reset();
    EXPECT_EQ(obj->GetSound(), nullptr);
  }
  const test::TWavData wav = test::ReadWav(out);
  const double sineRms = 0.5 / std::sqrt(2.0);
  const auto level = [&](int fromMs, int toMs) { return test::Rms(wav, 0, fromMs * 48, toMs * 48) / sineRms; };
  EXPECT_LT(level(0, 480), 0.01);
  EXPECT_NEAR(level(600, 3400), 1.0, 0.02);
  EXPECT_LT(level(3560, 3950), 0.01);
}

// With the music faded, the music's tree item goes down to the object-sound music volume over the
// first F ms, the sound plays between them, and the music comes up again over the last F ms.
TEST_F(SoundSlideShowObjectTest, TheMusicIsTurnedDownAroundTheSound) {
  const std::string sine = Sine("sine.wav", 2.0);
  const std::string out = dir_ + "/mix.wav";
  std::vector<std::pair<std::int32_t, std::int32_t>> musicVolumes;
  {
    Ref<TSoundSystem> system = WavWriter(out);
    Ref<TTestSoundPlayer> player = Make<TTestSoundPlayer>();
    player->System = AsSystem(system);
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    show->SetFileName(dir_ + "/show.qvs");
    show->MusicProperties()->ObjectSoundFade = 300;
    show->MusicProperties()->ObjectSoundMusicVolume = 40;
    TSoundSlideShowObject* obj = AddSound(*show);
    obj->SetSoundFileForced("sine.wav", false);
    obj->SetShowStartTime(1000);
    obj->PrepareInitList(player.get(), 0);
    ASSERT_TRUE(obj->InitializeStep(nullptr, player.get(), 0));
    EXPECT_EQ(obj->GetDuration(), 2600);
    TPlayRun run(*player, *system);
    run.RunTo(4200, [&](std::int32_t t) {
      if (t >= 1000 && !obj->IsFinished()) obj->Play(nullptr, false);
      musicVolumes.emplace_back(t, GetSoundListVolume(system->MusicList()));
    });
    EXPECT_EQ(obj->GetState(), kPlayEnded);
    EXPECT_EQ(GetSoundListVolume(system->MusicList()), 255);
    obj->Reset();
  }
  const auto volumeAt = [&](std::int32_t ms) {
    for (const auto& [t, v] : musicVolumes)
      if (t >= ms) return v;
    return -1;
  };
  EXPECT_EQ(volumeAt(900), 255);
  EXPECT_NEAR(volumeAt(1150), (255 + 40) / 2, 20);
  EXPECT_EQ(volumeAt(1400), 40);
  EXPECT_EQ(volumeAt(3200), 40);
  EXPECT_NEAR(volumeAt(3450), (255 + 40) / 2, 20);
  EXPECT_EQ(volumeAt(3700), 255);
  const test::TWavData wav = test::ReadWav(out);
  const double sineRms = 0.5 / std::sqrt(2.0);
  const auto level = [&](int fromMs, int toMs) { return test::Rms(wav, 0, fromMs * 48, toMs * 48) / sineRms; };
  EXPECT_LT(level(0, 1280), 0.01);
  EXPECT_NEAR(level(1400, 3200), 1.0, 0.02);
  EXPECT_LT(level(3360, 4100), 0.01);
}

// Without a fade time around the sound the music is never turned down, and the object still ends.
TEST_F(SoundSlideShowObjectTest, AMusicFadeOfNoTimeStillEndsTheObject) {
  Sine("kurz.wav", 0.5);
  Ref<TSoundSystem> system = WavWriter("");
  Ref<TTestSoundPlayer> player = Make<TTestSoundPlayer>();
  player->System = AsSystem(system);
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  show->SetFileName(dir_ + "/show.qvs");
  show->MusicProperties()->ObjectSoundFade = 0;
  TSoundSlideShowObject* obj = AddSound(*show);
  obj->SetSoundFileForced("kurz.wav", false);
  obj->SetShowStartTime(0);
  obj->PrepareInitList(player.get(), 0);
  ASSERT_TRUE(obj->InitializeStep(nullptr, player.get(), 0));
  EXPECT_EQ(obj->GetDuration(), 500);
  bool played = false;
  TPlayRun run(*player, *system);
  run.RunTo(1000, [&](std::int32_t) {
    if (obj->IsFinished()) return;
    const std::int32_t answer = obj->Play(nullptr, false);
    EXPECT_TRUE(answer >= 1 || (answer == -1 && obj->GetState() == kPlayEnded)) << answer;
    played = played || obj->GetSound()->IsPlaying();
  });
  EXPECT_TRUE(played);
  EXPECT_EQ(obj->GetState(), kPlayEnded);
  EXPECT_EQ(GetSoundListVolume(system->MusicList()), 255);
  obj->Reset();
}

// End mode 0 with an own duration: the sound plays the object's time and then fades out over the
// fade time, by which the object grew when it opened the sound.
TEST_F(SoundSlideShowObjectTest, EndModeZeroFadesTheSoundOutAfterTheEnd) {
  const std::string sine = Sine("sine.wav", 5.0);
  const std::string out = dir_ + "/mix.wav";
  {
    Ref<TSoundSystem> system = WavWriter(out);
    Ref<TTestSoundPlayer> player = Make<TTestSoundPlayer>();
    player->System = AsSystem(system);
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    show->SetFileName(dir_ + "/show.qvs");
    TSoundSlideShowObject* obj = AddSound(*show);
    obj->SetSoundFileForced("sine.wav", false);
    obj->SetFadeBackgroundMusic(false);
    obj->SetDurationFromSound(false);
    obj->SetEndMode(kSoundEndFadeOut);
    obj->SetFadeTime(1000);
    obj->SetDuration(1000);
    obj->SetShowStartTime(0);
    obj->PrepareInitList(player.get(), 0);
    ASSERT_TRUE(obj->InitializeStep(nullptr, player.get(), 0));
    EXPECT_EQ(obj->GetDuration(), 2000);
    TPlayRun run(*player, *system);
    run.RunTo(3000, [&](std::int32_t) {
      if (!obj->IsFinished()) obj->Play(nullptr, false);
    });
    EXPECT_EQ(obj->GetState(), kPlayEnded);
    obj->Reset();
  }
  const test::TWavData wav = test::ReadWav(out);
  const double sineRms = 0.5 / std::sqrt(2.0);
  const auto level = [&](int fromMs, int toMs) { return test::Rms(wav, 0, fromMs * 48, toMs * 48) / sineRms; };
  EXPECT_NEAR(level(100, 950), 1.0, 0.02);
  EXPECT_NEAR(level(1450, 1550), 0.5, 0.1);  // half way through the fade
  EXPECT_LT(level(2100, 2900), 0.01);
}

TEST_F(SoundSlideShowObjectTest, AMissingOrBrokenFileIsNamedInTheLogAndStaysSilent) {
  std::vector<std::string> log;
  SetSoundLogSink([&log](std::string_view line) { log.emplace_back(line); });
  struct TSinkReset {
    ~TSinkReset() { SetSoundLogSink(nullptr); }
  } sinkReset;
  const std::string broken = dir_ + "/kaputt.mp3";
  std::ofstream(broken) << "no sound in here";
  std::vector<std::string> names{dir_ + "/fehlt.wav", broken};
  // An Ogg Vorbis file whose first codebook's code lengths leave a gap in its Huffman tree: libvorbis
  // reads its headers but cannot set its decoder up from them.
  if (test::HaveProgram("ffmpeg")) {
    const test::TToolRun made =
        test::RunTool(dir_, "ffmpeg -v error -nostdin -y -f lavfi -i sine=f=440:d=0.3:r=8000 -c:a libvorbis gut.ogg");
    ASSERT_EQ(made.Status, 0) << made.Err;
    const std::string damaged = test::WithVorbisCodeLengthChanged(test::ReadFileText(dir_ + "/gut.ogg"), +1);
    ASSERT_FALSE(damaged.empty());
    std::ofstream(dir_ + "/kaputt.ogg", std::ios::binary) << damaged;
    names.push_back(dir_ + "/kaputt.ogg");
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    log.clear();
    Ref<TSoundSystem> system = WavWriter("");
    Ref<TTestSoundPlayer> player = Make<TTestSoundPlayer>();
    player->System = AsSystem(system);
    TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
    TSoundSlideShowObject* obj = AddSound(*show);
    obj->SetSoundFileForced(name, false);
    obj->SetShowStartTime(0);
    obj->PrepareInitList(player.get(), 0);
    EXPECT_FALSE(obj->InitializeStep(nullptr, player.get(), 0));
    EXPECT_EQ(obj->GetSound(), nullptr);
    EXPECT_EQ(obj->PlayWith(player.get()), -1);
    bool named = false;
    for (const std::string& line : log) named = named || line.find(name) != std::string::npos;
    EXPECT_TRUE(named);
    obj->Reset();
  }
}

TEST_F(SoundSlideShowObjectTest, FadeEventsInterpolateOnTheShowClock) {
  const std::string sine = Sine("sine.wav", 1.0);
  Ref<TSoundSystem> system = WavWriter("");
  Ref<TTestSoundPlayer> player = Make<TTestSoundPlayer>();
  player->System = AsSystem(system);
  {
    // A fade of 0 ms runs as 1 ms and ends on its first step.
    THighPriorityFadeSoundEvent fade(player.get(), nullptr);
    fade.Mode = kFadeSoundList;
    fade.TargetVolume = 0;
    fade.Duration = 0;
    EXPECT_TRUE(fade.Execute());
    EXPECT_EQ(system->SoundList()->GetVolume(), 0);
  }
  {
    THighPriorityFadeSoundEvent fade(player.get(), nullptr);
    fade.Mode = kFadeBothLists;
    fade.TargetVolume = 255;
    fade.Duration = 1000;
    player->Time = 5000;
    EXPECT_FALSE(fade.Execute());  // starts from what it finds: the sound list's 0
    player->Time = 5500;
    EXPECT_FALSE(fade.Execute());
    EXPECT_EQ(system->SoundList()->GetVolume(), 128);
    EXPECT_EQ(system->MusicList()->GetVolume(), 128);
    player->Time = 6000;
    EXPECT_TRUE(fade.Execute());
    EXPECT_EQ(system->MusicList()->GetVolume(), 255);
  }
  // The action: mode 0 fades the object's sound through its own event, the others ask the player.
  TOwned<TSlideShow> show = MakeOwned<TSlideShow>();
  show->SetFileName(dir_ + "/show.qvs");
  TSoundSlideShowObject* obj = AddSound(*show);
  obj->SetSoundFileForced("sine.wav", false);
  obj->PrepareInitList(player.get(), 0);
  ASSERT_TRUE(obj->InitializeStep(nullptr, player.get(), 0));
  TOwned<TFadeSoundAction> action = MakeOwned<TFadeSoundAction>();
  ASSERT_NE(action->FadeSettings(), nullptr);
  EXPECT_EQ(action->FadeSettings()->Volume, 255);
  EXPECT_EQ(action->FadeSettings()->Duration, 2000);
  EXPECT_EQ(action->FadeSettings()->Mode, kFadeBothLists);
  for (std::uint8_t mode : {kFadeSoundList, kFadeMusicList, kFadeBothLists}) {
    action->FadeSettings()->Mode = mode;
    action->FadeSettings()->Volume = 10 + mode;
    action->Execute(player.get(), obj, nullptr);
  }
  EXPECT_EQ(player->Fades, (std::vector<std::string>{"sounds 11 2000", "music 12 2000", "all 13 2000"}));
  action->FadeSettings()->Mode = kFadeObjectSound;
  action->FadeSettings()->Volume = 0;
  action->Execute(player.get(), obj, nullptr);
  ASSERT_NE(obj->FadeEvent(), nullptr);
  EXPECT_TRUE(player->Events.Contains(obj->FadeEvent()));
  obj->Reset();  // cancels the fade: it leaves the player's list
  EXPECT_EQ(player->Events.Count(), 0);
}

// The frame thread runs the list while the show's thread adds and cancels fades: an event runs only
// while it is in the list, the list frees exactly the events it owns, and nothing is lost. The frame
// thread yields between rounds as a real one waits for its next frame, so that the other thread gets
// the lock.
TEST_F(SoundSlideShowObjectTest, TheHighPriorityListServesTwoThreads) {
  struct TCountingEvent : THighPriorityEvent {
    TCountingEvent(std::atomic<int>& runs, std::atomic<int>& freed, int steps)
        : THighPriorityEvent(nullptr), runs_(runs), freed_(freed), left_(steps) {}
    ~TCountingEvent() override { ++freed_; }
    bool Execute() override {
      ++runs_;
      return --left_ <= 0;
    }
    std::atomic<int>& runs_;
    std::atomic<int>& freed_;
    int left_;
  };
  std::atomic<int> runs{0};
  std::atomic<int> freedOwned{0};
  std::atomic<int> freedBorrowed{0};
  std::atomic<bool> done{false};
  std::vector<std::unique_ptr<TCountingEvent>> own;
  {
    THighPriorityEventList list;
    std::thread frames([&] {
      while (!done.load()) {
        list.Process();
        std::this_thread::yield();
      }
    });
    for (int i = 0; i < 2000; ++i) {
      list.Add(std::make_unique<TCountingEvent>(runs, freedOwned, 3));  // the list frees it
      own.push_back(std::make_unique<TCountingEvent>(runs, freedBorrowed, 1000000));
      list.Add(own.back().get());
      list.Add(own.back().get());  // a duplicate is not added
      if (i % 2 == 0) list.Remove(own.back().get());
    }
    // The frame thread has run the list at least once before it stops (waiting generously).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (runs.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    done.store(true);
    frames.join();
    int mine = 0;
    for (const auto& event : own) mine += list.Contains(event.get()) ? 1 : 0;
    EXPECT_EQ(mine, 1000);  // the odd ones stay in until they are cancelled
    EXPECT_EQ(freedBorrowed.load(), 0);
    for (const auto& event : own) list.Remove(event.get());
    EXPECT_EQ(list.Count(), 2000 - freedOwned.load());  // the owned events that have not finished
    list.Clear();                                        // frees them
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(freedOwned.load(), 2000);
  }
  EXPECT_EQ(freedBorrowed.load(), 0);
  EXPECT_GT(runs.load(), 0);
}

// A failing event does not stop the music: it leaves the list, the log says why, and the events
// after it in the round still run.
TEST_F(SoundSlideShowObjectTest, AFailingEventLeavesTheListAndIsReported) {
  struct TEvent : THighPriorityEvent {
    TEvent(int& runs, bool fails) : THighPriorityEvent(nullptr), runs_(runs), fails_(fails) {}
    bool Execute() override {
      ++runs_;
      if (fails_) throw Exception("Klang verloren");
      return false;
    }
    int& runs_;
    bool fails_;
  };
  int runs = 0;
  THighPriorityEventList list;
  TEvent good(runs, false), bad(runs, true), other(runs, false);
  list.Add(&good);
  list.Add(&bad);
  list.Add(&other);
  ::testing::internal::CaptureStderr();
  list.Process();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(runs, 3);
  EXPECT_FALSE(list.Contains(&bad));
  EXPECT_TRUE(list.Contains(&good));
  EXPECT_TRUE(list.Contains(&other));
  EXPECT_NE(log.find("Klang verloren"), std::string::npos) << log;
  list.Remove(&good);
  list.Remove(&other);
}

// Events may change the list while it runs: an event that removes an owned one before it ran keeps
// it from running and frees it, one that adds an event sees it run from the next round on, and the
// list's destructor frees what it still owns.
TEST_F(SoundSlideShowObjectTest, EventsMayChangeTheListWhileItRuns) {
  struct TStep : THighPriorityEvent {
    TStep(std::vector<std::string>& log, std::string name, std::function<bool()> step, int* freed = nullptr)
        : THighPriorityEvent(nullptr), log_(log), name_(std::move(name)), step_(std::move(step)), freed_(freed) {}
    ~TStep() override {
      if (freed_) ++*freed_;
    }
    bool Execute() override {
      log_.push_back(name_);
      return step_();
    }
    std::vector<std::string>& log_;
    std::string name_;
    std::function<bool()> step_;
    int* freed_;
  };
  std::vector<std::string> log;
  int freed = 0;
  {
    THighPriorityEventList list;
    THighPriorityEvent* victim = list.Add(std::make_unique<TStep>(log, "victim", [] { return false; }, &freed));
    TStep late(log, "late", [] { return true; });
    bool addedLate = false;
    TStep remover(log, "remover", [&] {
      list.Remove(victim);
      if (!addedLate) list.Add(&late);
      addedLate = true;
      return false;
    });
    list.Add(&remover);
    list.Add(std::make_unique<TStep>(log, "kept", [] { return false; }, &freed));
    list.Process();  // kept, remover (removes victim, adds late)
    EXPECT_EQ(log, (std::vector<std::string>{"kept", "remover"}));
    EXPECT_EQ(freed, 1);
    EXPECT_FALSE(list.Contains(victim));
    log.clear();
    list.Process();  // late finishes; the borrowed one is forgotten, not freed
    EXPECT_EQ(log, (std::vector<std::string>{"late", "kept", "remover"}));
    EXPECT_FALSE(list.Contains(&late));
    list.Remove(&remover);
    EXPECT_EQ(list.Count(), 1);
  }
  EXPECT_EQ(freed, 2);  // the destructor freed "kept"
}

TEST_F(SoundSlideShowObjectTest, FadeSettingsStoreTheVolumeAsOneByteInOldStreams) {
  for (std::int32_t version : {771, 772, 1281}) {
    SCOPED_TRACE(version);
    TOwned<TFadeSoundProperties> settings = MakeOwned<TFadeSoundProperties>();
    settings->Volume = 77;
    settings->Duration = 1234;
    settings->Mode = kFadeMusicList;
    TMemoryStream memory;
    ASSERT_TRUE(settings->SaveToStream(memory, 1281, version));
    EXPECT_EQ(memory.GetSize(), version < 772 ? 6 : 9);
    memory.SetPosition(0);
    TOwned<TFadeSoundProperties> back = MakeOwned<TFadeSoundProperties>();
    ASSERT_TRUE(back->LoadFromStream(memory, 1281, version));
    EXPECT_EQ(back->Volume, 77);
    EXPECT_EQ(back->Duration, 1234);
    EXPECT_EQ(back->Mode, kFadeMusicList);
  }
}

TEST_F(SoundSlideShowObjectTest, TheDocumentSetMakesTheKindsKnownToTheReadersUntilItEnds) {
  {
    EXPECT_EQ(FindSlideShowObjectClass("TSoundSlideShowObject"), TSoundSlideShowObject::StaticClass());
    EXPECT_EQ(FindSlideShowObjectClass("TSoundSlideShowObjectComponent"), TSoundSlideShowObjectComponent::StaticClass());
    EXPECT_EQ(FindSlideShowObjectEventClass("TFadeSoundAction", TSlideShowObjectEventAction::StaticClass()),
              TFadeSoundAction::StaticClass());
    const std::vector<TClass> events = TFadeSoundAction().GetEventClasses();
    EXPECT_EQ(events.size(), 3u);
  }
  FinalizeProgramModules(TProgramModules::Documents);
  EXPECT_EQ(FindSlideShowObjectClass("TSoundSlideShowObject"), nullptr);
  EXPECT_EQ(FindSlideShowObjectEventClass("TFadeSoundAction", TSlideShowObjectEventAction::StaticClass()), nullptr);
  InitProgramModules(TProgramModules::Documents);  // for the fixture's end
}

}  // namespace
}  // namespace ost
