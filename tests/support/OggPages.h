// The pages of an Ogg file as the container's layout gives them, for tests that make damaged files
// from good ones: each page's header, segment table and body, written back with its checksum made
// anew, so that only the damage a test makes is there. And the damage several tests share: a
// Vorbis code length changed in the set-up header.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ost::test {

// One page: the 27 bytes of its header (the checksum at 22), its segment table and its body.
struct TOggPage {
  std::string Header, Segments, Body;

  // The page's bytes, its checksum computed anew (CRC-32 of polynomial 0x04C11DB7 over the page with
  // the checksum's field zero, high bit first, stored little-endian).
  std::string Bytes() const;
  // The sizes of the packets that end on this page, by its lacing values (a packet continued from
  // the page before counts only with its part here).
  std::vector<std::size_t> PacketSizes() const;
};

std::vector<TOggPage> OggPages(const std::string& file);
std::string JoinOggPages(const std::vector<TOggPage>& pages);

// An Ogg Vorbis file as ffmpeg writes a short one (the identification header alone on the first page,
// the comment and set-up headers on the second) with the first code length of the set-up header's
// first codebook changed by Delta: that codebook's Huffman tree gets a gap (+1) or more codes than
// fit (-1), while the header keeps its layout. Empty when the file is not laid out so or its first
// codebook is ordered or sparse or the length would leave 1 to 32.
std::string WithVorbisCodeLengthChanged(const std::string& file, int delta);

}  // namespace ost::test
