// Helper processes of a test: this test program started afresh (fork, then exec at once), running
// only one helper test. A child that is only forked would go on in the sanitizer runtimes with
// whatever locks their background threads held at the fork, and now and then hangs or dies there
// before it does its part; a program started afresh has none of that.
//
// A helper test skips itself in an ordinary run:
//   TEST(RegistryHelper, SaveForever) {
//     if (!test::IsHelper("RegistryHelper.SaveForever")) GTEST_SKIP() << test::kOnlyAsHelper;
//     ...
//   }
// It runs in the HOME, XDG folders and TMPDIR of the test that started it (no temporary home of its
// own is made) and reads what it is given with HelperArgument. Its exit status is the test program's:
// 0 when the helper test passed.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>

namespace ost::test {

inline constexpr const char* kOnlyAsHelper = "runs only as a helper process of another test";

// Starts the helper test Test ("Suite.Name") with Arguments, passed in the environment; file
// descriptors opened without close-on-exec stay open in it. Answers its process id, or -1.
pid_t StartHelper(const std::string& test, const std::map<std::string, std::string>& arguments = {});

// Whether this process was started as the helper test Test.
bool IsHelper(const char* test);

// An argument of this helper process; "" when it was not given.
std::string HelperArgument(const std::string& name);

// Starts the helper test Test like StartHelper, with the writing end of a pipe as its argument
// "Ready", and waits until the helper says it is ready (SayHelperReady). Answers its process id; -1
// when it ended, or could not start, before that, with its wait status in Status.
pid_t StartHelperWhenReady(const std::string& test, std::map<std::string, std::string> arguments, int& status);

// In a helper started by StartHelperWhenReady: tells the test that it is ready.
void SayHelperReady();

// Waits for a helper process to end and answers its wait status (-1 when it cannot be waited for).
int WaitForHelper(pid_t pid);

}  // namespace ost::test
