/*
 * Writes and reads the font record and the rectangle of doubles on the chunked stream, and binds
 * the file-backed class to the shared open, commit and finish functions. The font writer builds
 * the whole record in memory and writes its length before it, so the reader can check that outer
 * length against the bytes left in the stream before it parses the inner fields.
 * SaveZirpStreamFile fixes the order of steps: create the file stream, open the chunked stream
 * over it, let the callback write, finish the header, then commit or abandon the file.
 */
#include "persistence/ZirpStreamWinTypes.h"

#include <cstring>
#include <vector>

#include "platform/Encoding.h"
#include "platform/Streams.h"

namespace ost {
namespace {

// The length word that means "no font"; the reader leaves the optional empty when it meets it.
constexpr std::int32_t kNoFont = -1;
// Length, colour, name length, size and style around the name.
constexpr std::int32_t kFontRecordFixed = 17;

void Append(std::vector<std::uint8_t>& out, const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), p, p + n);
}

std::int32_t TakeInt(const std::vector<std::uint8_t>& block, std::size_t at) {
  std::int32_t v;
  std::memcpy(&v, block.data() + at, 4);
  return v;
}

}  // namespace

void WriteFontToZirpStream(IZirpStream& stream, const std::optional<TFontRecord>& font) {
  if (!font) {
    stream.WriteInteger(kNoFont);
    return;
  }
  const std::string& name = font->Name;
  // Rejects names whose record length would overflow 32 bits; a 5-byte name gives nameLength 8 and
  // length 25.
  if (name.size() > static_cast<std::size_t>(INT32_MAX - kFontRecordFixed - 3)) stream.RaiseError(zeWriteError);
  const std::int32_t nameLength = static_cast<std::int32_t>(name.size()) + 3;
  const std::int32_t length = kFontRecordFixed + nameLength;
  std::vector<std::uint8_t> block;
  block.reserve(static_cast<std::size_t>(length));
  // The block repeats the length as its first field; the reader starts at offset 4 and relies only
  // on the outer copy.
  Append(block, &length, 4);
  Append(block, &font->Color, 4);
  Append(block, &nameLength, 4);
  Append(block, "\xEF\xBB\xBF", 3);
  Append(block, name.data(), name.size());
  Append(block, &font->Size, 4);
  const std::uint8_t style = font->Style;
  Append(block, &style, 1);
  stream.WriteInteger(length);
  stream.WriteBuffer(block.data(), length);
}

void ReadFontFromZirpStream(IZirpStream& stream, std::optional<TFontRecord>& font) {
  // Cleared first, so both the -1 marker and a raised error leave Font empty.
  font.reset();
  const std::int32_t length = stream.ReadInteger();
  if (length == kNoFont) return;
  // The length is checked against the bytes left in the stream before the buffer is allocated.
  if (length < kFontRecordFixed || length > stream.GetSize() - stream.GetPosition()) stream.RaiseError(zeReadError);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(length));
  stream.ReadBuffer(block.data(), length);
  TFontRecord f;
  f.Color = TakeInt(block, 4);
  const std::int32_t nameLength = TakeInt(block, 8);
  // The name must leave room for the 17 fixed bytes: with length 25, M is at most 8, the size is
  // read from bytes 20 to 23 and the style from byte 24.
  if (nameLength < 0 || nameLength > length - kFontRecordFixed) stream.RaiseError(zeReadError);
  const std::string_view name(reinterpret_cast<const char*>(block.data()) + 12, static_cast<std::size_t>(nameLength));
  if (name.size() >= 3 && name.substr(0, 3) == "\xEF\xBB\xBF")
    f.Name = SanitizeUtf8(name.substr(3));
  else
    f.Name = AnsiToUtf8(name);
  const std::size_t tail = 12 + static_cast<std::size_t>(nameLength);
  f.Size = TakeInt(block, tail);
  // Unknown style bits are masked off, so only the four known styles come back.
  f.Style = block[tail + 4] & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
  font = std::move(f);
}

// Left, Top, Right, Bottom as 32 raw bytes; ReadDoubleRect takes them back in the same order.
void TZirpStreamWinTypes::WriteDoubleRect(const TDoubleRect& r) {
  const double v[4] = {r.Left, r.Top, r.Right, r.Bottom};
  WriteBuffer(v, sizeof v);
}

TDoubleRect TZirpStreamWinTypes::ReadDoubleRect() {
  double v[4];
  ReadBuffer(v, sizeof v);
  return {v[0], v[1], v[2], v[3]};
}

TZirpFileWinTypes::TZirpFileWinTypes(const std::string& fileName, std::uint8_t mode) {
  OpenZirpFile(*this, fileName, mode);
}

TZirpFileWinTypes::~TZirpFileWinTypes() { FinishZirpFile(*this); }

void TZirpFileWinTypes::Commit() { CommitZirpFile(*this); }

bool SaveZirpStreamFile(const std::string& fileName, const std::function<bool(TZirpStreamWinTypes&)>& write,
                        std::string* error) {
  // The file stream is created outside the main try, so an open failure reports its own message
  // before any chunked stream exists.
  TSafeFileStream* file = nullptr;
  try {
    file = New<TSafeFileStream>(fileName, false);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  TZirpStreamWinTypes zirp;
  bool ok = false;
  try {
    zirp.OpenOwned(file, zmCreate, true);
    ok = write(zirp);
    // Finish runs even when the callback answered false; ok stays false if either step failed.
    ok = zirp.Finish() && ok;
  } catch (...) {
    // The file is not replaced; its stream's error text goes to the caller below.
    ok = false;
  }
  // The new file takes the old one's place only when it is whole; a reader never sees a partial one.
  if (ok)
    ok = file->Commit();
  else
    file->Abandon();
  if (error) *error = file->ErrorText();
  // Detach comes after the last use of file because the owning stream frees it.
  zirp.Detach();
  return ok;
}

}  // namespace ost
