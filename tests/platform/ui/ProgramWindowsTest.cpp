// The program windows' rules that need no display: which link addresses may be opened, and the
// opacity of a dialog fading out.
#include <gtest/gtest.h>

#include "platform/ui/ProgramWindows.h"
#include "platform/ui/URL.h"

namespace ost {
namespace {

TEST(URLTest, OnlyHttpAndHttpsAddressesWithAHostAreOpened) {
  struct Case {
    const char* Address;
    bool Openable;
  };
  const Case cases[] = {
      {"https://www.norvik.example", true},
      {"http://www.norvik.example/lang?de#top", true},
      {"HTTPS://WWW.NORVIK.EXAMPLE", true},
      {"https://user@host.example:8080/", true},
      {"", false},
      {"www.norvik.example", false},             // no scheme
      {"file:///etc/passwd", false},             // a local file
      {"/usr/bin/xterm", false},                 // a program
      {"javascript:alert(1)", false},
      {"ftp://host.example/", false},
      {"mailto:support@norvik.example", false},
      {"https://", false},                       // no host
      {"https:///path", false},
      {"https://user@/path", false},
      {"https://host.example/a b", false},       // a blank
      {"https://host.example/\n", false},        // a control character
      {"httpsx://host.example", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOpenableAddress(c.Address), c.Openable) << c.Address;
  EXPECT_FALSE(OpenAddress("file:///etc/passwd"));
}

TEST(FadeOutTest, OpacityFallsFromOpaqueToNothingOverHalfASecond) {
  struct Case {
    std::int64_t Elapsed;
    int Opacity;
  };
  const Case cases[] = {{-5, 255}, {0, 255}, {100, 204}, {250, 128}, {499, 1}, {500, 0}, {900, 0}};
  for (const Case& c : cases) EXPECT_EQ(FadeOutOpacity(c.Elapsed), c.Opacity) << c.Elapsed;
}

}  // namespace
}  // namespace ost
