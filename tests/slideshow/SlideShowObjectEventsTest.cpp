/*
 * Tests the event lists of slide-show objects. It checks the chunked layout events and their
 * actions are written in and read back from, that unknown event and action kinds are passed over,
 * that a timer stores its time and fires once per run, and that damaged records fail. It also
 * covers copying through Assign, lookup by class, the registered kinds and their captions, and how
 * a playable object runs an event's actions. A test action with a one-number settings object is
 * registered as a plugin around each test, so it can be read back by its class name. Each Execute
 * is recorded in a static list that SetUp clears.
 */
#include <gtest/gtest.h>

#include "DocumentSetFixture.h"
#include "SlideShowTestTools.h"
#include "persistence/ZirpStreamImp.h"
#include "slideshow/SlideShowObjectEvents.h"

namespace ost {
namespace {

using test::Fill;
using test::H;
using test::WrittenHex;

// A settings object holding one number.
class TTestActionSettings : public TProperties {
  OST_CLASS(TTestActionSettings, TProperties)

 public:
  // Settings are one integer, so in the expected action record Value 0x0102 appears as the four
  // bytes 02010000.
  bool SaveToZirpStream(TZirpStream& stream) override {
    stream.WriteInteger(Value);
    return true;
  }
  bool LoadFromZirpStream(TZirpStream& stream) override {
    Value = stream.ReadInteger();
    return true;
  }
  std::int32_t Value = 0;
};

// An action with settings that records what it was asked to run.
class TTestAction : public TSlideShowObjectEventAction {
  OST_CLASS(TTestAction, TSlideShowObjectEventAction)

 public:
  // Naming a properties class gives the action a Settings object of that class; Value and SetValue
  // cast Settings() to it and depend on this.
  TClass GetPropertiesClass() const override { return TTestActionSettings::StaticClass(); }
  void Execute(TObject*, TSlideShowObject* obj, TSlideShowObjectEvent* event) override {
    Runs.push_back({obj, event, Value()});
  }
  std::int32_t Value() const { return static_cast<TTestActionSettings*>(Settings())->Value; }
  void SetValue(std::int32_t v) { static_cast<TTestActionSettings*>(Settings())->Value = v; }

  struct TRun {
    TSlideShowObject* Obj;
    TSlideShowObjectEvent* Event;
    std::int32_t Value;
  };
  // Static and inline so runs outlive the action objects that recorded them; it persists between
  // tests, which is why SetUp clears it.
  static inline std::vector<TRun> Runs;
};

class SlideShowObjectEventsTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    test::TDocumentSetTest::SetUp();
    // Registration lets the list reader find TTestAction by its stored name; TearDown unregisters
    // it so no other test sees it.
    SlideShowObjectEventClasses().RegisterPlugin(TTestAction::StaticClass());
    TTestAction::Runs.clear();
  }
  void TearDown() override {
    SlideShowObjectEventClasses().UnregisterPlugin(TTestAction::StaticClass());
    test::TDocumentSetTest::TearDown();
  }
};

// A string of the chunked stream as hex: count, byte-order mark, the bytes.
std::string StringHex(const std::string& s) {
  // The count is the text length plus the three byte-order-mark bytes, e.g. "TTestAction" has 11
  // letters and gets 14, written 0E000000.
  std::string out = H(WrittenHex([&](auto& z) { z.WriteInteger(static_cast<std::int32_t>(s.size()) + 3); }));
  out += "EFBBBF";
  for (unsigned char c : s) {
    // Each byte becomes two upper-case hex digits, high nibble first.
    static const char* digits = "0123456789ABCDEF";
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The header-less stream is given the slide-show format type and version before reading, so the
// list reads it as the current slide-show format.
bool ReadList(TSlideShowObjectEventList& list, const std::string& hex) {
  TMemoryStream m;
  Fill(m, hex);
  TZirpStreamWinTypes z(&m, zmNoHeader);
  z.SetFormatType(kSlideShowFormat);
  z.SetFormatVersion(kSlideShowVersion);
  return list.ReadFromStream(z);
}

TEST_F(SlideShowObjectEventsTest, AnEventWithoutActionsAndSettingsWritesTwoZeros) {
  TOwned<TSlideShowObjectEvent> event(New<TSlideShowObjectEventObjectStarted>());
  EXPECT_EQ(WrittenHex([&](auto& z) { EXPECT_TRUE(event->WriteToStream(z)); }), H("00000000 00000000"));
  // Writing made no action list that stays behind.
  EXPECT_FALSE(event->Actions());
}

TEST_F(SlideShowObjectEventsTest, ListsRoundTripWithTheStoredLayout) {
  TSlideShowObjectEventList list;
  list.Add(New<TSlideShowObjectEventObjectStarted>());
  auto* finished = New<TSlideShowObjectEventObjectFinished>();
  list.Add(finished);
  auto* action = New<TTestAction>();
  action->SetValue(0x0102);
  finished->CreateActions()->Add(action);

  const std::string started = StringHex("TSlideShowObjectEventObjectStarted") + "00000000 00000000";
  const std::string actionRecord = StringHex("TTestAction") + "01000000 02010000";
  const std::string finishedRecord = StringHex("TSlideShowObjectEventObjectFinished") + "01000000" +
                                     H("1E000000") + actionRecord + "00000000";
  // Every length word counts its own four bytes. The started record is its 41-byte name string (4
  // count, 3 mark, 34 letters) plus two zero words, 49 bytes, and with its length word 0x35 = 53.
  // The action record is 18 + 8 + 4 = 30, 0x1E. The finished record is 42 + 4 + 30 + 4 + 4 = 84,
  // 0x54.
  const std::string expected = H("02000000 35000000") + started + H("54000000") + finishedRecord;
  const std::string written = WrittenHex([&](auto& z) { EXPECT_TRUE(list.WriteToStream(z)); });
  EXPECT_EQ(written, H(expected));

  TSlideShowObjectEventList read;
  ASSERT_TRUE(ReadList(read, written));
  ASSERT_EQ(read.GetCount(), 2);
  // An event written with no actions reads back with no action list at all.
  EXPECT_FALSE(read.GetItem(0)->Actions());
  ASSERT_TRUE(read.GetItem(1)->Actions());
  ASSERT_EQ(read.GetItem(1)->Actions()->GetCount(), 1);
  EXPECT_EQ(static_cast<TTestAction*>(read.GetItem(1)->Actions()->First())->Value(), 0x0102);
  // Writing what was read gives the same bytes, so reading keeps every field the writer stores.
  EXPECT_EQ(WrittenHex([&](auto& z) { EXPECT_TRUE(read.WriteToStream(z)); }), written);
}

TEST_F(SlideShowObjectEventsTest, RecordsOfUnknownKindsArePassedOverAndTheRestLoads) {
  // Unknown records are skipped by their length word: 0x1D = 29 is the 19-byte name, 6 bytes of
  // content and the word itself. The unknown action is 16 + 4 + 4 = 24, 0x18.
  const std::string unknownEvent = H("1D000000") + StringHex("TNoSuchEvent") + "AABBCCDDEEFF";
  const std::string unknownAction = H("18000000") + StringHex("TNoAction") + "11223344";
  const std::string timer =
      StringHex("TSlideShowObjectEventTimer") + "02000000" + H("1E000000") + StringHex("TTestAction") +
      "01000000 07000000" + unknownAction + "00000000";
  // The timer's 0x63 = 99 covers its 33-byte name, the action count 2, the 30-byte test action,
  // the 24-byte unknown action, the settings word and itself. The list count of 2 includes the
  // skipped event, so one event loads.
  const std::string hex = H("02000000") + unknownEvent + H("63000000") + timer;
  TSlideShowObjectEventList list;
  ASSERT_TRUE(ReadList(list, hex));
  ASSERT_EQ(list.GetCount(), 1);
  auto* read = dynamic_cast<TSlideShowObjectEventTimer*>(list.First());
  ASSERT_TRUE(read);
  // A record that ends after its settings holds no time.
  EXPECT_EQ(read->Time, -1);
  ASSERT_EQ(read->Actions()->GetCount(), 1);
  EXPECT_EQ(static_cast<TTestAction*>(read->Actions()->First())->Value(), 7);
}

// A timer's record goes on after its settings with its time, when set; a record without it (as written
// before the time was stored, and still for an unset time) reads with time -1.
TEST_F(SlideShowObjectEventsTest, TimerRecordsCarryTheirTimeAndOldRecordsStillLoad) {
  const std::string name = StringHex("TSlideShowObjectEventTimer");
  // Lengths follow from the 33-byte name string: 33 + 8 + 4 = 45 (0x2D) without a time, and 49
  // (0x31) with one; an unset time of -1 is written in the shorter form.
  const struct {
    const char* what;
    std::int32_t time;
    std::string record;  // the list's bytes
  } cases[] = {
      {"time 2000", 2000, H("01000000 31000000") + name + "00000000 00000000 D0070000"},
      {"time 0", 0, H("01000000 31000000") + name + "00000000 00000000 00000000"},
      {"unset, the older form", -1, H("01000000 2D000000") + name + "00000000 00000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TSlideShowObjectEventList list;
    auto* timer = New<TSlideShowObjectEventTimer>();
    timer->Time = c.time;
    list.Add(timer);
    EXPECT_EQ(WrittenHex([&](auto& z) { EXPECT_TRUE(list.WriteToStream(z)); }), H(c.record));
    TSlideShowObjectEventList read;
    ASSERT_TRUE(ReadList(read, c.record));
    ASSERT_EQ(read.GetCount(), 1);
    auto* back = dynamic_cast<TSlideShowObjectEventTimer*>(read.First());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Time, c.time);
  }
  // A time cut short in its record is an error, not a time.
  TSlideShowObjectEventList list;
  // Length 0x2F = 47 leaves room for only two of the time's four bytes.
  EXPECT_FALSE(ReadList(list, H("01000000 2F000000") + name + "00000000 00000000 D007"));
}

// A timer is due once per run from the object's show start plus its time; one of time -1 (read from
// an older record) is due at the object's start.
TEST_F(SlideShowObjectEventsTest, TimersFireOnceFromTheirTime) {
  const struct {
    std::int32_t time;
    std::int64_t notYet;
    std::int64_t due;
  } cases[] = {{2000, 1999, 2000}, {0, -1, 0}, {-1, -2, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    TOwned<TSlideShowObjectEventTimer> timer(New<TSlideShowObjectEventTimer>());
    timer->Time = c.time;
    EXPECT_FALSE(timer->TakeDue(c.notYet));
    EXPECT_TRUE(timer->TakeDue(c.due));
    EXPECT_FALSE(timer->TakeDue(c.due + 5000));
    timer->ResetRun();
    EXPECT_TRUE(timer->TakeDue(c.due + 5000));
  }
}

TEST_F(SlideShowObjectEventsTest, DamagedRecordsFailWithinTheBytesPresent) {
  const std::string started = StringHex("TSlideShowObjectEventObjectStarted");
  // Each damaged form must fail on its own counts and lengths: a count beyond the records or
  // negative, a record or action count beyond the bytes, or a settings word on a kind whose
  // properties class names none.
  const struct {
    const char* what;
    std::string hex;
  } cases[] = {
      {"count beyond the records", H("FFFFFF7F")},
      {"negative count", H("FFFFFFFF")},
      {"record longer than the data", H("01000000 FF000000") + started},
      {"action count beyond the record", H("01000000 35000000") + started + "FFFFFF7F 00000000"},
      {"settings of a kind that names none", H("01000000 35000000") + started + "00000000 01000000"},
      {"no record at all", H("01000000")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TSlideShowObjectEventList list;
    EXPECT_FALSE(ReadList(list, c.hex));
  }
}

TEST_F(SlideShowObjectEventsTest, CopiesCarryActionsSettingsAndTimerData) {
  TOwned<TSlideShowObjectEventTimer> source(New<TSlideShowObjectEventTimer>());
  source->Time = 1500;
  source->Fired = true;
  auto* action = New<TTestAction>();
  action->SetValue(42);
  source->CreateActions()->Add(action);

  // A list built with false holds events without owning them, so source stays with its TOwned.
  // Assign into an owning list copies each event with its actions and timer data, while a
  // non-owning list takes the same pointers.
  TSlideShowObjectEventList from(false);
  from.Add(source.get());
  TSlideShowObjectEventList owning;
  owning.Assign(from);
  ASSERT_EQ(owning.GetCount(), 1);
  auto* copy = dynamic_cast<TSlideShowObjectEventTimer*>(owning.First());
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, source.get());
  EXPECT_EQ(copy->Time, 1500);
  EXPECT_TRUE(copy->Fired);
  ASSERT_EQ(copy->Actions()->GetCount(), 1);
  EXPECT_NE(copy->Actions()->First(), action);
  EXPECT_EQ(static_cast<TTestAction*>(copy->Actions()->First())->Value(), 42);

  // A plain list takes the same events.
  TSlideShowObjectEventList view(false);
  view.Assign(from);
  EXPECT_EQ(view.First(), source.get());
  // Both non-owning lists drop their pointers to source before its TOwned releases it at scope
  // end.
  from.Clear();
  view.Clear();

  // A source without actions leaves the copy without any.
  TOwned<TSlideShowObjectEventTimer> bare(New<TSlideShowObjectEventTimer>());
  // AssignEvent replaces everything the copy held, including its actions and time 1500, with the
  // bare timer's state.
  copy->AssignEvent(bare.get());
  EXPECT_FALSE(copy->Actions());
  EXPECT_EQ(copy->Time, -1);
}

TEST_F(SlideShowObjectEventsTest, FindByClassMatchesTheExactClass) {
  TSlideShowObjectEventList list;
  auto* timer = New<TSlideShowObjectEventTimer>();
  list.Add(New<TSlideShowObjectEventObjectStarted>());
  list.Add(timer);
  EXPECT_EQ(list.FindByClass(TSlideShowObjectEventTimer::StaticClass()), timer);
  // The base class and an absent class find nothing, because FindByClass matches the exact class,
  // not derived ones.
  EXPECT_FALSE(list.FindByClass(TSlideShowObjectEvent::StaticClass()));
  EXPECT_FALSE(list.FindByClass(TSlideShowObjectEventObjectFinished::StaticClass()));
}

TEST_F(SlideShowObjectEventsTest, KindsAreRegisteredInTheirOrderWithTheirCaptions) {
  TPlugins& classes = SlideShowObjectEventClasses();
  // At least, not exactly, 3, because SetUp registers the test action in the same registry; the
  // three built-in kinds come first.
  ASSERT_GE(classes.GetCount(), 3);
  const char* captions[] = {"Objekt gestartet", "Objekt beendet", "Timer"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(classes.GetItem(i)->PluginClass()->GetCaption(), captions[i]);
  TOwned<TSlideShowObjectEvent> timer(New<TSlideShowObjectEventTimer>());
  EXPECT_EQ(timer->GetDisplayCaption(), "Timer");
}

TEST_F(SlideShowObjectEventsTest, ThePlayableObjectRunsActionsInOrderAndResetsTimers) {
  TOwned<test::TTestPlayable> obj(New<test::TTestPlayable>());
  auto* timer = New<TSlideShowObjectEventTimer>();
  obj->CreateEvents()->Add(timer);
  timer->CreateActions();
  for (int v : {1, 2}) {
    auto* action = New<TTestAction>();
    action->SetValue(v);
    timer->Actions()->Add(action);
  }
  // Actions run in list order, each handed the object and the event; the sender here is null.
  obj->ExecuteEventActions(nullptr, timer);
  ASSERT_EQ(TTestAction::Runs.size(), 2u);
  EXPECT_EQ(TTestAction::Runs[0].Value, 1);
  EXPECT_EQ(TTestAction::Runs[1].Value, 2);
  EXPECT_EQ(TTestAction::Runs[0].Obj, obj.get());
  EXPECT_EQ(TTestAction::Runs[0].Event, timer);

  timer->Fired = true;
  // Resetting the object clears the timer's Fired flag, so it can fire again in the next run.
  obj->Reset();
  EXPECT_FALSE(timer->Fired);

  // A clone carries copies of the events.
  TOwned<TSlideShowObject> clone(obj->Clone());
  auto* copy = static_cast<test::TTestPlayable*>(clone.get());
  ASSERT_TRUE(copy->GetEvents());
  EXPECT_NE(copy->GetEvents()->First(), timer);
  EXPECT_EQ(copy->GetEvents()->First()->Actions()->GetCount(), 2);
  // The test playable offers the started and finished kinds but not the timer.
  EXPECT_EQ(obj->GetSupportedEventClasses(),
            (std::vector<TClass>{TSlideShowObjectEventObjectStarted::StaticClass(),
                                 TSlideShowObjectEventObjectFinished::StaticClass()}));
}

}  // namespace
}  // namespace ost
