#include "pages/Hyphenation.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "persistence/EmbeddedResources.h"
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
  if (!IsLoaded() || word.size() > kHyphenationMaxWordLength || word.size() < 2 * kHyphenationMinLetters)
    return result;
  std::string dotted;
  dotted.reserve(word.size() + 2);
  dotted += '.';
  for (char c : word) dotted += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  dotted += '.';
  const std::size_t n = dotted.size();
  // levels[k]: the level of the gap before dotted[k]; a level after the last letter lands on n.
  std::vector<std::uint8_t> levels(n + 1, 0);
  for (std::size_t start = 0; start < n; ++start) {
    const std::size_t longest = std::min(n - start, maxLetters_);
    for (std::size_t length = 1; length <= longest; ++length) {
      const std::string_view pattern = FindPattern(std::string_view(dotted).substr(start, length));
      std::size_t letters = 0;
      for (char c : pattern) {
        const auto u = static_cast<std::uint8_t>(c);
        if (IsLevelDigit(u))
          levels[start + letters] = std::max<std::uint8_t>(levels[start + letters], u - '0');
        else
          ++letters;
      }
    }
  }
  // Word character j sits at dotted[j + 1]; the first and last kHyphenationMinLetters stay together.
  for (std::size_t j = kHyphenationMinLetters; j + kHyphenationMinLetters <= word.size(); ++j)
    result[j] = (levels[j + 1] & 1) != 0;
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
  std::vector<bool> result(utf8Word.size(), false);
  const auto table = GermanHyphenation();
  if (!table) return result;
  // One byte per character: ASCII stays, anything else becomes a byte no pattern holds.
  std::string narrow;
  std::vector<std::size_t> starts;
  for (std::size_t b = 0; b < utf8Word.size(); ++b) {
    const auto c = static_cast<std::uint8_t>(utf8Word[b]);
    if ((c & 0xC0) == 0x80 && !starts.empty() && static_cast<std::uint8_t>(utf8Word[starts.back()]) >= 0xC0)
      continue;  // continuation byte of the character before
    starts.push_back(b);
    narrow += c < 0x80 ? static_cast<char>(c) : '\x7F';
  }
  const std::vector<bool> points = table->FindBreakPoints(narrow);
  for (std::size_t j = 0; j < points.size(); ++j)
    if (points[j]) result[starts[j]] = true;
  return result;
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
