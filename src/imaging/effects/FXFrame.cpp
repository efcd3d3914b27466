/*
 * Stores the frame effect's settings and draws the frame. Apply bakes the matrix, reads the
 * definition through ReadDefinition and loads each piece once per call into a cache keyed by piece
 * key, scaled from the piece resolution to the effect's resolution and Size. It then sizes a
 * canvas as the picture plus the edge pieces and twice the offset, widened when FitTiles is set,
 * and draws the content or a cleared background, the picture, the tiled edges and the single
 * pieces in that order. Layout failures throw EFrameLayout inside Apply, which then puts the
 * source picture back. ReplaceFileName records renamed pieces in PieceOverrides, and Apply looks
 * there before it searches the effect folders.
 */
#include "imaging/effects/FXFrame.h"

#include <cmath>
#include <limits>
#include <optional>

#include "framework/IniText.h"
#include "framework/MeasurementUnits.h"
#include "framework/StringListImp.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/PictureAccessTools.h"
#include "imaging/effects/BitmapFXTools.h"
#include "persistence/FileAccessTools.h"

namespace ost {
namespace {

constexpr TGUID kFrameKind{"{E6E405EB-DDBE-4449-A873-6830B8D3C70B}"};
// The pieces are drawn for this resolution.
constexpr double kPieceResolution = 96;
// Each stored override holds two strings of at least their 4-byte length.
constexpr std::int32_t kMinOverrideBytes = 8;

// Thrown inside Apply when the frame cannot be laid out; the picture then stays as it was.
struct EFrameLayout {};

bool IsPackageName(const std::string& name) { return !name.empty() && name[0] == '|'; }

// Keeps everything up to and including the last '/', so "a/b/x.ini" gives "a/b/"; a name without
// '/' gives an empty folder.
std::string FolderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// Round(Value) as a whole number of pixels; the layout gives up on values no bitmap can have.
std::int32_t Pixels(double value) {
  // The negated test also throws for NaN; the bound is 2^30, so 1073741823.6 throws while -5000.4
  // gives -5000.
  if (!(std::fabs(value) < 1 << 30)) throw EFrameLayout{};
  return static_cast<std::int32_t>(Round(value));
}

// The definition's text through the file-access service, searched also in the document's folder.
std::optional<TIniText> ReadDefinition(const std::string& fileName, const std::string& documentFolder) {
  if (fileName.empty()) return std::nullopt;
  TOwned<TStream> stream;
  try {
    // The extended service is preferred because it accepts the document's folder as a search path;
    // the plain service opens the name without it.
    if (const Ref<IFileAccessExtended> extended = GetFileAccessExtended()) {
      TFileAccessOptionsV1 options;
      if (!documentFolder.empty()) options.SearchPaths.push_back(documentFolder);
      stream = extended->OpenStreamEx(fileName, &options);
    } else {
      stream = GetFileAccess()->OpenStream(fileName);
    }
    if (!stream) return std::nullopt;
    std::string text;
    char buffer[4096];
    // Reads 4096-byte blocks until Read returns zero or a negative count.
    for (std::int32_t n; (n = stream->Read(buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    // The ini text keeps the file name so that PieceName can resolve values relative to it.
    return TIniText(text, fileName);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The piece file a key's value names in the list of a definition: beside the definition, or in
// its package.
std::string PieceName(const TIniText& ini, const std::string& value) {
  // For "frames/gold.ini" and value "t.png" this gives "frames/t.png"; for a "|" definition it
  // gives "|t.png".
  return IsPackageName(ini.FileName()) ? "|" + value : FolderOf(ini.FileName()) + value;
}

// Draws Piece along the run from Start to End (exclusive) at the fixed coordinate Across: whole
// pieces while they fit, then the piece's leading part for the rest.
void TileRun(const Ref<IBitmap32>& target, const Ref<IBitmap32>& piece, bool horizontal, std::int32_t start,
             std::int32_t end, std::int32_t across) {
  if (!piece) return;
  const std::int32_t step = horizontal ? piece->GetWidth() : piece->GetHeight();
  if (step <= 0) return;
  for (std::int32_t pos = start; pos < end; pos += step) {
    // The last copy is cut: with step 30, start 10 and end 75, copies land at 10 and 40 whole and
    // at 70 with length 5.
    const std::int32_t length = std::min(step, end - pos);
    const TRect part = horizontal ? TRect{0, 0, length, piece->GetHeight()} : TRect{0, 0, piece->GetWidth(), length};
    if (horizontal) {
      target->Draw(pos, across, part, piece);
    } else {
      target->Draw(across, pos, part, piece);
    }
  }
}

// Fills Area with copies of Piece from its top-left corner, row by row, cut at its edges.
void TileArea(const Ref<IBitmap32>& target, const Ref<IBitmap32>& piece, const TRect& area) {
  const std::int32_t pw = piece->GetWidth(), ph = piece->GetHeight();
  // A zero-sized piece would never advance the loops.
  if (pw <= 0 || ph <= 0) return;
  for (std::int32_t y = area.Top; y < area.Bottom; y += ph)
    for (std::int32_t x = area.Left; x < area.Right; x += pw)
      target->Draw(x, y, TRect{0, 0, std::min(pw, area.Right - x), std::min(ph, area.Bottom - y)}, piece);
}

// The smallest multiple of Step that is not below Value, minus Value.
std::int64_t ShortOfMultiple(std::int64_t value, std::int64_t step) {
  // The double modulo keeps the rest non-negative for negative values: value 17, step 5 gives 3;
  // value -7, step 5 gives rest 3 and result 2. Step must be positive.
  const std::int64_t rest = ((value % step) + step) % step;
  return rest == 0 ? 0 : step - rest;
}

}  // namespace

// --- TFXFrameProperty ---

TFXFrameProperty::TFXFrameProperty() { Unit = muCentimeters; }

bool TFXFrameProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::SaveData(stream, header)) return false;
  // The field order here must match LoadData exactly.
  TWriteSubChunkScope scope(stream);
  stream.WriteString(FileName);
  stream.WriteString(FrameName);
  stream.WriteSingle(Offset);
  stream.WriteDouble(Size);
  {
    // The overrides get their own sub-chunk so LoadData can bound their count by its size.
    TWriteSubChunkScope overrides(stream);
    stream.WriteInteger(static_cast<std::int32_t>(PieceOverrides.size()));
    for (const TEncryptedPiece& piece : PieceOverrides) {
      stream.WriteString(piece.PieceValue);
      stream.WriteString(piece.FileName);
    }
    overrides.Close();
  }
  stream.WriteBoolean(FitTiles);
  stream.WriteBoolean(FillContent);
  scope.Close();
  return true;
}

bool TFXFrameProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::LoadData(stream, header)) return false;
  TReadSubChunkScope scope(stream);
  FileName = stream.ReadString();
  FrameName = stream.ReadString();
  Offset = stream.ReadSingle();
  Size = stream.ReadDouble();
  // Cleared before the early return, so data without overrides do not keep the previous ones;
  // FitTiles and FillContent keep their current values then.
  PieceOverrides.clear();
  if (stream.EndOfSubChunk()) return true;
  {
    TReadSubChunkScope overrides(stream);
    const std::int32_t count = stream.ReadInteger();
    // Each override needs at least 8 bytes, so a sub-chunk with 100 content bytes allows at most
    // 12; a negative or larger count fails the load.
    if (count < 0 || count > overrides.ContentSize() / kMinOverrideBytes) return false;
    for (std::int32_t i = 0; i < count; ++i) {
      TEncryptedPiece piece;
      piece.PieceValue = stream.ReadString();
      piece.FileName = stream.ReadString();
      PieceOverrides.push_back(std::move(piece));
    }
  }
  FitTiles = stream.ReadBoolean();
  FillContent = stream.ReadBoolean();
  return true;
}

Ref<IGUIDList> TFXFrameProperty::GetDependencies() {
  Ref<IGUIDList> list = Inherited::GetDependencies();
  // The frame kind is appended only when the inherited list exists.
  if (list) list->Add(kFrameKind);
  return list;
}

// --- TFXFrame ---

std::string TFXFrame::GetFileName() {
  const std::string& stored = Settings()->FileName;
  // A "|" name is never searched in the folders; any other name gives an empty string when it is
  // not found.
  if (IsPackageName(stored)) return stored;
  std::string found;
  FindEffectFileOrEmpty(stored, kFramesFolder, found);
  return found;
}

std::string TFXFrame::DefinitionName() {
  const std::string found = GetFileName();
  return found.empty() ? Settings()->FileName : found;
}

Ref<IStringList> TFXFrame::PieceFileNames(bool resolved) {
  Ref<IStringList> list(Make<TInterfacedStringList>());
  // With resolved set every value goes through PieceName; otherwise values stay raw except under a
  // "|" definition. Keys without a value are skipped, so the list can hold fewer than 17 names.
  if (const std::optional<TIniText> ini = ReadDefinition(DefinitionName(), GetDocumentFolder())) {
    for (const char* key : kFrameBorderKeys) {
      const std::string value = ini->ReadString(kFrameSection, key, "");
      if (value.empty()) continue;
      list->Add(resolved || IsPackageName(ini->FileName()) ? PieceName(*ini, value) : value);
    }
  }
  list->Add(resolved ? GetFileName() : Settings()->FileName);
  return list;
}

void TFXFrame::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  TFXFrameProperty& s = *Settings();
  // Renaming the definition returns at once, so pieces are only matched when the definition is not
  // OldName.
  if (s.FileName == oldName || GetFileName() == oldName) {
    s.FileName = newName;
    return;
  }
  const std::optional<TIniText> ini = ReadDefinition(DefinitionName(), GetDocumentFolder());
  if (!ini) return;
  for (const char* key : kFrameBorderKeys) {
    const std::string value = ini->ReadString(kFrameSection, key, "");
    // Matching uses the name resolved beside the definition, not an override's file.
    if (value.empty() || PieceName(*ini, value) != oldName) continue;
    auto it = std::find_if(s.PieceOverrides.begin(), s.PieceOverrides.end(),
                           [&](const TEncryptedPiece& p) { return p.PieceValue == value; });
    // An existing override for the same value is updated, so this method keeps one override per
    // value even when several keys share it.
    if (it != s.PieceOverrides.end()) {
      it->FileName = newName;
    } else {
      s.PieceOverrides.push_back({value, newName});
    }
  }
}

void TFXFrame::Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) {
  // A null or empty picture returns before baking, so the matrix is left unchanged.
  if (!bitmap || bitmap->Empty()) return;
  // Baking first makes every later size a pixel size of the baked picture.
  BakeMatrix(bitmap, matrix, 0, 0);
  const std::string documentFolder = GetDocumentFolder();
  const std::optional<TIniText> ini = ReadDefinition(DefinitionName(), documentFolder);
  if (!ini) return;
  const TFXFrameProperty& s = *Settings();
  const double resolution = s.Resolution;
  // At resolution 300 the factor is 3.125.
  const double pieceScale = resolution / kPieceResolution;
  // Size is rounded to whole steps of 1/resolution: Size 50 at resolution 300 gives 15000 / 30000
  // = 0.5.
  const double sizeScale = static_cast<double>(Round(s.Size * resolution)) / (100 * resolution);

  // Failed lookups also leave a null slot, so each key is resolved at most once per call.
  std::map<std::string, Ref<IBitmap32>, std::less<>> pieces;
  // The piece of Key at the effect's size; nullptr when the definition has none or it cannot be read.
  const auto piece = [&](const char* key) -> Ref<IBitmap32> {
    if (const auto it = pieces.find(key); it != pieces.end()) return it->second;
    Ref<IBitmap32>& slot = pieces[key];
    const std::string value = ini->ReadString(kFrameSection, key, "");
    if (value.empty()) return slot;
    std::string file;
    // Lookup order: a "|" definition's package, then an override, then the effect folders relative
    // to the definition's folder; failure yields null.
    if (IsPackageName(ini->FileName())) {
      file = "|" + value;
    } else if (const auto o = std::find_if(s.PieceOverrides.begin(), s.PieceOverrides.end(),
                                           [&](const TEncryptedPiece& p) { return p.PieceValue == value; });
               o != s.PieceOverrides.end()) {
      file = o->FileName;
    } else if (!FindEffectFile(FolderOf(ini->FileName()) + value, kFramesFolder, file)) {
      return slot;
    }
    TFileAccessOptionsV1 options;
    if (!documentFolder.empty()) options.SearchPaths.push_back(documentFolder);
    const Ref<IBitmap32> cached = LoadCachedBitmap32(file, 0, 0, &options);
    if (!cached || cached->Empty()) return slot;
    // The loader hands out a copy of what it caches.
    const Ref<IBitmap32>& loaded = cached;
    // Opaque mode and the Mitchell resampler are set for the scaling step.
    loaded->SetDrawMode(dmOpaque);
    loaded->SetResamplerIndex(kResamplerMitchell);
    // Two roundings: width 40 at factor 3.125 gives 125, then at size 0.4 gives 50; the result is
    // at least 1, and Pixels aborts the layout on huge values.
    const std::int32_t w = std::max(Pixels(Pixels(loaded->GetWidth() * pieceScale) * sizeScale), 1);
    const std::int32_t h = std::max(Pixels(Pixels(loaded->GetHeight() * pieceScale) * sizeScale), 1);
    slot = CreateScaledBitmap32(loaded, w, h);
    // Scaled pieces blend and merge over what lies under them.
    slot->SetDrawMode(dmBlend);
    slot->SetCombineMode(cmMerge);
    return slot;
  };
  // A missing piece counts as 0 wide and high, so the layout works without it.
  const auto pw = [&](const char* key) -> std::int64_t {
    const Ref<IBitmap32> p = piece(key);
    return p ? p->GetWidth() : 0;
  };
  const auto ph = [&](const char* key) -> std::int64_t {
    const Ref<IBitmap32> p = piece(key);
    return p ? p->GetHeight() : 0;
  };

  // Kept so that the catch handlers can restore the picture.
  const Ref<IBitmap32> source = bitmap;
  try {
    const std::int64_t W = source->GetWidth(), H = source->GetHeight();
    std::int64_t g = Pixels(ToPixels(s.Offset));
    // A negative gap is limited to the smaller half-sum of opposite pieces: heights 20 and 30 give
    // -25, widths 10 and 10 give -10, so -30 becomes -10.
    if (g < 0) g = std::max(g, std::max(-(ph("t") + ph("b")) / 2, -(pw("l") + pw("r")) / 2));
    std::int64_t offsetX = g, offsetY = g;
    // With edge widths 10 and 10, gap 5 and W 200, the canvas is 230 wide.
    std::int64_t w2 = pw("l") + pw("r") + 2 * g + W;
    std::int64_t h2 = ph("t") + ph("b") + 2 * g + H;
    if (s.FitTiles) {
      if (pw("t") <= 0 || ph("l") <= 0) throw EFrameLayout{};
      // The run between the corner groups becomes a multiple of the top piece: 230 minus corners
      // 15 and 15 leaves 200; with a width of 30 dx is 10, the canvas grows to 240 and the picture
      // moves 5 right. Heights use the left piece and left corners.
      const std::int64_t dx = ShortOfMultiple(w2 - (pw("lt") + pw("llt") + pw("rrt") + pw("rt")), pw("t"));
      offsetX += dx / 2;
      w2 += dx;
      const std::int64_t dy = ShortOfMultiple(h2 - (ph("lt") + ph("ltt") + ph("lbb") + ph("lb")), ph("l"));
      offsetY += dy / 2;
      h2 += dy;
    }
    if (w2 <= 0 || h2 <= 0 || w2 > std::numeric_limits<std::int32_t>::max() ||
        h2 > std::numeric_limits<std::int32_t>::max())
      throw EFrameLayout{};
    // Kept to restore the source's modes after it is drawn.
    const std::uint8_t drawMode = source->GetDrawMode(), combineMode = source->GetCombineMode();
    Ref<IBitmap32> result = NewBitmap32();
    result->SetDrawMode(drawMode);
    result->SetResamplerIndex(source->GetResamplerIndex());
    result->SetCombineMode(combineMode);
    result->SetSize(static_cast<std::int32_t>(w2), static_cast<std::int32_t>(h2));
    const auto I = [](std::int64_t v) { return static_cast<std::int32_t>(v); };
    const Ref<IBitmap32> content = s.FillContent ? piece(kFrameContentKey) : nullptr;
    // The content tiles the area inside the edge pieces, ignoring the offset, and the picture is
    // then blended and merged over it.
    if (content) {
      result->Clear(0);
      content->SetDrawMode(dmOpaque);
      TileArea(result, content, TRect{I(pw("l")), I(ph("t")), I(w2 - pw("r")), I(h2 - ph("b"))});
      source->SetDrawMode(dmBlend);
      source->SetCombineMode(cmMerge);
    } else {
      source->SetDrawMode(dmOpaque);
      // Copied in opaque, the picture overwrites its part of the canvas: only the rest is cleared.
      const std::int32_t left = I(pw("l") + offsetX), top = I(ph("t") + offsetY);
      ClearCanvasFor(result, {left, top, left + I(W), top + I(H)}, source);
    }
    // The picture sits after the left and top edges plus the offset.
    result->Draw(I(pw("l") + offsetX), I(ph("t") + offsetY), source);
    source->SetDrawMode(drawMode);
    source->SetCombineMode(combineMode);

    // Edge runs fill the space between the corner groups; they come before the single pieces so
    // corners and extras cover their ends.
    TileRun(result, piece("t"), true, I(pw("lt") + pw("llt")), I(w2 - pw("rt") - pw("rrt")), 0);
    TileRun(result, piece("l"), false, I(ph("lt") + ph("ltt")), I(h2 - ph("lb") - ph("lbb")), 0);
    TileRun(result, piece("r"), false, I(ph("rt") + ph("rtt")), I(h2 - ph("rb") - ph("rbb")), I(w2 - pw("r") - 1));
    TileRun(result, piece("b"), true, I(pw("lb") + pw("llb")), I(w2 - pw("rb") - pw("rrb")), I(h2 - ph("b") - 1));

    struct TSingle {
      const char* key;
      std::int64_t x, y;
    };
    // Extras come first and the four corners last, so corners lie over everything else.
    const TSingle singles[] = {
        {"llt", pw("lt"), 0},
        {"rrt", w2 - pw("rt") - pw("rrt") - 1, 0},
        {"ltt", 0, ph("lt")},
        {"lbb", 0, h2 - ph("lb") - ph("lbb") - 1},
        {"rtt", w2 - pw("rtt") - 1, ph("rt")},
        {"rbb", w2 - pw("rbb") - 1, h2 - ph("rb") - ph("rbb") - 1},
        {"llb", pw("lb"), h2 - ph("llb") - 1},
        {"rrb", w2 - pw("rb") - pw("rrb") - 1, h2 - ph("rrb") - 1},
        {"lt", 0, 0},
        {"rt", w2 - pw("rt") - 1, 0},
        {"lb", 0, h2 - ph("lb") - 1},
        {"rb", w2 - pw("rb") - 1, h2 - ph("rb") - 1},
    };
    for (const TSingle& single : singles)
      if (const Ref<IBitmap32> p = piece(single.key)) result->Draw(I(single.x), I(single.y), p);

    bitmap = result;
    // Moving the matrix by minus the picture's position keeps the picture where it was.
    TranslateMatrix(matrix, static_cast<float>(-(pw("l") + offsetX)), static_cast<float>(-(ph("t") + offsetY)));
  } catch (const EFrameLayout&) {
    bitmap = source;
  } catch (const std::exception&) {
    bitmap = source;
  }
}

}  // namespace ost
