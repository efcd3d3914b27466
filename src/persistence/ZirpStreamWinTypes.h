// The chunked stream with the user-interface value kinds: the font record and the rectangle of
// doubles. This is the class most writers and readers create.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/FontTypes.h"
#include "persistence/ZirpStreamImp.h"
#include "platform/Geometry.h"

namespace ost {

// What the stream keeps of a font: name, size in points, the platform's 32-bit colour, styles.
struct TFontRecord {
  std::string Name;
  std::int32_t Size = 0;
  std::int32_t Color = 0;
  TFontStyles Style = 0;
  friend bool operator==(const TFontRecord&, const TFontRecord&) = default;
};

// The font record: length L (-1: no font), then L bytes: L again, colour, name length M, the name
// (UTF-8 mark and text), size, style byte; L = 17 + M.
void WriteFontToZirpStream(IZirpStream& stream, const std::optional<TFontRecord>& font);
// Replaces Font by the stored one (nothing for -1). A record that does not fit its own length or
// the stream raises EZirpError -8.
void ReadFontFromZirpStream(IZirpStream& stream, std::optional<TFontRecord>& font);

class TZirpStreamWinTypes : public TZirpStream {
  OST_CLASS(TZirpStreamWinTypes, TZirpStream)

 public:
  using TZirpStream::TZirpStream;

  void WriteFont(const std::optional<TFontRecord>& font) { WriteFontToZirpStream(*this, font); }
  void ReadFont(std::optional<TFontRecord>& font) { ReadFontFromZirpStream(*this, font); }
  void WriteDoubleRect(const TDoubleRect& r);
  TDoubleRect ReadDoubleRect();
  void ReadDoubleRectInto(TDoubleRect& r) { r = ReadDoubleRect(); }
};

class TZirpFileWinTypes : public TZirpStreamWinTypes {
  OST_CLASS(TZirpFileWinTypes, TZirpStreamWinTypes)

 public:
  TZirpFileWinTypes() = default;
  // As TZirpFile.
  TZirpFileWinTypes(const std::string& fileName, std::uint8_t mode);
  ~TZirpFileWinTypes() override;

  // As CommitZirpFile.
  void Commit();
};

// Writes a new chunked-stream file through Write into a temporary file that takes FileName's place
// only when whole; False on any error (an existing file then stays as it was), with Error (when given)
// set to why where the system said it ("No space left on device").
bool SaveZirpStreamFile(const std::string& fileName, const std::function<bool(TZirpStreamWinTypes&)>& write,
                        std::string* error = nullptr);

}  // namespace ost
