// A class's metaclass outlives every static: objects freed while the process's statics are destroyed
// still ask their class for its name.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Object.h"

namespace ost {
namespace {

class TClassAskedWhileStaticsEnd : public TObject {
  OST_CLASS(TClassAskedWhileStaticsEnd, TObject)
};

// Made before the class's metaclass is first asked for, so destroyed after it would be.
struct TAsksAtExit {
  TClass Asked = nullptr;
  ~TAsksAtExit() {
    if (Asked && (Asked->ClassName() != "TClassAskedWhileStaticsEnd" || Asked->ClassParent() != TObject::StaticClass()))
      std::_Exit(3);
  }
};

TEST(ClassInfoLifetimeTest, AClassAnswersItsNameWhileStaticsAreDestroyed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static TAsksAtExit asks;
        asks.Asked = TClassAskedWhileStaticsEnd::StaticClass();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ost
