// Encoded file names: a picture that was known only by its own name, size and extension is stored
// as "?" followed by three fields, each ended by "?" (the last by the end of the text): the name,
// the size in decimal digits and the extension. In every field each character below 128 is stored
// as its code + 128 and each character from 128 to 255 as its code - 128 (bit 7 flipped);
// characters from 256 up stay. Texts are UTF-8; the flip works on code points.
#pragma once

#include <cstdint>
#include <string>

namespace ost {

// Flips bit 7 of every character below 256; applying it twice gives the text back.
std::string FlipBit7(const std::string& text);
// Field = Text up to the first "?" (all of it without one), decoded by FlipBit7; Text keeps what
// follows that "?" ("" without one).
void TakeEncodedField(std::string& text, std::string& field);
// Splits an encoded name. False (all outputs cleared) unless Text begins with "?". A size field
// that is no decimal Int64 raises EConvertError.
bool DecodeEncodedFileName(const std::string& text, std::string& name, std::int64_t& size, std::string& ext);
// The encoded form of Name, Size and Ext.
std::string EncodeFileName(const std::string& name, std::int64_t size, const std::string& ext);
// The extension an encoded name stores, otherwise the extension of FileName with its dot.
std::string GetEncodedFileExt(const std::string& fileName);

}  // namespace ost
