#include "platform/FailureReport.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/SysUtils.h"

namespace ost {
namespace {

// The text of what is being handled: the system's message, what() of any other standard exception,
// the generic text for anything else and outside a handler.
TEST(FailureReportTest, CurrentExceptionTextNamesWhatIsHandled) {
  struct Case {
    std::function<void()> Raise;
    const char* Text;
  } const cases[] = {
      {[] { throw Exception("Die Datei fehlt"); }, "Die Datei fehlt"},
      {[] { throw std::runtime_error("kaputt"); }, "kaputt"},
      {[] { throw 42; }, SUnknownFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    try {
      c.Raise();
      FAIL() << "nothing raised";
    } catch (...) {
      EXPECT_EQ(CurrentExceptionText(), c.Text);
    }
  }
  EXPECT_EQ(CurrentExceptionText(), SUnknownFailure);
}

// One line on stderr with what failed and why, in one piece.
TEST(FailureReportTest, ACaughtFailureIsOneLineOnStderr) {
  ::testing::internal::CaptureStderr();
  try {
    throw Exception("Die Platte ist voll");
  } catch (...) {
    ReportCaughtFailure("Die Wiedergabe konnte nicht beendet werden");
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Die Wiedergabe konnte nicht beendet werden: Die Platte ist voll\n");
}

}  // namespace
}  // namespace ost
