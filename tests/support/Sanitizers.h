// Which sanitizer the tests are built with, for the few tests whose checks depend on it (GCC names
// it with a macro, Clang answers __has_feature).
#pragma once

#if defined(__has_feature)
#define OST_TEST_HAS_FEATURE(feature) __has_feature(feature)
#else
#define OST_TEST_HAS_FEATURE(feature) 0
#endif

namespace ost::test {

#if defined(__SANITIZE_ADDRESS__) || OST_TEST_HAS_FEATURE(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

#if defined(__SANITIZE_THREAD__) || OST_TEST_HAS_FEATURE(thread_sanitizer)
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif

}  // namespace ost::test

#undef OST_TEST_HAS_FEATURE
