/*
 * Checks the frame effect against a frame definition made of solid pieces. For each combination of
 * size, offset, fit-tiles and fill settings, the test predicts the framed bitmap by painting each
 * piece's expected rectangle in drawing order. It then applies the effect, snaps every pixel to
 * the nearest palette colour, compares the two, and checks the translation the effect leaves in
 * the matrix. Further tests cover definitions that cannot be used, the lists of referenced files
 * and replaced pieces, the stored byte layout of the settings with its older and damaged forms,
 * and creation by GUID.
 */
#include "imaging/effects/FXFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "BitmapFXTestEffects.h"
#include "FXGeometryTestTools.h"
#include "framework/MeasurementUnits.h"
#include "imaging/effects/BitmapFXTools.h"

namespace ost {
namespace {

// The test frame in tests/data/imaging/effects/Frames/blocks: solid pieces of these sizes (pixels at
// 96 dpi) and colours.
struct TPieceInfo {
  int w, h;
  TColor32 colour;
};
// The expected layout below puts lt, rt, lb and rb in the corners, t, r, b and l along the edges,
// llt and rrt beside the top corners, and content under the picture.
const std::map<std::string, TPieceInfo> kPieces = {
    {"lt", {4, 3, 0xFFFF0000}},  {"t", {5, 3, 0xFF00FF00}},   {"rt", {4, 3, 0xFF0000FF}},
    {"r", {2, 4, 0xFFFFFF00}},   {"rb", {4, 3, 0xFFFF00FF}},  {"b", {5, 3, 0xFF00FFFF}},
    {"lb", {4, 3, 0xFF800000}},  {"l", {2, 4, 0xFF008000}},   {"llt", {1, 3, 0xFF000080}},
    {"rrt", {1, 3, 0xFF808000}}, {"content", {3, 3, 0xFF800080}},
};
// kPicture fills the source picture; kReplacedTop is the colour the replacement for t must show in
// the framed result.
constexpr TColor32 kPicture = 0xFF404040;
constexpr TColor32 kReplacedTop = 0xFFFF8000;

const std::string kFrameDir = test::kEffectsDataDir + "/Frames/blocks/";

class FXFrameTest : public test::TEffectsTest {
 protected:
  // Each test gets a fresh frame with file services registered, and hold_ keeps a counted
  // reference to it. A resolution of 96 makes one inch equal 96 pixels.
  void SetUp() override {
    TEffectsTest::SetUp();
    access_ = test::RegisterEffectFileServices();
    frame_ = New<TFXFrame>();
    hold_ = Ref<ITreeItem>(static_cast<ITreeItem*>(frame_));
    frame_->SetResolution(96);
    // Lengths in inches: at 96 dpi a length of n / 96 is n pixels.
    S().Unit = muInches;
  }
  // Releases the frame's reference, then the file-access service, before the base class tears
  // down.
  void TearDown() override {
    hold_ = nullptr;
    access_ = nullptr;
    TEffectsTest::TearDown();
  }
  TFXFrameProperty& S() { return *frame_->Settings(); }

  Ref<IInterface> access_;
  TFXFrame* frame_ = nullptr;
  Ref<ITreeItem> hold_;
};

// The palette colour nearest to C (the resampler may move a solid colour by a step).
TColor32 Nearest(TColor32 c, const std::vector<TColor32>& palette) {
  TColor32 best = 0;
  int bestDistance = 1 << 30;
  for (TColor32 p : palette)
    if (const int d = test::ColourDistance(c, p); d < bestDistance) bestDistance = d, best = p;
  return best;
}

TEST_F(FXFrameTest, PiecesAreScaledAndPlacedAroundThePicture) {
  struct Case {
    const char* why;
    const char* definition;
    double size;
    float offset;  // pixels
    bool fitTiles, fillContent;
    int width, height;  // of the picture
  };
  const Case cases[] = {
      {"full size", "blocks/frame.ini", 100, 0, false, false, 6, 5},
      {"half size: pieces halved, 1 px never 0", "blocks/frame.ini", 50, 0, false, false, 6, 5},
      {"larger size", "blocks/frame.ini", 200, 0, false, false, 9, 4},
      {"positive offset", "blocks/frame.ini", 100, 2, false, false, 6, 5},
      {"negative offset limited to half the frame", "blocks/frame.ini", 100, -378, false, false, 6, 5},
      {"fit tiles widens and moves the picture", "blocks/frame.ini", 100, 0, true, false, 7, 5},
      {"content under the picture", "blocks/frame.ini", 100, 1, false, true, 6, 5},
      {"fill without a content piece stays clear", "blocks/plain.ini", 100, 1, false, true, 6, 5},
      {"edges longer than a piece end with a part", "blocks/plain.ini", 100, 0, false, false, 13, 11},
  };
  for (const Case& c : cases) {
    S().FileName = c.definition;
    S().Size = c.size;
    // Offset is stored in inches, so 2 px becomes 2 / 96 inch.
    S().Offset = c.offset / 96;
    S().FitTiles = c.fitTiles;
    S().FillContent = c.fillContent;
    // The plain definition has no llt, rrt or content piece. Their sizes are set to 0 below, which
    // makes piece() and the content fill skip them.
    const bool plain = std::string(c.definition).find("plain") != std::string::npos;

    // The pieces' sizes: Round(Round(size * 96 / 96) * Round(Size * 96) / (100 * 96)), at least 1.
    const auto scaled = [&](int v) {
      // For size 50, z = 4800 / 9600 = 0.5: lt's 4 x 3 becomes 2 x 2 (1.5 rounds half to even,
      // giving 2), l's width 2 becomes 1, and llt's width 1 rounds to 0 and is raised to 1. For
      // size 200, z = 2 and every side doubles.
      const double z = std::nearbyint(c.size * 96) / (100.0 * 96);
      return std::max(1, static_cast<int>(std::nearbyint(std::nearbyint(v * 1.0) * z)));
    };
    std::map<std::string, std::pair<int, int>> size;
    for (const auto& [key, info] : kPieces) {
      const bool present = !plain || (key != "llt" && key != "rrt" && key != "content");
      size[key] = present ? std::pair{scaled(info.w), scaled(info.h)} : std::pair{0, 0};
    }
    // Names missing from the map give 0, so a lookup of any other name counts as no piece.
    const auto w = [&](const char* k) { return size.count(k) ? size[k].first : 0; };
    const auto h = [&](const char* k) { return size.count(k) ? size[k].second : 0; };

    int g = static_cast<int>(c.offset);
    // A negative offset pulls the picture over the border by at most half of the thinner border
    // pair. With t and b 3 high and l and r 2 wide, -378 gives max(-3, -2) = -2, so the framed
    // bitmap is 2 + 2 - 4 + 6 = 6 wide and 3 + 3 - 4 + 5 = 7 high.
    if (g < 0) g = std::max(g, std::max(-(h("t") + h("b")) / 2, -(w("l") + w("r")) / 2));
    int ox = g, oy = g;
    // At full size with no offset, a 6 x 5 picture becomes 2 + 2 + 6 = 10 wide and 3 + 3 + 5 = 11
    // high.
    int W = w("l") + w("r") + 2 * g + c.width;
    int H = h("t") + h("b") + 2 * g + c.height;
    // Fit tiles grows the bitmap until the run between the top corners is a whole number of t
    // widths, and the height minus the corners is a whole number of l heights; the picture is
    // centred in the growth. For 7 x 5: W = 11, innerW = 1, dx = 5 - 1 = 4; H = 11, innerH = 5, dy
    // = 8 - 5 = 3. The picture moves by 2 and 1, and the bitmap becomes 15 x 14.
    if (c.fitTiles) {
      const int innerW = W - (w("lt") + w("llt") + w("rrt") + w("rt"));
      const int dx = (innerW + w("t") - 1) / w("t") * w("t") - innerW;
      const int innerH = H - (h("lt") + h("ltt") + h("lbb") + h("lb"));
      const int dy = (innerH + h("l") - 1) / h("l") * h("l") - innerH;
      ox += dx / 2, W += dx, oy += dy / 2, H += dy;
    }

    // What the frame should show: its parts painted in drawing order.
    std::vector<TColor32> expected(static_cast<std::size_t>(W) * H, 0);
    // paint clips each rectangle to the bitmap, and later calls overwrite earlier ones. The order
    // below is therefore the drawing order: content, picture, edges, then the small pieces and
    // corners on top.
    const auto paint = [&](int l, int t, int r, int b, TColor32 colour) {
      for (int y = std::max(t, 0); y < std::min(b, H); ++y)
        for (int x = std::max(l, 0); x < std::min(r, W); ++x) expected[static_cast<std::size_t>(y) * W + x] = colour;
    };
    // piece draws at the piece's own scaled size and skips pieces of width 0.
    const auto piece = [&](const char* k, int x, int y) {
      if (w(k) > 0) paint(x, y, x + w(k), y + h(k), kPieces.at(k).colour);
    };
    // The content fill covers the whole inside of the border, under the picture, only when it is
    // asked for and the definition has a content piece.
    if (c.fillContent && w("content") > 0) paint(w("l"), h("t"), W - w("r"), H - h("b"), kPieces.at("content").colour);
    paint(w("l") + ox, h("t") + oy, w("l") + ox + c.width, h("t") + oy + c.height, kPicture);
    paint(w("lt") + w("llt"), 0, W - w("rt") - w("rrt"), h("t"), kPieces.at("t").colour);
    paint(0, h("lt"), w("l"), H - h("lb"), kPieces.at("l").colour);
    paint(W - w("r") - 1, h("rt"), W - 1, H - h("rb"), kPieces.at("r").colour);
    paint(w("lb"), H - h("b") - 1, W - w("rb"), H - 1, kPieces.at("b").colour);
    piece("llt", w("lt"), 0);
    piece("rrt", W - w("rt") - w("rrt") - 1, 0);
    piece("lt", 0, 0);
    piece("rt", W - w("rt") - 1, 0);
    piece("lb", 0, H - h("lb") - 1);
    piece("rb", W - w("rb") - 1, H - h("rb") - 1);

    Ref<IBitmap32> picture = NewBitmap32();
    picture->SetSize(c.width, c.height);
    picture->Clear(kPicture);
    TFloatMatrix matrix = IdentityMatrix;
    // Apply must turn the picture into the framed bitmap of W x H and record the picture's move in
    // the matrix.
    frame_->Apply(picture, matrix);
    ASSERT_EQ(picture->GetWidth(), W) << c.why;
    ASSERT_EQ(picture->GetHeight(), H) << c.why;
    // The palette holds every colour the frame may show. Snapping to it absorbs the small shifts
    // of resampling before the exact comparison.
    std::vector<TColor32> palette = {0, kPicture};
    for (const auto& [key, info] : kPieces) palette.push_back(info.colour);
    int wrong = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const TColor32 got = Nearest(picture->GetPixel(x, y), palette);
        // Only the first four wrong pixels are reported, so a failing case stays readable; any
        // mismatch still fails the test.
        if (got != expected[static_cast<std::size_t>(y) * W + x] && ++wrong < 5)
          ADD_FAILURE() << c.why << ": at " << x << "," << y << std::hex << " got " << got << " expected "
                        << expected[static_cast<std::size_t>(y) * W + x];
      }
    // The matrix's translation row must carry the negated left and top of the picture as painted
    // above.
    EXPECT_FLOAT_EQ(matrix[2][0], static_cast<float>(-(w("l") + ox))) << c.why;
    EXPECT_FLOAT_EQ(matrix[2][1], static_cast<float>(-(h("t") + oy))) << c.why;
  }
}

TEST_F(FXFrameTest, MissingDefinitionOrHopelessLayoutLeavesThePicture) {
  struct Case {
    const char* why;
    const char* definition;
    bool fitTiles;
    double size;
  };
  // Each case must leave the picture's size, pixels and matrix as they were: a definition that
  // cannot be found or is empty, a size too large for any bitmap, and a size that is not a number.
  const Case cases[] = {
      {"no such definition", "blocks/fehlt.ini", false, 100},
      {"no definition at all", "", false, 100},
      {"a size no bitmap can have", "blocks/frame.ini", false, 1e300},
      {"a size that is no number", "blocks/frame.ini", false, std::nan("")},
  };
  for (const Case& c : cases) {
    S().FileName = c.definition;
    S().FitTiles = c.fitTiles;
    S().Size = c.size;
    // PositionPicture gives every pixel its own colour, so an unchanged pixel (2, 1) shows the
    // content was not moved.
    Ref<IBitmap32> picture = test::PositionPicture(3, 2);
    TFloatMatrix matrix = IdentityMatrix;
    frame_->Apply(picture, matrix);
    EXPECT_EQ(picture->GetWidth(), 3) << c.why;
    EXPECT_EQ(picture->GetPixel(2, 1), test::PixelAt(2, 1)) << c.why;
    EXPECT_EQ(matrix, IdentityMatrix) << c.why;
  }
}

TEST_F(FXFrameTest, FileListsAndReplacedPieces) {
  // The relative name resolves inside the Frames folder of the test pictures' folder, which SetUp
  // registered as the user's effect folder.
  S().FileName = "blocks/frame.ini";
  const std::string definition = kFrameDir + "frame.ini";
  EXPECT_EQ(frame_->GetFileName(), definition);
  const Ref<IStringList> resolved = frame_->GetFileNames();
  const Ref<IStringList> stored = frame_->GetStoredFileNames();
  // Key order lt, t, rt, r, rb, b, lb, l, llt, rrt; the content piece is not listed.
  const char* order[] = {"lt", "t", "rt", "r", "rb", "b", "lb", "l", "llt", "rrt"};
  // Both lists have the ten pieces first and the definition last. Resolved names are full paths;
  // stored names are as the definition or the settings give them.
  ASSERT_EQ(resolved->GetCount(), 11);
  ASSERT_EQ(stored->GetCount(), 11);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(resolved->Get(i), kFrameDir + order[i] + ".png");
    EXPECT_EQ(stored->Get(i), std::string(order[i]) + ".png");
  }
  EXPECT_EQ(resolved->Get(10), definition);
  EXPECT_EQ(stored->Get(10), "blocks/frame.ini");
  EXPECT_EQ(frame_->GetFileCount(), 17);

  // The top piece gets a replacement: drawn from it, still listed under the definition's name.
  frame_->ReplaceFileName(kFrameDir + "t.png", kFrameDir + "t_alt.png");
  // Replacing a piece by its resolved path records one override, keyed by the piece's name in the
  // definition.
  ASSERT_EQ(S().PieceOverrides.size(), 1u);
  EXPECT_EQ(S().PieceOverrides[0].PieceValue, "t.png");
  frame_->ReplaceFileName(kFrameDir + "t.png", kFrameDir + "t_alt.png");
  EXPECT_EQ(S().PieceOverrides.size(), 1u) << "an existing replacement is reused";
  EXPECT_EQ(frame_->GetFileNames()->Get(1), kFrameDir + "t.png");
  Ref<IBitmap32> picture = NewBitmap32();
  picture->SetSize(12, 5);  // the top run is 5 .. 11
  picture->Clear(kPicture);
  TFloatMatrix matrix = IdentityMatrix;
  frame_->Apply(picture, matrix);
  // Pixel (6, 1) lies in the top run and inside the 3 px top edge, so it must show the
  // replacement's colour rather than t's green.
  EXPECT_EQ(Nearest(picture->GetPixel(6, 1), {kReplacedTop, 0xFF00FF00}), kReplacedTop);

  // The definition itself, by its resolved name.
  frame_->ReplaceFileName(definition, "anders.ini");
  // Replacing the definition by its resolved name sets FileName to the new name exactly as given.
  EXPECT_EQ(S().FileName, "anders.ini");
}

TEST_F(FXFrameTest, SettingsHaveTheirStoredBytes) {
  S().FileName = "f";
  S().FrameName = "";
  S().Offset = 1.0f;
  S().Size = 50;
  S().PieceOverrides = {{"t", "u"}};
  S().FitTiles = true;
  S().FillContent = false;
  const std::vector<std::uint8_t> bytes = test::SavedBytes(*frame_);
  EXPECT_EQ(test::Hex(bytes.data(), bytes.size()),
            test::H("4B000000"            // the effect's sub-chunk (75)
                    "08000000 00000000"   // property header: version 0
                    "06000000 03 01"      // unit inches, enabled
                    "39000000"            // the frame's sub-chunk (57)
                    "04000000 EFBBBF 66"  // FileName "f"
                    "03000000 EFBBBF"     // FrameName ""
                    "0000803F"            // Offset 1.0
                    "0000000000004940"    // Size 50.0
                    "18000000 01000000"   // overrides (24): count 1
                    "04000000 EFBBBF 74"  //   piece value "t"
                    "04000000 EFBBBF 75"  //   replacement "u"
                    "01 00"));            // FitTiles, FillContent
  TFXFrame* read = New<TFXFrame>();
  const Ref<ITreeItem> hold(static_cast<ITreeItem*>(read));
  // The reader starts with two overrides, so the load must replace the list rather than add to it.
  read->Settings()->PieceOverrides = {{"x", "y"}, {"z", "w"}};
  ASSERT_TRUE(test::LoadBytes(*read, bytes));
  const TFXFrameProperty& r = *read->Settings();
  EXPECT_EQ(r.FileName, "f");
  EXPECT_EQ(r.Offset, 1.0f);
  EXPECT_EQ(r.Size, 50);
  ASSERT_EQ(r.PieceOverrides.size(), 1u);
  EXPECT_EQ(r.PieceOverrides[0].FileName, "u");
  EXPECT_TRUE(r.FitTiles);
  EXPECT_FALSE(r.FillContent);
  // Every cut of the data fails, except the one that ends after Size: older data.
  const std::size_t olderEnd = 4 + 8 + 6 + 4 + 8 + 7 + 4 + 8;
  // Plain cuts keep the stored lengths 75 and 57, so even the cut at 49 must fail.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_FALSE(test::LoadBytes(*read, part)) << cut;
  }
  std::vector<std::uint8_t> older(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(olderEnd));
  // Both lengths count their own four bytes, so rewriting them to 49 and 31 makes the cut a
  // complete record without overrides, FitTiles or FillContent.
  older[0] = static_cast<std::uint8_t>(olderEnd);        // the effect's sub-chunk
  older[18] = static_cast<std::uint8_t>(olderEnd - 18);  // the frame's sub-chunk
  ASSERT_TRUE(test::LoadBytes(*read, older));
  EXPECT_TRUE(read->Settings()->PieceOverrides.empty());
  EXPECT_EQ(read->Settings()->Size, 50);

  // A count of overrides that the bytes cannot hold.
  std::vector<std::uint8_t> hostile = bytes;
  // Bytes olderEnd + 4 to + 7 hold the override count. Setting its lowest byte to 0xFF and its
  // highest to 0x7F makes it 0x7F0000FF, far more entries than the remaining bytes hold, so the
  // load must be refused.
  hostile[olderEnd + 4] = 0xFF;
  hostile[olderEnd + 7] = 0x7F;
  EXPECT_FALSE(test::LoadBytes(*read, hostile));
}

TEST_F(FXFrameTest, RegistrationMakesAFrameFromItsGUID) {
  RegisterBitmapFX();
  // The frame is made through its registered creator, so it has none of SetUp's settings; its unit
  // must be the default centimetres rather than inches.
  const Ref<ITreeItem> made = test::MadeFromGUID(kFXFrameGUID);
  ASSERT_TRUE(made);
  auto* frame = dynamic_cast<TFXFrame*>(made->GetSelf());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetCaption(), "Rahmen");
  EXPECT_TRUE(made.As<IFileReferencesEx>());
  EXPECT_EQ(frame->Settings()->Unit, muCentimeters);
}

}  // namespace
}  // namespace ost
