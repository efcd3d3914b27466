// The text objects: defaults, scale and placement tables, change signals, the stored record in the
// current and the old layouts, text variables, and what playing draws and answers over time.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "DocumentSetFixture.h"
#include "DocumentBytes.h"
#include "SlideShowTestTools.h"
#include "framework/VariableImp.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/FakeGlyphSource.h"
#include "imaging/effects/BitmapFXImp.h"
#include "slideshow/ObjectTextVariables.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/TextSlideShowObject.h"

namespace ost {
namespace {

using test::Bytes;
using test::I32;
using test::Put;
using test::S;
using test::Sub;
using test::TDocBytes;

// Fixture for every text test. Each test lays out and draws with TFakeGlyphSource, whatever font
// is asked for. TearDown resets both process-wide hooks, so later tests do not inherit a fake
// source or an expander.
class TextSlideShowObjectTest : public test::TDocumentSetTest {
 protected:
  void SetUp() override {
    TDocumentSetTest::SetUp();
    // The factory ignores the font description, so every font name and style gets the same fake
    // glyph source.
    SetTextGlyphSourceFactory([](const TFontDescription&) { return std::make_unique<test::TFakeGlyphSource>(); });
  }
  void TearDown() override {
    // Both hooks are set through free functions rather than on an object, so they must be cleared
    // before the base teardown; otherwise they would stay installed for the next test.
    SetTextGlyphSourceFactory(nullptr);
    SetTextVariableExpander(nullptr);
    TDocumentSetTest::TearDown();
  }
};

// Copies the bytes into a memory stream, rewinds it, then reads one chunk header and the object
// inside it at the given format version. It returns null when the reader raises EZirpError, so
// damaged records can be checked with EXPECT_FALSE.
TOwned<TSlideShowObject> ReadRecord(const TDocBytes& bytes, std::int32_t version = kSlideShowVersion) {
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  // Reading starts from the first written byte; the read must not start from where the write
  // stopped.
  m.SetPosition(0);
  TZirpStreamWinTypes z(&m, zmNoHeader);
  z.SetFormatType(kSlideShowFormat);
  // The version chooses the record layout the reader expects, so old-layout bytes must be read
  // with their own version.
  z.SetFormatVersion(version);
  TOwned<TSlideShowObject> obj;
  try {
    TZirpChunkHeader header;
    z.BeginReadChunk(header);
    obj.reset(ReadObjectFromStream(z));
    z.EndReadChunk();
  } catch (const EZirpError&) {
    obj.reset();
  }
  return obj;
}

// Writes the object's chunk through test::WrittenHex and turns the hex back into bytes. It also
// expects WriteObjectChunk to report success.
TDocBytes WrittenChunk(TSlideShowObject& obj) {
  return Bytes(test::WrittenHex([&](IZirpStream& z) { EXPECT_TRUE(obj.WriteObjectChunk(z)); }));
}

TDocBytes WideText(const std::u16string& s) {
  TDocBytes b = I32(static_cast<std::int32_t>(s.size()));
  for (char16_t c : s) {
    b.push_back(static_cast<std::uint8_t>(c & 0xFF));
    b.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return b;
}

// The eight bytes of v in the machine's own byte order, as memcpy copies them.
TDocBytes Double(double v) {
  TDocBytes b(8);
  std::memcpy(b.data(), &v, 8);
  return b;
}

TEST_F(TextSlideShowObjectTest, ANewTextIsWhiteBoldArialWithABlackOutlineInAFreeRectangle) {
  TOwned<TTextSlideShowObject> text(New<TTextSlideShowObject>());
  EXPECT_EQ(text->GetWideText(), "Text");
  EXPECT_EQ(text->GetFontName(), "Arial");
  EXPECT_EQ(text->GetFontSize(), 26);
  EXPECT_EQ(text->GetFontStyle(), fsBold);
  EXPECT_EQ(text->GetTextColor(), 0xFFFFFFFFu);
  EXPECT_EQ(text->GetOutlineColor(), 0xFF000000u);
  EXPECT_EQ(text->GetDrawStyle(), dsFillAndOutline);
  EXPECT_EQ(text->GetPlacement(), kPlacementFree);
  EXPECT_EQ(text->GetPathMode(), 0);
  EXPECT_EQ(text->GetPathTransformMode(), 1);
  EXPECT_EQ(text->GetPositionRect(), (TDoubleRect{0.25, 0.25, 0.75, 0.75}));
  EXPECT_EQ(text->GetTextEffect(), nullptr);
  EXPECT_EQ(text->GetName(), "Text");
  // A non-empty text becomes the name (see the self-referring test), but an empty one leaves the
  // name at "Text".
  text->SetWideText("");
  EXPECT_EQ(text->GetName(), "Text");
  EXPECT_FALSE(text->HasText());
  // An empty text cannot be laid out.
  EXPECT_FALSE(text->PrepareText(1024, 768));
}

// Each row's scale is the larger of w / 1024 and h / 768. For example, 1920x1080 gives max(1.875,
// 1.406) = 1.875, and 512x384 gives 0.5.
TEST_F(TextSlideShowObjectTest, TheScaleFollowsTheLargerSideOfTheReferenceArea) {
  TOwned<TTextSlideShowObject> text(New<TTextSlideShowObject>());
  struct TRow {
    std::int32_t w, h;
    float scale;
  } rows[] = {
      {1024, 768, 1.0f}, {2048, 768, 2.0f}, {1024, 1536, 2.0f}, {512, 384, 0.5f}, {1920, 1080, 1.875f},
  };
  for (const TRow& row : rows) {
    EXPECT_FLOAT_EQ(text->GetScaleFactor(row.w, row.h), row.scale) << row.w << "x" << row.h;
  }
  // 26 points are 35 pixels at 96 dpi: twice that on a doubled area.
  EXPECT_EQ(text->GetScaledFontHeight(2048, 768), -70);
}

// All rows use a 1000x600 area and a measured block of 300x40. Row 3 maps the default position
// rect 0.25..0.75 to pixels 250,150,750,450. Rows run in order on one object, each setting its own
// placement first.
TEST_F(TextSlideShowObjectTest, EachPlacementPutsTheTextBlockWhereItsTableSays) {
  TOwned<TTextSlideShowObject> text(New<TTextSlideShowObject>());
  const TRect area{0, 0, 1000, 600};
  // Zero-size bounds stand for a block not measured yet, which makes rows 1 and 2 fall back to
  // their strips.
  const TFloatRect none{};
  const TFloatRect measured{0, 0, 300, 40};
  struct TRow {
    std::uint8_t placement;
    TFloatRect bounds;
    TFloatRect expected;
    const char* why;
  } rows[] = {
      {0, measured, {0, 0, 1000, 600}, "the whole target"},
      {1, none, {0, 0, 1000, 600}, "centred but not measured yet: the whole target"},
      {1, measured, {0, 280, 1000, 600}, "centred: top at (600 - 40) / 2"},
      {2, none, {0, 600, 1000, 600}, "bottom, not measured: the empty strip at the bottom"},
      {2, measured, {0, 560, 1000, 600}, "bottom: 40 above the bottom edge"},
      {3, measured, {250, 150, 750, 450}, "free: the position rectangle in pixels"},
      {4, measured, {0, 0, 1000, 600}, "below a picture without one: the area"},
  };
  for (const TRow& row : rows) {
    text->SetPlacement(row.placement);
    EXPECT_EQ(text->CalcTextRect(area, row.bounds), row.expected) << row.why;
  }
  // A free rectangle of no size counts as the whole target.
  text->SetPlacement(kPlacementFree);
  // Left equals Right and Top equals Bottom, so this rectangle has no size and CalcTextRect
  // returns the whole 1000x600 area.
  text->SetPositionRect({0.5, 0.5, 0.5, 0.5});
  EXPECT_EQ(text->CalcTextRect(area, measured), (TFloatRect{0, 0, 1000, 600}));
}

// The expected rectangles come from the picture's CalcDisplayRect, not its position rect, so the
// test does not depend on how the picture fits its content.
TEST_F(TextSlideShowObjectTest, BelowAPictureTheBlockIsPushedUpToStayInTheTarget) {
  TOwned<test::TTestShow> show = MakeOwned<test::TTestShow>();
  auto* picture = New<TExtPicSlideShowObject>();
  show->GetRootList()->AddObject(picture);
  picture->SetPositionRect({0.25, 0.1, 0.75, 0.6});
  auto* text = New<TTextSlideShowObject>();
  show->GetRootList()->AddObject(text);
  text->AddDependencyOn(picture);
  text->SetPlacement(kPlacementBelowPicture);
  const TRect area{0, 0, 800, 600};
  const TRect shown = picture->CalcDisplayRect(800, 600);
  // With an empty display rectangle there would be no strip below the picture to check.
  ASSERT_GT(shown.Bottom, shown.Top);
  // Not measured: from the picture's bottom to the target's bottom.
  EXPECT_EQ(text->CalcTextRect(area, {}), (TFloatRect{static_cast<float>(shown.Left), static_cast<float>(shown.Bottom),
                                                      static_cast<float>(shown.Right), 600}));
  // A block taller than the room below the picture ends at the target's bottom.
  const float tall = static_cast<float>(600 - shown.Bottom) + 50;
  // The block is 50 taller than the room below the picture. If shown.Bottom were 360, tall would
  // be 290 and the block would span 310..600, starting above the picture's bottom.
  const TFloatRect r = text->CalcTextRect(area, {0, 0, 100, tall});
  EXPECT_FLOAT_EQ(r.Bottom, 600);
  EXPECT_FLOAT_EQ(r.Top, 600 - tall);
}

// Rows run in order on one object. The colour setters signal even for an unchanged value, while
// the font, placement, text and position setters stay silent for equal values. The "same position"
// row only holds because the row before it set that rectangle.
TEST_F(TextSlideShowObjectTest, SettersSignalAsTheirKindsSay) {
  TOwned<test::TTestShow> show = MakeOwned<test::TTestShow>();
  auto* text = New<TTextSlideShowObject>();
  show->GetRootList()->AddObject(text);
  struct TRow {
    const char* what;
    std::function<void()> set;
    std::vector<std::uint16_t> kinds;
  } rows[] = {
      {"same font size", [&] { text->SetFontSize(26); }, {}},
      {"same font name", [&] { text->SetFontName("Arial"); }, {}},
      {"same font style", [&] { text->SetFontStyle(fsBold); }, {}},
      {"same placement", [&] { text->SetPlacement(3); }, {}},
      {"same text", [&] { text->SetWideText("Text"); }, {}},
      {"same colour again", [&] { text->SetTextColor(0xFFFFFFFF); }, {0x1000}},
      {"same outline colour again", [&] { text->SetOutlineColor(0xFF000000); }, {0x1000}},
      {"new font size", [&] { text->SetFontSize(30); }, {0x1000}},
      {"new text", [&] { text->SetWideText("Neu"); }, {0x5000}},
      {"new position", [&] { text->SetPositionRect({0, 0, 1, 1}); }, {0x800}},
      {"same position", [&] { text->SetPositionRect({0, 0, 1, 1}); }, {}},
      {"path mode", [&] { text->SetPathMode(1); }, {0x808}},
      {"no effect pair to clear", [&] { text->SetTextEffect(nullptr); }, {0x4000}},
  };
  for (const TRow& row : rows) {
    // Clearing before each setter keeps each row's expectation to the signals of that one call.
    show->Changes.clear();
    row.set();
    std::vector<std::uint16_t> kinds;
    for (const test::TRecordedChange& change : show->Changes) kinds.push_back(change.Kind);
    EXPECT_EQ(kinds, row.kinds) << row.what;
  }
}

TEST_F(TextSlideShowObjectTest, TheTextRecordHoldsItsFieldsInTheirOrderAndReadsBack) {
  TOwned<TTextSlideShowObject> text(New<TTextSlideShowObject>());
  text->SetWideText("H\xC3\xA4");
  const TDocBytes chunk = WrittenChunk(*text);
  TDocBytes fields = WideText(u"H\u00e4");
  Put(fields, Bytes("19000000 19000000"  // font record: 25 bytes, its length again
                    " 00000000"           // font colour
                    " 08000000 EFBBBF 417269616C"  // "Arial" with the UTF-8 mark
                    " 1A000000 01"        // 26 points, bold
                    " FFFFFFFF 000000FF"  // fill white, outline black
                    " 01 00 01 03"));     // fill and outline, left, antialiased, free placement
  for (double v : {0.25, 0.25, 0.75, 0.75}) Put(fields, Double(v));
  // The fields are wrapped as one sub-chunk, followed by the path-mode and curve sub-chunks. The
  // search below only needs this sequence somewhere in the chunk, not at a fixed offset.
  TDocBytes tail = Sub(fields);
  Put(tail, Sub(Bytes("01 00")));  // path transform mode 1, path mode 0
  Put(tail, Sub({}));              // no transparency curve
  const std::string hex = test::Hex(chunk.data(), chunk.size());
  EXPECT_NE(hex.find(test::Hex(tail.data(), tail.size())), std::string::npos);
  // No effect pair: the last sub-chunk is empty.
  EXPECT_EQ(hex.substr(hex.size() - 8), "04000000");

  // Each field set here differs from its default, so reading it back proves the field was stored
  // and not just defaulted.
  text->SetTextColor(0x80FF0000);
  text->SetPlacement(kPlacementBottom);
  text->SetPathMode(3);
  text->CreateDefaultTextEffect();
  text->CreateTransparencyCurve()->AddKey()->SetValue(0, 128);
  TOwned<TSlideShowObject> read = ReadRecord(WrittenChunk(*text));
  auto* back = dynamic_cast<TTextSlideShowObject*>(read.get());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetWideText(), "H\xC3\xA4");
  EXPECT_EQ(back->GetTextColor(), 0x80FF0000u);
  EXPECT_EQ(back->GetPlacement(), kPlacementBottom);
  EXPECT_EQ(back->GetPathMode(), 1) << "mode 3 reads back as 1";
  ASSERT_TRUE(back->GetTextEffect());
  EXPECT_EQ(back->GetTextEffect()->Name, "Alphablending");
  auto* fade = dynamic_cast<TSimpleZoomVectorTextEffect*>(back->GetTextEffect()->GetInEffect());
  ASSERT_TRUE(fade);
  // The in-effect made by CreateDefaultTextEffect comes back with its class and values, so the
  // effect pair survives the round trip.
  EXPECT_EQ(fade->CharacterOverlap, 9999);
  EXPECT_EQ(fade->ZoomX, 1.0f);
  ASSERT_TRUE(back->GetTransparencyCurve());
  EXPECT_EQ(back->GetTransparencyCurve()->GetKeyCount(), 1);
  // A font size no text is drawn at makes the record damaged.
  const TDocBytes sized = WrittenChunk(*text);
  const std::string sizedHex = test::Hex(sized.data(), sized.size());
  // The hex offset halved gives the byte offset of the five name bytes, so +5 below points at the
  // 4-byte font size that follows them.
  const std::size_t at = sizedHex.find(test::H("417269616C 1A000000"));
  ASSERT_NE(at, std::string::npos);
  // Each bad size is written into its own copy of the record, so one rejection cannot hide
  // another.
  for (std::int32_t size : {0, -3, 1001, INT32_MAX}) {
    TDocBytes bad = sized;
    std::memcpy(bad.data() + at / 2 + 5, &size, 4);
    EXPECT_FALSE(ReadRecord(bad)) << size;
  }
  // A record cut inside its text fields fails, its chunk header saying how much is missing or not.
  TDocBytes cut = WrittenChunk(*text);
  // Halving the size cuts inside the text fields. The first read keeps the original header length,
  // which claims bytes that are gone. The second overwrites the four bytes at offset 8 with the
  // cut size, so the header no longer claims them; both reads must fail.
  cut.resize(cut.size() / 2);
  EXPECT_FALSE(ReadRecord(cut));
  const std::int32_t shorter = static_cast<std::int32_t>(cut.size());
  std::memcpy(cut.data() + 8, &shorter, 4);
  EXPECT_FALSE(ReadRecord(cut));
}

// An old-layout record of Version: the old base and playable data, the stay-visible flag, then the
// text fields without a sub-chunk and the animated text's five sub-chunks.
TDocBytes OldTextRecord(std::int32_t version, const TDocBytes& text) {
  TDocBytes b = S("TTextSlideShowObject");
  // Version 777 passes both tests, so the rows for 777, 778 and 1000 all carry the metadata block
  // and the GUID sub-chunk.
  if (version >= 776) Put(b, test::NoMetaData());
  if (version > 776) Put(b, Sub(test::GuidBytes(7)));
  b.push_back(1);  // enabled
  // The first value is read back as the stored duration of 3000.
  for (std::int32_t v : {3000, -1, 0}) Put(b, I32(v));  // duration, show start, offset
  Put(b, S(""));                                          // keywords
  Put(b, I32(0));                                         // no events
  Put(b, Sub(Bytes("01")));                               // stays visible
  // The text comes in the form the caller built: a plain string for 777 and WideText for later
  // versions.
  Put(b, text);
  Put(b, I32(-1));                                        // no font
  // The test reads this group back as text colour 0xFF0000FF, centre alignment and free placement.
  Put(b, Bytes("FF0000FF 000000FF 00 02 01 03"));
  // The four values come back as Left through Bottom; the test checks 0.1 as Left and 0.4 as
  // Bottom.
  for (double v : {0.1, 0.2, 0.3, 0.4}) Put(b, Double(v));
  for (int i = 0; i < 5; ++i) Put(b, Sub({}));  // curve, path, empty, legacy path, effect pair
  // ReadRecord reads one chunk header before the object, so the record must be wrapped in a chunk.
  return test::ChunkOf(1025, b);
}

// Version 777 stores the text as a UTF-8 string, while 778 and 1000 store UTF-16. Every row must
// give the same UTF-8 text.
TEST_F(TextSlideShowObjectTest, OldDocumentsHoldTheTextAsAStringUpToVersion777) {
  struct TRow {
    std::int32_t version;
    TDocBytes text;
  } rows[] = {
      {777, S("Gr\xC3\xBC\xC3\x9F" "e")},
      {778, WideText(u"Gr\u00fc\u00dfe")},
      {1000, WideText(u"Gr\u00fc\u00dfe")},
  };
  for (const TRow& row : rows) {
    // Each row is read at its own version, because the stream's format version, not the bytes
    // alone, selects the layout.
    TOwned<TSlideShowObject> read = ReadRecord(OldTextRecord(row.version, row.text), row.version);
    auto* text = dynamic_cast<TTextSlideShowObject*>(read.get());
    ASSERT_TRUE(text) << row.version;
    EXPECT_EQ(text->GetWideText(), "Gr\xC3\xBC\xC3\x9F" "e") << row.version;
    EXPECT_EQ(text->GetTextColor(), 0xFF0000FFu);
    EXPECT_EQ(text->GetAlignment(), vaCenter);
    EXPECT_EQ(text->GetPlacement(), kPlacementFree);
    const TDoubleRect r = text->GetPositionRect();
    EXPECT_NEAR(r.Left, 0.1, 1e-9);
    EXPECT_NEAR(r.Bottom, 0.4, 1e-9);
    EXPECT_EQ(text->GetStoredDuration(), 3000);
  }
}

TEST_F(TextSlideShowObjectTest, ATextReferringToItselfShowsItselfOnceAndStops) {
  // The page set over the document set: the object text variables are in the list there.
  const TProgramModulesScope pages(TProgramModules::Pages);
  TOwned<test::TTestShow> show = MakeOwned<test::TTestShow>();
  const Ref<IVariableList> variables = GetService<IVariableList>();
  // A replacement without a cycle guard of its own: every %text% and %keywords% is replaced by its
  // variable's value, once per call.
  SetTextVariableExpander([&](const std::string& raw, const Ref<IInterfaceList>& context) {
    std::string out = raw;
    // The order matters: keywords is replaced before text, so the raw text inserted for %text% is
    // not scanned a second time.
    for (const std::string name : {"keywords", "text"}) {
      const std::string placeholder = "%" + name + "%";
      // find only sees the first occurrence, so each placeholder is replaced at most once per
      // call.
      const std::size_t at = out.find(placeholder);
      if (at == std::string::npos) continue;
      Ref<IVariable> variable;
      std::string value;
      // When the variable is missing or gives no value, its placeholder stays in the output
      // unchanged.
      if (variables->FindVariable(name, context, variable) && variable->TryGetValue(name, context, value))
        out.replace(at, placeholder.size(), value);
    }
    return out;
  });
  auto* text = New<TTextSlideShowObject>();
  show->GetRootList()->AddObject(text);
  text->SetKeywords("Meer");
  text->SetWideText("[%keywords%: %text%]");
  EXPECT_EQ(text->GetExpandedText(), "[Meer: [%keywords%: %text%]]");
  // Drawing, the name and the stored record keep the raw text.
  EXPECT_TRUE(text->PrepareText(1024, 768));
  // Layout uses the expanded text, while the name keeps the raw one.
  EXPECT_EQ(text->VectorText().GetText(), "[Meer: [%keywords%: %text%]]");
  EXPECT_EQ(text->GetName(), "[%keywords%: %text%]");
}

TEST_F(TextSlideShowObjectTest, PreparingMeasuresTheBlockFromItsOwnCorner) {
  TOwned<TTextSlideShowObject> text(New<TTextSlideShowObject>());
  text->SetWideText("AB");
  text->SetPlacement(kPlacementBottom);
  ASSERT_TRUE(text->PrepareText(1024, 768));
  const TFloatRect b = text->GetTextBounds();
  // Bounds start at 0,0 even though the placement is bottom, so placement is applied later by
  // CalcTextRect rather than while measuring.
  EXPECT_EQ(b.Left, 0);
  EXPECT_EQ(b.Top, 0);
  // Two characters advancing 10 units of 3.5 pixels each (26 points at scale 1), and the outline's
  // pixel on either side.
  EXPECT_GE(b.Right, 70);
  EXPECT_LE(b.Right, 73);
  EXPECT_GT(b.Bottom, 0);
  EXPECT_TRUE(text->IsPrepared());
  // After Unprepare, PrepareText must run again before the text is laid out or drawn.
  text->Unprepare();
  EXPECT_FALSE(text->IsPrepared());
}

// Each test plays "Hallo" for 5000 ms from time 0 on a 320x240 bitmap, with the text already
// prepared for that size.
class TextPlayTest : public TextSlideShowObjectTest {
 protected:
  void SetUp() override {
    TextSlideShowObjectTest::SetUp();
    show = MakeOwned<test::TTestShow>();
    text = New<TTextSlideShowObject>();
    show->GetRootList()->AddObject(text);
    text->SetWideText("Hallo");
    text->SetDuration(5000);
    text->SetShowStartTime(0);
    backRef = Make<TBitmap32Imp>();
    backRef->SetSize(320, 240);
    // backRef is the interface form that InitializeStep takes; back is used for drawing and pixel
    // checks.
    back = GetTBitmap32(backRef);
    ASSERT_TRUE(text->PrepareText(320, 240));
  }
  std::int32_t PlayAt(std::int32_t t) {
    // Clearing to opaque black before each frame means DrewSomething only sees what this frame
    // drew.
    back->Clear(0xFF000000);
    return text->PlayFrame(*back, nullptr, t, false);
  }
  bool DrewSomething() {
    // A pixel only counts as drawn when it differs from the opaque black clear colour.
    for (std::int32_t y = 0; y < back->Height(); ++y)
      for (std::int32_t x = 0; x < back->Width(); ++x)
        if (back->GetPixel(x, y) != 0xFF000000) return true;
    return false;
  }
  void SetEffects(std::int32_t inDuration, std::int32_t outDuration) {
    TComplexVectorTextEffect pair;
    TOwned<TSimpleZoomVectorTextEffect> in = MakeOwned<TSimpleZoomVectorTextEffect>();
    in->SetDuration(inDuration);
    TOwned<TSimpleZoomVectorTextEffect> out = MakeOwned<TSimpleZoomVectorTextEffect>();
    out->SetDuration(outDuration);
    // Each effect's ownership moves into the pair through std::move.
    pair.SetInEffect(TOwned<TVectorTextEffect>(std::move(in)));
    pair.SetOutEffect(TOwned<TVectorTextEffect>(std::move(out)));
    text->SetTextEffect(&pair);
    // Playing with the effects needs this step to succeed first.
    ASSERT_TRUE(text->InitializeStep(backRef, nullptr, 2));
  }

  TOwned<test::TTestShow> show;
  TTextSlideShowObject* text = nullptr;
  Ref<IBitmap32> backRef;
  TBitmap32* back = nullptr;
};

TEST_F(TextPlayTest, WithoutEffectsOrTracksPlayAnswersTheTimeLeft) {
  // At 1000 ms into a 5000 ms text, 5000 - 1000 = 4000 ms remain.
  EXPECT_EQ(PlayAt(1000), 4000);
  EXPECT_EQ(text->GetState(), kPlayPlaying);
  EXPECT_TRUE(DrewSomething());
  ASSERT_TRUE(text->GetUpdateRects());
  EXPECT_GT(text->GetUpdateRects()->Count(), 0);
}

// With 1000 ms effects on a 5000 ms text, the in-effect answers -1 up to 1000 inclusive. The plain
// text answers the time until 4000, for example 1001 gives 2999. The out-effect runs after 5000 -
// 1000 = 4000.
TEST_F(TextPlayTest, TheEffectsRunAtTheStartAndTheEndAndThePlainTextBetween) {
  SetEffects(1000, 1000);
  struct TRow {
    std::int32_t t;
    std::int32_t answer;
    const char* what;
  } rows[] = {
      {1000, -1, "the appearing effect still runs"},
      {1001, 2999, "the plain text until the disappearing effect starts at 4000"},
      {4000, 0, "the last plain frame"},
      {4001, -1, "the disappearing effect runs"},
  };
  for (const TRow& row : rows) EXPECT_EQ(PlayAt(row.t), row.answer) << row.what;
}

TEST_F(TextPlayTest, AnimatedTransparencyAsksForEveryFrameAndZeroDrawsNothing) {
  // The curve has key values 255 at 0 ms and 0 at 2000 ms. At 500 the keys around it differ, so
  // every frame is asked for. At 3000, past the last key, only the 2000 ms left are answered, and
  // the value 0 draws nothing.
  TTransparencyCurve* curve = text->CreateTransparencyCurve();
  TTimeInteger* a = curve->AddKey();
  a->SetValue(0, 255);
  TTimeInteger* b = curve->AddKey();
  b->SetTime(2000);
  b->SetValue(0, 0);
  EXPECT_EQ(PlayAt(500), -1) << "inside a segment whose keys differ";
  EXPECT_EQ(PlayAt(3000), 2000) << "after the last key the curve changes no more";
  EXPECT_FALSE(DrewSomething());
  EXPECT_TRUE(text->GetUpdateRects() == nullptr || text->GetUpdateRects()->Count() == 0);
}

TEST_F(TextPlayTest, APathWithOneKeyPlaysInPathModeZero) {
  // PreparePlayback turns mode 3 into 0 for the path as it stands here.
  text->SetPathMode(3);
  text->PreparePlayback();
  EXPECT_EQ(text->GetPathMode(), 0);
  TTimeRect* key = text->GetMotionPath().AddKey();
  key->SetTime(1000);
  key->SetX(0.5);
  key->SetY(0.5);
  key->SetWidth(0.5);
  key->SetHeight(0.5);
  // The mode is set again because the first PreparePlayback changed it to 0; with a key at 1000
  // added, it stays 3.
  text->SetPathMode(3);
  text->PreparePlayback();
  EXPECT_EQ(text->GetPathMode(), 3);
}

}  // namespace
}  // namespace ost
