/*
 * Tests the transformation effect, which leaves the pixels alone and changes only the picture's
 * matrix: moving, rotating, scaling or skewing it according to Mode. Each case resets the settings
 * and runs the one-effect tree on a grey picture through MatrixAfter. It then compares where the
 * matrix sends chosen points with a formula, using the row-vector convention of Apply. The random
 * rotation range comes from an injected source that TearDown clears. Broken values must either
 * yield a bitmap within kMaxSide or throw EBitmapException.
 */
#include "imaging/effects/FXTransformation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FXTestTools.h"
#include "imaging/effects/BitmapFXRandom.h"

namespace ost {
namespace {

using test::Picture;

class FXTransformationTest : public test::TOneEffectTest<TFXTransformation> {
 protected:
  void TearDown() override {
    // Clears the injected source, so a later test draws from the default again.
    SetBitmapFXRandom(nullptr);
    TOneEffectTest::TearDown();
  }
  // The matrix after the effect, applied to a W x H picture whose matrix was Start.
  TFloatMatrix MatrixAfter(int w, int h, const TFloatMatrix& start = IdentityMatrix) {
    Ref<IBitmap32> bitmap = Picture(w, h, 0xFF808080);
    TFloatMatrix matrix = start;
    test::ApplyTree(tree_, bitmap, matrix);
    // The width must stay as given, since only the matrix is meant to change.
    EXPECT_EQ(bitmap->GetWidth(), w) << "the pixels are not touched";
    return matrix;
  }
  TFXTransformationData& Data() { return effect_->Settings()->Data; }
};

// Where the matrix puts the point (x, y): row vector times matrix.
TFloatPoint Apply(const TFloatMatrix& m, float x, float y) {
  // The third row is the translation, added after the 2 x 2 part.
  return {x * m[0][0] + y * m[1][0] + m[2][0], x * m[0][1] + y * m[1][1] + m[2][1]};
}

void ExpectPoint(const TFloatMatrix& m, float x, float y, float ex, float ey, const char* why) {
  const TFloatPoint p = Apply(m, x, y);
  EXPECT_NEAR(p.X, ex, 1e-3) << why << " x of (" << x << "," << y << ")";
  EXPECT_NEAR(p.Y, ey, 1e-3) << why << " y of (" << x << "," << y << ")";
}

TEST_F(FXTransformationTest, ModesMovePointsAsTheirFormulasSay) {
  constexpr int kW = 20, kH = 10;
  struct Case {
    const char* why;
    void (*set)(TFXTransformationData&);
    // Where (x, y) goes.
    TFloatPoint (*expect)(float x, float y);
  };
  // Rotating 90 degrees about (10, 5) sends (0, 0) to (10 - 5, 5 + 10) = (5, 15). For the added
  // size, SizeX 15 gives the factor 1.5 = (20 + 10) / 20, while SizeY 5 leaves y unchanged, so the
  // added pixels are the stored value less 5.
  const Case cases[] = {
      {"move", [](TFXTransformationData& d) { d.Mode = 0, d.MoveX = 5, d.MoveY = -3; },
       [](float x, float y) { return TFloatPoint{x + 5, y - 3}; }},
      {"rotate 90 degrees about the centre",
       [](TFXTransformationData& d) { d.Mode = 1, d.RotateAngle = 90; },
       // about (10, 5); the matrix routines turn (1, 0) toward (0, -1)
       [](float x, float y) { return TFloatPoint{10 + (y - 5), 5 - (x - 10)}; }},
      {"rotate about the top-left corner",
       [](TFXTransformationData& d) { d.Mode = 1, d.RotateAngle = 180, d.RotateCenterX = 0, d.RotateCenterY = 0; },
       [](float x, float y) { return TFloatPoint{-x, -y}; }},
      {"scale by factors about the centre",
       [](TFXTransformationData& d) { d.Mode = 2, d.ScaleX = 2, d.ScaleY = 0.5f; },
       [](float x, float y) { return TFloatPoint{(x - 10) * 2 + 10, (y - 5) * 0.5f + 5}; }},
      {"scale to a size",
       [](TFXTransformationData& d) { d.Mode = 2, d.ScaleBySize = 1, d.SizeX = 30, d.SizeY = 5; },
       [](float x, float y) { return TFloatPoint{(x - 10) * 30 / 20 + 10, (y - 5) * 5 / 10 + 5}; }},
      {"scale by an added size (stored plus 5)",
       [](TFXTransformationData& d) { d.Mode = 2, d.ScaleBySize = 1, d.SizeRelative = 1, d.SizeX = 15, d.SizeY = 5; },
       [](float x, float y) { return TFloatPoint{(x - 10) * (10.0f / 20 + 1) + 10, y}; }},
      {"an unknown scale kind only centres",
       [](TFXTransformationData& d) { d.Mode = 2, d.ScaleBySize = 7, d.ScaleX = 3; },
       [](float x, float y) { return TFloatPoint{x, y}; }},
      {"skew sideways", [](TFXTransformationData& d) { d.Mode = 3, d.SkewX = 5, d.SkewY = 0; },
       // the bottom row (y = 10) moves the skew's 5 pixels against the top row
       [](float x, float y) { return TFloatPoint{x + 5 * y / 10, y}; }},
      {"skew downward", [](TFXTransformationData& d) { d.Mode = 3, d.SkewX = 0, d.SkewY = -4; },
       // the right column (x = 20) moves 4 pixels up against the left one
       [](float x, float y) { return TFloatPoint{x, y - 4 * x / 20}; }},
      {"an unknown mode", [](TFXTransformationData& d) { d.Mode = 9, d.MoveX = 5; },
       [](float x, float y) { return TFloatPoint{x, y}; }},
  };
  for (const Case& c : cases) {
    // Resetting to the default record keeps a field set by an earlier case out of the next one.
    Data() = TFXTransformationData{};
    c.set(Data());
    const TFloatMatrix m = MatrixAfter(kW, kH);
    // (20, 0) is a corner and (3, 7) an inner point off the centre, so both matrix axes and the
    // translation are checked.
    for (const TFloatPoint p : {TFloatPoint{0, 0}, TFloatPoint{20, 0}, TFloatPoint{3, 7}}) {
      const TFloatPoint e = c.expect(p.X, p.Y);
      ExpectPoint(m, p.X, p.Y, e.X, e.Y, c.why);
    }
  }
}

TEST_F(FXTransformationTest, OperationFollowsTheExistingTranslation) {
  Data().Mode = 2;
  Data().ScaleX = 2;
  Data().ScaleY = 2;
  TFloatMatrix start = IdentityMatrix;
  TranslateMatrix(start, 100, 50);
  // Baking leaves the translation; the scaling about the picture's centre (5, 5) follows it.
  const TFloatMatrix m = MatrixAfter(10, 10, start);
  ExpectPoint(m, 0, 0, (100 - 5) * 2 + 5, (50 - 5) * 2 + 5, "scaled after the move");
}

TEST_F(FXTransformationTest, DefaultScaleLeavesTheMatrixAlsoForOddSizes) {
  Data().Mode = 2;
  // Sizes 1 and 7 put the centre on a half pixel. The default factors of 1 must still give exactly
  // the identity.
  for (const int size : {1, 7, 10}) {
    const TFloatMatrix m = MatrixAfter(size, size + 2);
    EXPECT_EQ(m, IdentityMatrix) << size;
  }
}

TEST_F(FXTransformationTest, RandomRangeDrawsWholeDegreesFromTheInjectedSource) {
  Data().Mode = 1;
  Data().RotateAngle = 10;
  Data().RotateRandom = 40;
  Data().RotateCenterX = 0;
  Data().RotateCenterY = 0;
  // Staying at -1 would show that the source was never asked.
  int askedRange = -1;
  // A = 10 + 40 / 2 - 30 = 0 degrees: no rotation.
  SetBitmapFXRandom([&](std::int32_t range) {
    askedRange = range;
    return 30;
  });
  ExpectPoint(MatrixAfter(4, 4), 1, 0, 1, 0, "angle 0");
  // The range passed must be RotateRandom itself.
  EXPECT_EQ(askedRange, 40);
  // A = 10 + 20 - 0 = 30 degrees.
  SetBitmapFXRandom([](std::int32_t) { return 0; });
  const double a = 30 * M_PI / 180;
  // With the centre at the origin, the matrix routines send (1, 0) to (cos 30, -sin 30), about
  // (0.866, -0.5).
  ExpectPoint(MatrixAfter(4, 4), 1, 0, static_cast<float>(std::cos(a)), static_cast<float>(-std::sin(a)), "angle 30");
}

TEST_F(FXTransformationTest, DamagedSettingsBakeIntoABitmapOrAreRefused) {
  struct Case {
    std::uint8_t mode;
    // A pointer to member picks the field that matters for each mode, so one loop breaks MoveX,
    // ScaleX and SkewY in turn.
    float TFXTransformationData::*field;
  };
  const Case cases[] = {{0, &TFXTransformationData::MoveX},
                        {2, &TFXTransformationData::ScaleX},
                        {3, &TFXTransformationData::SkewY}};
  for (const float v : {1e30f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN()}) {
    for (const Case& c : cases) {
      Data() = TFXTransformationData{};
      Data().Mode = c.mode;
      Data().*c.field = v;
      Ref<IBitmap32> bitmap = Picture(4, 4, 0xFF808080);
      TFloatMatrix matrix = IdentityMatrix;
      try {
        // Called directly with the fourth argument true, where the ApplyTree helper passes false.
        ApplyBitmapFXTree(Ref<IInterface>(static_cast<IBitmapFXTree*>(tree_.get())), bitmap, matrix, true, 72, 1);
        EXPECT_LE(bitmap->GetWidth(), TBitmap32::kMaxSide) << int{c.mode} << " " << v;
      } catch (const EBitmapException&) {
        // refused as too large
      }
    }
  }
}

}  // namespace
}  // namespace ost
