#include "pages/Hyphenation.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "persistence/EmbeddedResources.h"
#include "platform/StringUtils.h"
#include "platform/Types.h"

namespace ost {

namespace {

bool IsLevelDigit(std::uint8_t c) { return c >= '1' && c <= '9'; }

// Length in bytes of the pattern starting at Text[0] (the letter-count byte included), or 0 when it
// runs past Size.
std::size_t PatternLength(const std::uint8_t* text, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t letters = text[0];
  std::size_t seen = 0;
  std::size_t i = 1;
  while (seen < letters) {
    if (i >= size) return 0;
    if (!IsLevelDigit(text[i])) ++seen;
    ++i;
  }
  if (i < size && IsLevelDigit(text[i])) ++i;
  return i;
}

std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

std::uint16_t HyphenationHash(std::string_view text) {
  std::uint16_t crc = 0xFFFF;
  for (char ch : text) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (IsLevelDigit(c)) continue;
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
  }
  return crc;
}

bool THyphenationPatterns::Load(const void* data, std::size_t size) {
  data_.clear();
  buckets_ = {};
  patternCount_ = 0;
  maxLetters_ = 0;
  if (data == nullptr || size < kHyphenationBuckets) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::vector<std::uint8_t> copy(bytes, bytes + size);
  std::array<TBucket, kHyphenationBuckets> buckets{};
  std::size_t patterns = 0;
  std::size_t maxLetters = 0;
  std::size_t bucket = 0;
  std::size_t pos = kHyphenationBuckets;
  while (size - pos > 1) {
    if (size - pos < 4) return false;
    const std::size_t dataSize = ReadU16(&copy[pos]);
    const std::size_t bucketCount = ReadU16(&copy[pos + 2]);
    pos += 4;
    if (size - pos < dataSize || bucketCount > kHyphenationBuckets - bucket) return false;
    const std::size_t end = pos + dataSize;
    for (std::size_t b = 0; b < bucketCount; ++b, ++bucket) {
      buckets[bucket].Count = copy[bucket];
      buckets[bucket].Offset = static_cast<std::uint32_t>(pos);
      for (std::size_t k = 0; k < copy[bucket]; ++k) {
        const std::size_t length = PatternLength(copy.data() + pos, end - pos);
        if (length == 0) return false;
        maxLetters = std::max<std::size_t>(maxLetters, copy[pos]);
        pos += length;
        ++patterns;
      }
    }
    pos = end;
  }
  // Buckets that no block reaches hold no patterns, whatever their count says.
  if (patterns == 0) return false;
  data_ = std::move(copy);
  buckets_ = buckets;
  patternCount_ = patterns;
  maxLetters_ = maxLetters;
  return true;
}

std::string_view THyphenationPatterns::FindPattern(std::string_view letters) const {
  if (!IsLoaded() || letters.empty() || letters.size() > maxLetters_) return {};
  const TBucket& bucket = buckets_[HyphenationHash(letters) & 0xFFF];
  std::size_t pos = bucket.Offset;
  for (std::size_t k = 0; k < bucket.Count; ++k) {
    // Every pattern was walked once by Load, so its length is known to fit.
    const std::size_t length = PatternLength(data_.data() + pos, data_.size() - pos);
    if (data_[pos] == letters.size()) {
      std::size_t j = 0;
      bool same = true;
      for (std::size_t i = pos + 1; i < pos + length && same; ++i) {
        if (IsLevelDigit(data_[i])) continue;
        same = static_cast<char>(data_[i]) == letters[j++];
      }
      if (same) return {reinterpret_cast<const char*>(&data_[pos + 1]), length - 1};
    }
    pos += length;
  }
  return {};
}

std::vector<bool> THyphenationPatterns::FindBreakPoints(std::string_view word) const {
  std::vector<bool> result(word.size(), false);
  if (!IsLoaded()) return result;
  // The dotted word in lower case, one character after the other; starts[k] is the byte where
  // character k of the dotted word begins (the boundary marks are characters 0 and last).
  std::string dotted = ".";
  std::vector<std::size_t> starts = {0};
  std::vector<std::size_t> wordStarts;
  for (std::size_t pos = 0; pos < word.size();) {
    wordStarts.push_back(pos);
    const char32_t cp = DecodeUtf8(word, pos);
    starts.push_back(dotted.size());
    // A byte that is no UTF-8 stands as a character no pattern holds.
    if (cp >= kInvalidUtf8Base)
      dotted += '\x7F';
    else
      AppendUtf8(dotted, LowerCaseChar(cp));
  }
  const std::size_t letters = wordStarts.size();
  if (letters > kHyphenationMaxWordLength || letters < 2 * kHyphenationMinLetters) return result;
  starts.push_back(dotted.size());
  dotted += '.';
  const std::size_t n = dotted.size();
  // levels[b]: the level of the gap before byte b of the dotted word. Patterns are whole UTF-8
  // characters, so a pattern only matches from a character start and its digits land on character
  // starts; a level after the last letter lands on n.
  std::vector<std::uint8_t> levels(n + 1, 0);
  for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
    const std::size_t start = starts[k];
    const std::size_t longest = std::min(n - start, maxLetters_);
    for (std::size_t length = 1; length <= longest; ++length) {
      const std::string_view pattern = FindPattern(std::string_view(dotted).substr(start, length));
      std::size_t bytes = 0;
      for (char c : pattern) {
        const auto u = static_cast<std::uint8_t>(c);
        if (IsLevelDigit(u))
          levels[start + bytes] = std::max<std::uint8_t>(levels[start + bytes], u - '0');
        else
          ++bytes;
      }
    }
  }
  // Word character j is dotted character j + 1; the first and last kHyphenationMinLetters stay
  // together.
  for (std::size_t j = kHyphenationMinLetters; j + kHyphenationMinLetters <= letters; ++j)
    result[wordStarts[j]] = (levels[starts[j + 1]] & 1) != 0;
  return result;
}

namespace {

std::mutex gGermanLock;
std::shared_ptr<const THyphenationPatterns> gGerman;

}  // namespace

std::shared_ptr<const THyphenationPatterns> GermanHyphenation() {
  std::lock_guard<std::mutex> lock(gGermanLock);
  if (!gGerman) {
    TResourceData resource;
    if (FindResourceData(0, kHyphenationResourceName, "RCDATA", resource)) {
      auto table = std::make_shared<THyphenationPatterns>();
      if (table->Load(resource.Data, resource.Size)) gGerman = std::move(table);
    }
  }
  return gGerman;
}

std::vector<bool> GermanBreakPoints(std::string_view utf8Word) {
  const auto table = GermanHyphenation();
  if (!table) return std::vector<bool>(utf8Word.size(), false);
  return table->FindBreakPoints(utf8Word);
}

bool HasHyphenationPatterns(std::int32_t languageID) { return (languageID & 0x3FF) == (kLanguageGerman & 0x3FF); }

std::vector<bool> BreakPointsInLanguage(std::string_view utf8Word, std::int32_t languageID) {
  if (!HasHyphenationPatterns(languageID)) return std::vector<bool>(utf8Word.size(), false);
  return GermanBreakPoints(utf8Word);
}

std::string HyphenateGerman(std::string_view utf8Word) {
  const std::vector<bool> points = GermanBreakPoints(utf8Word);
  std::string out;
  for (std::size_t b = 0; b < utf8Word.size(); ++b) {
    if (points[b]) out += '-';
    out += utf8Word[b];
  }
  return out;
}

}  // namespace ost
