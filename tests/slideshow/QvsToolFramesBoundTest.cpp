// "qvstool frames" refuses an output whose frames would take more memory than the largest page of
// "pwttool render", with one line naming the size, before it makes a frame of that size.
#include <gtest/gtest.h>

#include <string>

#include "QvsToolFixture.h"

namespace ost {
namespace {

namespace fs = std::filesystem;
using test::TToolRun;

class QvsToolFramesBoundTest : public test::TQvsToolTest {};

TEST_F(QvsToolFramesBoundTest, FramesRefusesAnOutputLargerThanItsMemoryBound) {
  WritePicture("rot.png", 0xFFE01010);
  ASSERT_EQ(Run("create liste.qvs rot.png").Status, 0);
  for (const char* size : {"16384x16384", "16384x8193", "12000x12000"}) {
    long peakKilobytes = 0;
    const TToolRun run = RunMeasured(std::string("frames liste.qvs ") + size + " 0 f-", peakKilobytes);
    EXPECT_EQ(run.Status, 1) << size;
    EXPECT_EQ(run.Err, std::string("qvstool: ") + size +
                           ": too large: frames of more than 134217728 pixels would take more than 3 GB\n");
    // Refused before a frame of that size is made (one would be a gigabyte or half of one).
    EXPECT_LT(peakKilobytes, 400 * 1024) << size;
  }
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_NE(entry.path().filename().string().rfind("f-", 0), 0u) << entry.path();
}

}  // namespace
}  // namespace ost
