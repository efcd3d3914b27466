// German hyphenation for the calendar grid's event texts: Liang's pattern method over the patterns the
// program carries as the resource "HyphenLibGerman". German is the one language with patterns: a text
// in another language gets no break points from them (German patterns would break English words
// where English does not).
//
// Resource layout (little-endian): 4096 bytes with the pattern count of each bucket; then blocks of
// 16-bit DataSize, 16-bit BucketCount and DataSize bytes holding the patterns of the next BucketCount
// buckets in bucket order. A pattern is one byte L (the number of its letter bytes), then its letters
// in UTF-8 (lower-case letters, umlauts and "ß" among them, and "." for the word boundary) with level
// digits 1-9 between them, ending after the L-th letter byte plus one more byte when that byte is a
// digit. A pattern sits in bucket HyphenationHash(pattern) & 0xFFF.
//
// The module-wide table is loaded on first need; a failed load leaves it empty (no word gets break
// points) and is tried again on the next need. The loaded table never changes, so any thread may
// hyphenate.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Localizer.h"

namespace ost {

inline constexpr const char* kHyphenationResourceName = "HyphenLibGerman";
inline constexpr int kHyphenationBuckets = 4096;
// Longest word, in characters, that gets break points.
inline constexpr std::size_t kHyphenationMaxWordLength = 253;
// Letters that stay together at the start and at the end of a word.
inline constexpr std::size_t kHyphenationMinLetters = 2;

// CRC-16/MCRF4XX (reflected polynomial 0x8408, initial value 0xFFFF, no final exclusive-or) over Text
// with the level digits '1' to '9' skipped.
std::uint16_t HyphenationHash(std::string_view text);

class THyphenationPatterns {
 public:
  // Takes a copy of a resource of the layout above. False, and an empty table, when the bytes do not
  // hold that layout (a count, block or pattern running past its end, more than 4096 buckets).
  bool Load(const void* data, std::size_t size);
  bool IsLoaded() const { return !data_.empty(); }
  std::size_t PatternCount() const { return patternCount_; }

  // The first pattern (letters and digits) of Letters' bucket whose letters are Letters; empty when
  // there is none.
  std::string_view FindPattern(std::string_view letters) const;

  // Break points of a UTF-8 word: result[b] (b = 0 .. size-1) is true when a break is allowed before
  // byte b, which is always the start of a character. Letters match in lower case (simple Unicode
  // mapping, so "Ä" matches like "ä"); a byte that is no UTF-8 matches no pattern letter. At least
  // two characters stay on either side; words longer than kHyphenationMaxWordLength characters get
  // none.
  std::vector<bool> FindBreakPoints(std::string_view word) const;

 private:
  struct TBucket {
    std::uint8_t Count = 0;
    std::uint32_t Offset = 0;  // of the bucket's first pattern in data_
  };
  std::vector<std::uint8_t> data_;
  std::array<TBucket, kHyphenationBuckets> buckets_{};
  std::size_t patternCount_ = 0;
  std::size_t maxLetters_ = 0;
};

// The program's German patterns, loaded from the resource "HyphenLibGerman" on first need; nullptr
// while they cannot be loaded (the next call tries again).
std::shared_ptr<const THyphenationPatterns> GermanHyphenation();

// Break points of a UTF-8 word by the German patterns (as FindBreakPoints). All false when the
// patterns cannot be loaded.
std::vector<bool> GermanBreakPoints(std::string_view utf8Word);

// Word with "-" at each of its German break points ("Kalender" gives "Ka-len-der").
std::string HyphenateGerman(std::string_view utf8Word);

// Whether the program has hyphenation patterns for the language of LanguageID (a language ID's
// primary language: German of every region).
bool HasHyphenationPatterns(std::int32_t languageID);

// Break points of a UTF-8 word of the language of LanguageID (as FindBreakPoints): by its patterns,
// all false for a language without patterns or while they cannot be loaded.
std::vector<bool> BreakPointsInLanguage(std::string_view utf8Word, std::int32_t languageID);

}  // namespace ost
