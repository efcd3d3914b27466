/*
 * Reads and writes JPEG 2000 pictures through the JP2 codec calls, and turns codec result codes
 * into names and German messages. Loading opens a decoder that pulls the file's bytes through
 * ReadCallback, checks the stated size, may pick a reduced resolution, then receives decoded rows
 * through OutputCallback into the target's pixel buffer. Saving opens an encoder, sends the held
 * Settings and regions, then lets the codec pull rows through InputCallback and push encoded bytes
 * through WriteCallback into a byte vector. The callbacks reach the picture through the param
 * pointer and share its per-call fields (source_, pixels_, input_, output_, width_, height_),
 * which a guard object clears when the load or save ends.
 */
#include "platform/codecs/JPEG2000.h"
#include "platform/codecs/DecodeBudget.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ost {

// Any code maps to a name: -19 and 19 both index entry 19, "cJP2_Error_Invalid_Stream"; magnitudes
// past the table go to the switch.
std::string JP2ErrorName(JP2_Error code) {
  static constexpr const char* kNames[] = {
      "cJP2_Error_OK",
      "cJP2_Error_Failure_Malloc",
      "cJP2_Error_Failure_Read",
      "cJP2_Error_Failure_Write",
      "cJP2_Error_Invalid_Handle",
      "cJP2_Error_Invalid_Pointer",
      "cJP2_Error_Invalid_Number_Of_Components",
      "cJP2_Error_Invalid_Component_Index",
      "cJP2_Error_Invalid_Property_Value",
      "cJP2_Error_Invalid_Property_Key",
      "cJP2_Error_Invalid_Width",
      "cJP2_Error_Invalid_Height",
      "cJP2_Error_Invalid_Bits_Per_Sample",
      "cJP2_Error_Invalid_Tile_Arrangement",
      "cJP2_Error_Invalid_Colorspace",
      "cJP2_Error_Invalid_Component_Dimensions",
      "cJP2_Error_Invalid_Tile_Index",
      "cJP2_Error_Invalid_Resolution_Level",
      "cJP2_Error_Invalid_Wavelet_Filter_Combination",
      "cJP2_Error_Invalid_Stream",
      "cJP2_Error_Single_Value_For_All_Components",
      "cJP2_Error_Single_Value_For_All_Tiles",
      "cJP2_Error_Read_Only_Property",
      "cJP2_Error_Set_Only_Property",
      "cJP2_Error_Quality_Compression_Mode",
      "cJP2_Error_Decompression_Only_Property",
      "cJP2_Error_Compression_Only_Property",
      "cJP2_Error_Bits_Per_Sample_Too_High",
      "cJP2_Error_Input_Callback_Undefined",
      "cJP2_Error_Write_Callback_Undefined",
      "cJP2_Error_Read_Callback_Undefined",
      "cJP2_Error_Cannot_Find_Suitable_Grid",
      "cJP2_Error_Byte_Compression_Mode",
      "cJP2_Error_Requested_File_Size_Too_Small",
      "cJP2_Error_Invalid_Sample_Rate",
      "cJP2_Error_Not_Yet_Supported",
  };
  // The table has 36 entries (0 to 35); 36 and anything not listed below, e.g. 45, end in the
  // default with the signed code.
  const std::int64_t magnitude = std::abs(static_cast<std::int64_t>(code));
  if (magnitude < static_cast<std::int64_t>(std::size(kNames))) return kNames[magnitude];
  switch (magnitude) {
    case 37: return "cJP2_Error_Invalid_Quantization_Filter_Pair";
    case 38: return "cJP2_Error_Invalid_Precinct_Dimensions";
    case 39: return "cJP2_Error_ROI_Shift_Failed";
    case 40: return "cJP2_Error_Scale_Factor_Is_Too_Large";
    case 50: return "cJP2_Error_More_Bytes_Required";
    case 100: return "cJP2_Error_Fatal";
    default: return "Unbekannter Fehler:" + std::to_string(code);
  }
}

// Same lookup by magnitude as JP2ErrorName, with the German description wrapped in a
// "JPEG-2000-Fehler: " prefix.
std::string JP2ErrorText(JP2_Error code) {
  // By absolute value, as the names; the codes of the codec's own checks on its arguments and
  // settings read as what was wrong with them.
  static constexpr const char* kTexts[] = {
      "kein Fehler",
      "zu wenig Arbeitsspeicher",
      "die Datei kann nicht gelesen werden",
      "die Datei kann nicht geschrieben werden",
      "ungültiger Verweis auf den Codec",
      "ungültiger Zeiger",
      "ungültige Anzahl der Farbkanäle",
      "ungültige Nummer eines Farbkanals",
      "ungültiger Wert einer Einstellung",
      "unbekannte Einstellung",
      "ungültige Breite",
      "ungültige Höhe",
      "ungültige Bittiefe",
      "ungültige Aufteilung in Kacheln",
      "ungültiger Farbraum",
      "ungültige Größe eines Farbkanals",
      "ungültige Nummer einer Kachel",
      "ungültige Auflösungsstufe",
      "ungültige Kombination der Wavelet-Filter",
      "die Datei ist beschädigt oder unvollständig",
      "die Einstellung gilt nur für alle Farbkanäle zugleich",
      "die Einstellung gilt nur für alle Kacheln zugleich",
      "die Einstellung kann nur gelesen werden",
      "die Einstellung kann nur gesetzt werden",
      "im Modus mit fester Qualität nicht möglich",
      "die Einstellung gilt nur beim Lesen",
      "die Einstellung gilt nur beim Schreiben",
      "die Bittiefe ist zu hoch",
      "keine Funktion für die Bildzeilen angegeben",
      "keine Funktion zum Schreiben angegeben",
      "keine Funktion zum Lesen angegeben",
      "kein passendes Raster gefunden",
      "im Modus mit fester Dateigröße nicht möglich",
      "die gewünschte Dateigröße ist zu klein",
      "ungültige Abtastung",
      "diese Art von JPEG-2000-Datei wird nicht unterstützt",
  };
  const std::int64_t magnitude = std::abs(static_cast<std::int64_t>(code));
  std::string text;
  if (magnitude < static_cast<std::int64_t>(std::size(kTexts))) {
    text = kTexts[magnitude];
  } else {
    switch (magnitude) {
      case 37: text = "ungültige Kombination von Quantisierung und Filter"; break;
      case 38: text = "ungültige Größe der Bereiche (Precincts)"; break;
      case 39: text = "der bevorzugte Bildbereich kann nicht hervorgehoben werden"; break;
      case 40: text = "der Skalierungsfaktor ist zu groß"; break;
      case 50: text = "die Datei ist unvollständig"; break;
      case 100: text = "schwerer interner Fehler"; break;
      default: text = "unbekannter Fehler (Code " + std::to_string(code) + ")";
    }
  }
  return "JPEG-2000-Fehler: " + text;
}

// Any nonzero code raises, positive ones included.
void CheckJP2(JP2_Error code) {
  if (code != 0) throw EJPEG2000Exception(JP2ErrorText(code));
}

// The list holds at most kMaxRegionsOfInterest (16) regions: the 17th Add or InsertROI raises.
void TJP2ROIList::CheckRoom() const {
  if (regions_.size() >= kMaxRegionsOfInterest)
    throw Exception(Format(kTooManyRegions, {std::to_string(kMaxRegionsOfInterest)}));
}

void TJP2ROIList::Add(const TJP2ROI& region) {
  CheckRoom();
  regions_.push_back(region);
}

// Index may range from 0 to Count() inclusive; Count() appends at the end. A full list raises the
// room exception even when the index is also out of range.
void TJP2ROIList::InsertROI(int index, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  CheckRoom();
  if (index < 0 || index > Count()) throw Exception("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
  regions_.insert(regions_.begin() + index, TJP2ROI{a, b, c, d});
}

namespace {

// The picture's pixels come from and go to memory of the system's own allocator.
void* AllocateBlock(std::size_t size, void*) { return std::malloc(size); }
// Always reports success, since std::free has no failure to pass on.
std::int32_t FreeBlock(void* block, void*) {
  std::free(block);
  return 0;
}

// Decoded pictures of JPEG 2000 can be far denser than their bytes (empty code blocks cost almost
// nothing); 4096 pixels a byte still refuses a tiny file that claims a giant picture.
constexpr std::uint64_t kMaxPixelsPerByte = 4096;

// Keys read on load, in this order (3, 4 and 5 are the picture's own fields, 20 its colour flag).
constexpr short kLoadOrder[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 62, 60, 70, 21, 20, 61, 71, 72, 73, 74, 75};
// Settings read into Settings[key]; 15 replaces the value of 14.
constexpr short kKeptOnLoad[] = {6, 7, 8, 9, 10, 11, 12, 13, 14, 21, 60, 61, 62, 70, 71, 72, 73, 74, 75};

// The most wavelet levels (below Levels) that can be left out while the picture still covers the
// size Target shows it at: on both sides, or on one for a picture fitted inside its box. 0 when the
// target wants the picture as stored.
std::uint32_t ChooseReduction(std::int64_t width, std::int64_t height, std::int64_t levels, const TPictureTarget& target) {
  const std::int64_t wantW = target.DesiredWidth(), wantH = target.DesiredHeight();
  // A target with no positive size on either side gets the full picture.
  if (wantW <= 0 || wantH <= 0) return 0;
  const auto covers = [&](std::uint32_t r) {
    // Sizes round up, as the codec does, so a width of 4001 at r=2 counts as 1001, not 1000.
    const std::int64_t w = (width + (std::int64_t{1} << r) - 1) >> r, h = (height + (std::int64_t{1} << r) - 1) >> r;
    return target.FitsInsideDesired() ? w >= wantW || h >= wantH : w >= wantW && h >= wantH;
  };
  // The loop stops below levels and below 31, which keeps the shift inside the 64-bit range. With
  // levels 1 or less it returns 0.
  std::uint32_t reduction = 0;
  while (reduction + 1 < levels && reduction + 1 < 31 && covers(reduction + 1)) ++reduction;
  return reduction;
}

}  // namespace

// Defaults of a new picture for every key that SaveToBytes later reads from Settings.
TJPEG2000Image::TJPEG2000Image()
    : Settings{{6, 0},  {7, 0},  {8, 0},  {9, 1},  {10, 0}, {11, 0}, {12, 0}, {13, 0}, {14, 0},     {21, 0}, {22, 0},
               {60, 0}, {61, 0}, {62, 1}, {63, 10000}, {70, 2}, {71, 0}, {72, 5}, {73, 0}, {74, 0}, {75, 0}, {76, 1}} {}

std::uint64_t TJPEG2000Image::ReadCallback(std::uint8_t* buffer, std::uint64_t start, std::uint64_t count, void* param) {
  auto* self = static_cast<TJPEG2000Image*>(param);
  const std::span<const std::uint8_t> bytes = self->source_->Bytes();
  // A start at or past the end copies nothing; answering 0 tells the codec the stream is
  // exhausted.
  if (start >= bytes.size()) return 0;
  // Example: 1000 bytes, start 900, count 256 copies 100 and answers 100.
  count = std::min<std::uint64_t>(count, bytes.size() - start);  // only the bytes that exist
  std::memcpy(buffer, bytes.data() + start, count);
  self->Progress();
  return count;
}

std::int32_t TJPEG2000Image::OutputCallback(const std::uint8_t* data, std::int16_t component, std::uint32_t row,
                                            std::uint32_t column, std::uint32_t count, void* param) {
  auto* self = static_cast<TJPEG2000Image*>(param);
  // Column is checked before width_ - column is computed, so that unsigned subtraction cannot
  // wrap. Only components 0 to 2 are accepted; any other yields a nonzero code that fails the
  // decode.
  if (row >= self->height_ || column > self->width_ || count > self->width_ - column || component < 0 || component > 2)
    return -2;
  // A row handed out of a cancelled decode ends it (LoadFromSource raises the cancel).
  if (DecodeCancelled()) return -2;
  // Rows are width_ pixels apart in the target's buffer.
  TColor32* out = self->pixels_ + static_cast<std::size_t>(row) * self->width_ + column;
  if (self->Colour) {
    // Red sits at bit 16, green at 8, blue at 0. Example: component 1 gives shift 8, and keep
    // clears only bits 8 to 15.
    const int shift = 16 - 8 * component;  // component 0 red, 1 green, 2 blue
    const TColor32 keep = ~(TColor32{0xFF} << shift);
    // Each component call replaces one byte and keeps the rest, so three calls build a pixel on
    // top of the black fill LoadFromSource wrote.
    for (std::uint32_t i = 0; i < count; ++i) out[i] = (out[i] & keep) | TColor32{data[i]} << shift;
  } else {
    // A grey sample sets all three channels at once.
    for (std::uint32_t i = 0; i < count; ++i) out[i] = Color32(data[i], data[i], data[i]);
  }
  self->Progress();
  return 0;
}

std::int32_t TJPEG2000Image::InputCallback(std::uint8_t* destination, std::int16_t component, std::uint32_t row,
                                           std::uint32_t column, std::uint32_t count, void* param) {
  auto* self = static_cast<TJPEG2000Image*>(param);
  // Same bounds rules as OutputCallback, against the picture being saved.
  if (row >= self->height_ || column > self->width_ || count > self->width_ - column || component < 0 || component > 2)
    return -2;
  const TColor32* in = self->input_ + static_cast<std::size_t>(row) * self->width_ + column;
  if (self->Colour) {
    const int shift = 16 - 8 * component;
    // The shift picks the component's byte; the cast drops the bytes above it.
    for (std::uint32_t i = 0; i < count; ++i) destination[i] = static_cast<std::uint8_t>(in[i] >> shift);
  } else {
    for (std::uint32_t i = 0; i < count; ++i)
      destination[i] = static_cast<std::uint8_t>((BlueComponent(in[i]) + GreenComponent(in[i]) + RedComponent(in[i])) / 3);
  }
  self->Progress();
  return 0;
}

std::int32_t TJPEG2000Image::WriteCallback(const std::uint8_t* buffer, std::uint64_t offset, std::uint64_t count,
                                           void* param) {
  auto* self = static_cast<TJPEG2000Image*>(param);
  try {
    std::vector<std::uint8_t>& out = *self->output_;
    // The codec may write at any offset. Growing the vector to offset + count zero-fills any gap,
    // and a later write fills it.
    if (offset + count > out.size()) out.resize(offset + count);
    std::memcpy(out.data() + offset, buffer, count);
  } catch (...) {
    // No exception may cross the codec's C frames; -3 makes the codec fail the write.
    return -3;
  }
  self->Progress();
  return 0;
}

void TJPEG2000Image::LoadFromSource(const TPictureSource& source, TPictureTarget& target) {
  // Ends the decoder and clears the borrowed pointers on every way out, exceptions included, so no
  // stale source or pixel pointer outlives the call.
  struct TLoad {
    TJPEG2000Image* Self;
    JP2_Decomp_Handle Handle = nullptr;
    ~TLoad() {
      if (Handle) JP2_Decompress_End(Handle);
      Self->source_ = nullptr;
      Self->pixels_ = nullptr;
    }
  } load{this};
  CheckDecodeCancelled("JPEG-2000");
  // Must be set before JP2_Decompress_Start, which already reads the stream through ReadCallback.
  source_ = &source;
  CheckJP2(JP2_Decompress_Start(&load.Handle, AllocateBlock, nullptr, FreeBlock, nullptr, ReadCallback, this));
  JP2_Property_Value width = 0, height = 0, value = 0;
  CheckJP2(JP2_Decompress_GetProp(load.Handle, kJP2PropWidth, &width, -1, 0));
  CheckJP2(JP2_Decompress_GetProp(load.Handle, kJP2PropHeight, &height, -1, 0));
  // The stated size is checked against the file's byte count and kMaxPixelsPerByte before any
  // reduction or allocation.
  CheckPictureSize("JPEG-2000", width, height, source.Bytes().size(), kMaxPixelsPerByte);
  // A picture shown smaller than stored is decoded from the smaller wavelet levels alone, as small
  // as still covers the size it is shown at; the budget applies to what is decoded.
  JP2_Property_Value levels = 1;
  // Starts at 1 so ChooseReduction has a sane value; the codec overwrites it.
  CheckJP2(JP2_Decompress_GetProp(load.Handle, kJP2PropResolutionLevels, &levels, -1, 0));
  if (const std::uint32_t reduction = ChooseReduction(width, height, levels, target); reduction > 0) {
    CheckJP2(JP2_Decompress_SetProp(load.Handle, kJP2PropReduction, reduction));
    // With a reduction, width and height are replaced by the size the decode will actually hand
    // out, and everything below uses that size.
    CheckJP2(JP2_Decompress_GetProp(load.Handle, kJP2PropDecodedWidth, &width, -1, 0));
    CheckJP2(JP2_Decompress_GetProp(load.Handle, kJP2PropDecodedHeight, &height, -1, 0));
  }
  CheckDecodeBudget("JPEG-2000", width, height, target);
  width_ = static_cast<std::uint32_t>(width);
  height_ = static_cast<std::uint32_t>(height);
  // The buffer belongs to the target; pixels_ only borrows it until the guard clears it.
  pixels_ = target.Allocate(static_cast<int>(width), static_cast<int>(height));
  // Black first, so any channel the codec never delivers stays black and OutputCallback's byte
  // masks start from a known value.
  std::fill(pixels_, pixels_ + static_cast<std::size_t>(width_) * height_, clBlack32);
  // The parameter is set before the callback, so the callback never runs without its picture
  // pointer.
  CheckJP2(JP2_Decompress_SetProp(load.Handle, kJP2PropOutputParam, reinterpret_cast<JP2_Property_Value>(this)));
  CheckJP2(JP2_Decompress_SetProp(load.Handle, kJP2PropOutputCallback, reinterpret_cast<JP2_Property_Value>(&OutputCallback)));
  for (const short key : kLoadOrder) {
    // Key 3 is read with component -1, every other key with component 0. Any nonzero result aborts
    // the load.
    CheckJP2(JP2_Decompress_GetProp(load.Handle, key, &value, -1, key == kJP2PropComponents ? -1 : 0));
    switch (key) {
      case kJP2PropComponents: Components = static_cast<std::uint16_t>(value); break;
      case kJP2PropBitsPerSample: BitsPerSample = static_cast<std::int32_t>(value); break;
      case kJP2PropSignedSamples: SignedSamples = static_cast<std::uint8_t>(value); break;
      case kJP2PropColourSpace:
        // A colour space other than 10 or 20 leaves Colour as it was.
        if (value == kJP2ColourSpaceGrey) Colour = false;
        else if (value == kJP2ColourSpaceColour) Colour = true;
        break;
      // Key 15 is stored under key 14, which SaveToBytes writes back as 14 and, with WriteKey15,
      // as 15.
      case 15: Settings[14] = value; break;
      default:
        if (std::find(std::begin(kKeptOnLoad), std::end(kKeptOnLoad), key) != std::end(kKeptOnLoad)) Settings[key] = value;
    }
  }
  // Decoding is skipped when cancelled while the header was read.
  CheckDecodeCancelled("JPEG-2000");
  const JP2_Error decoded = JP2_Decompress_Image(load.Handle);
  // Checked before the decode result, so a decode ended by cancellation raises the cancel rather
  // than the codec error OutputCallback caused.
  CheckDecodeCancelled("JPEG-2000");
  CheckJP2(decoded);
}

std::vector<std::uint8_t> TJPEG2000Image::SaveToBytes(const TPictureView& picture) {
  // Rejects the picture before any codec state is touched.
  if (picture.Width <= 0 || picture.Height <= 0 || !picture.Pixels)
    throw EInvalidGraphic("Ein leeres Bild kann nicht gespeichert werden");
  std::vector<std::uint8_t> out;
  // Ends the encoder and clears input_ and output_ on every exit. It is declared after out, so it
  // runs before out is destroyed.
  struct TSave {
    TJPEG2000Image* Self;
    JP2_Comp_Handle Handle = nullptr;
    ~TSave() {
      if (Handle) JP2_Compress_End(Handle);
      Self->input_ = nullptr;
      Self->output_ = nullptr;
    }
  } save{this};
  // The component count follows Colour: 3 for colour, 1 for grey, as InputCallback expects.
  Components = Colour ? 3 : 1;
  input_ = picture.Pixels;
  output_ = &out;
  // InputCallback checks its bounds against these fields, so they must match picture before
  // encoding.
  width_ = static_cast<std::uint32_t>(picture.Width);
  height_ = static_cast<std::uint32_t>(picture.Height);
  CheckJP2(JP2_Compress_Start(&save.Handle, AllocateBlock, nullptr, FreeBlock, nullptr, static_cast<short>(Components)));
  // Every setting goes to the whole picture (tile -1); component defaults to 0.
  const auto set = [&](short key, JP2_Property_Value v, short component = 0) {
    CheckJP2(JP2_Compress_SetProp(save.Handle, key, v, -1, component));
  };
  // Keys whose held value is 0 are not sent at all.
  const auto setWhenNotZero = [&](short key) {
    if (Settings[key] != 0) set(key, Settings[key]);
  };
  set(kJP2PropWidth, picture.Width);
  set(kJP2PropHeight, picture.Height);
  // Samples are always written as unsigned 8-bit, per component, whatever BitsPerSample the
  // picture was loaded with.
  for (short c = 0; c < static_cast<short>(Components); ++c) set(kJP2PropBitsPerSample, 8, c);
  for (short c = 0; c < static_cast<short>(Components); ++c) set(kJP2PropSignedSamples, 0, c);
  set(9, Settings[9]);
  setWhenNotZero(12);
  setWhenNotZero(13);
  setWhenNotZero(14);
  // Key 15 gets the value held under 14, the reverse of the mapping on load.
  if (WriteKey15) set(15, Settings[14]);
  for (int i = 0; i < ROIs.Count(); ++i) {
    const TJP2ROI& r = ROIs.GetROI(i);
    CheckJP2(JP2_Compress_SetROI(save.Handle, r.A, r.B, r.C, r.D));
    // The enhance factor is sent again after every region; with no regions neither call is made.
    CheckJP2(JP2_Compress_SetROI_Enhance(save.Handle, ROIs.EnhanceFactor));
  }
  set(60, Settings[60]);
  set(70, Settings[70]);
  set(21, Settings[21]);
  setWhenNotZero(22);
  set(63, Settings[63]);
  set(kJP2PropColourSpace, Colour ? kJP2ColourSpaceColour : kJP2ColourSpaceGrey);
  set(61, Settings[61]);
  set(71, Settings[71]);
  set(76, Settings[76]);
  set(72, Settings[72]);
  setWhenNotZero(73);
  setWhenNotZero(74);
  setWhenNotZero(75);
  set(kJP2PropWriteParam, reinterpret_cast<JP2_Property_Value>(this));
  set(kJP2PropWriteCallback, reinterpret_cast<JP2_Property_Value>(&WriteCallback));
  set(kJP2PropInputParam, reinterpret_cast<JP2_Property_Value>(this));
  set(kJP2PropInputCallback, reinterpret_cast<JP2_Property_Value>(&InputCallback));
  // This call drives InputCallback for the rows and WriteCallback for the bytes; on success out
  // holds the whole file.
  CheckJP2(JP2_Compress_Image(save.Handle));
  return out;
}

}  // namespace ost
