#include "support/OggPages.h"

#include <cstdint>
#include <cstring>

namespace ost::test {

std::string TOggPage::Bytes() const {
  std::string page = Header.substr(0, 22) + std::string(4, '\0') + Header.substr(26) + Segments + Body;
  std::uint32_t crc = 0;
  for (const char c : page) {
    crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<char>(crc >> (8 * i));
  return page;
}

std::vector<std::size_t> TOggPage::PacketSizes() const {
  std::vector<std::size_t> sizes;
  std::size_t size = 0;
  for (const char lace : Segments) {
    size += static_cast<unsigned char>(lace);
    if (static_cast<unsigned char>(lace) < 255) {
      sizes.push_back(size);
      size = 0;
    }
  }
  return sizes;
}

std::vector<TOggPage> OggPages(const std::string& file) {
  std::vector<TOggPage> pages;
  for (std::size_t at = 0; at + 27 <= file.size();) {
    TOggPage page;
    page.Header = file.substr(at, 27);
    const std::size_t segments = static_cast<unsigned char>(page.Header[26]);
    page.Segments = file.substr(at + 27, segments);
    std::size_t body = 0;
    for (const char lace : page.Segments) body += static_cast<unsigned char>(lace);
    page.Body = file.substr(at + 27 + segments, body);
    at += 27 + segments + body;
    pages.push_back(page);
  }
  return pages;
}

std::string JoinOggPages(const std::vector<TOggPage>& pages) {
  std::string bytes;
  for (const TOggPage& page : pages) bytes += page.Bytes();
  return bytes;
}

std::string WithVorbisCodeLengthChanged(const std::string& file, int delta) {
  std::vector<TOggPage> pages = OggPages(file);
  if (pages.size() < 2) return {};
  const std::vector<std::size_t> sizes = pages[1].PacketSizes();
  if (sizes.size() < 2 || pages[1].Body.size() < sizes[0] + 17) return {};
  // The set-up header: its type and "vorbis", the count of codebooks less one, then the first
  // codebook: its sync pattern "BCV", 16 bits of dimensions, 24 bits of entries, and from the next
  // byte's lowest bit on: ordered, sparse, and five bits of each entry's code length less one (the
  // packet's bits are read from each byte's lowest one up).
  char* setup = pages[1].Body.data() + sizes[0];
  if (std::memcmp(setup, "\x05vorbis", 7) != 0 || std::memcmp(setup + 8, "BCV", 3) != 0) return {};
  const auto flags = static_cast<unsigned char>(setup[16]);
  if ((flags & 3) != 0) return {};
  const int length = ((flags >> 2) & 31) + 1 + delta;
  if (length < 1 || length > 32) return {};
  setup[16] = static_cast<char>((flags & ~(31u << 2)) | static_cast<unsigned>(length - 1) << 2);
  return JoinOggPages(pages);
}

}  // namespace ost::test
