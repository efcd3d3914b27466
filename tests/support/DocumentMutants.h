// Mutants of a document a tool wrote itself, for the whole-document tests of the loaders and tools:
// the document cut short, with bytes after its end, and with the words that give its structure
// (counts and sizes, found by the test's own walk of the layout) changed by small and large amounts
// or set to 0, -1, INT32_MIN and INT32_MAX. A loader takes a mutant as whole only when its bytes are
// those of the document as written (a change that happens to give the same word); everything else
// is refused. Seeded, so every run makes the same mutants.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/ToolRun.h"

namespace ost::test {

using TDocument = std::vector<std::uint8_t>;

struct TMutant {
  TDocument Bytes;
  std::string What;
};

// A word of the document that may be changed: its offset, and whether it may only grow (a string's
// byte count: a shorter string is a different text, not damage).
struct TMutableWord {
  std::size_t At;
  bool GrowOnly = false;
};

inline std::int32_t WordAt(const TDocument& bytes, std::size_t at) {
  std::int32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// The mutants: Cuts lengths of the document (every length when it is no longer, else a seeded
// choice that always includes the header's end and the last byte), the words changed, and bytes
// after the end.
inline std::vector<TMutant> MakeDocumentMutants(const TDocument& original, const std::vector<TMutableWord>& words,
                                                std::size_t cuts, std::uint32_t seed) {
  std::vector<TMutant> mutants;
  std::set<std::size_t> lengths;
  if (original.size() <= cuts) {
    for (std::size_t n = 0; n < original.size(); ++n) lengths.insert(n);
  } else {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> any(0, original.size() - 1);
    for (const std::size_t n : {std::size_t{0}, std::size_t{31}, std::size_t{32}, original.size() - 1})
      lengths.insert(n);
    while (lengths.size() < cuts) lengths.insert(any(random));
  }
  for (const std::size_t n : lengths)
    mutants.push_back({TDocument(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(n)),
                       "cut at " + std::to_string(n)});
  for (const TMutableWord& word : words) {
    for (const std::int64_t delta : {-1000000, -13, -4, -2, -1, 1, 2, 4, 12, 13, 1000000}) {
      if (word.GrowOnly && delta < 0) continue;
      TMutant m{original, "word at " + std::to_string(word.At) + " " + std::to_string(delta)};
      const auto value = static_cast<std::int32_t>(WordAt(original, word.At) + delta);
      std::memcpy(m.Bytes.data() + word.At, &value, 4);
      mutants.push_back(std::move(m));
    }
    if (word.GrowOnly) continue;
    for (const std::int32_t value : {0, -1, INT32_MIN, INT32_MAX}) {
      TMutant m{original, "word at " + std::to_string(word.At) + " = " + std::to_string(value)};
      std::memcpy(m.Bytes.data() + word.At, &value, 4);
      mutants.push_back(std::move(m));
    }
  }
  for (const std::size_t extra : {1, 12, 20}) {
    TMutant m{original, std::to_string(extra) + " bytes after the end"};
    m.Bytes.insert(m.Bytes.end(), extra, 0x43);
    mutants.push_back(std::move(m));
  }
  return mutants;
}

// Every mutant through Loads (true: taken as whole), which must take exactly the mutants equal to
// the original; then the tool through Run on every Stride-th mutant and on every one taken as whole:
// status 0 for those, otherwise status 1, nothing on stdout and one line on stderr that begins with
// Prefix + the file name Run was given. Answers how many mutants were taken as whole.
inline std::size_t CheckMutants(const std::vector<TMutant>& mutants, const TDocument& original,
                                const std::function<bool(const TDocument&)>& loads,
                                const std::function<TToolRun(const TDocument&, std::string& file)>& run,
                                const std::string& prefix, std::size_t stride) {
  std::size_t whole = 0;
  for (std::size_t i = 0; i < mutants.size(); ++i) {
    const TMutant& m = mutants[i];
    const bool same = m.Bytes == original;
    const bool read = loads(m.Bytes);
    EXPECT_EQ(read, same) << m.What;
    if (read) ++whole;
    if (i % stride != 0 && !read) continue;
    std::string file;
    const TToolRun r = run(m.Bytes, file);
    if (same) {
      EXPECT_EQ(r.Status, 0) << m.What << ": " << r.Err;
      continue;
    }
    EXPECT_EQ(r.Status, 1) << m.What << ": " << r.Err;
    EXPECT_EQ(r.Out, "") << m.What;
    EXPECT_EQ(r.Err.rfind(prefix + file + ": ", 0), 0u) << m.What << ": " << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << m.What << ": " << r.Err;
  }
  return whole;
}

}  // namespace ost::test
