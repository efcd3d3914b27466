/*
 * Stores the overlay items and composes them with the picture. Each item holds candidate file
 * names, a raw placement record and an alignment, which LoadData and SaveData write as nested
 * sub-chunks. Apply bakes the matrix and loads one randomly picked file per item, using a
 * placeholder when loading fails, and asks PlacementMatrix for that item's transform. It then
 * draws the picture and all items on a canvas sized to their union, and shifts the caller's matrix
 * so the picture keeps its place. The file-reference methods read and rewrite the names across all
 * items.
 */
#include "imaging/effects/FXOverlay.h"

#include <cmath>
#include <optional>

#include "framework/MeasurementUnits.h"
#include "framework/StringListImp.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/PictureAccessTools.h"
#include "imaging/effects/BitmapFXRandom.h"
#include "imaging/effects/BitmapFXTools.h"

namespace ost {
namespace {

constexpr TGUID kOverlayKind{"{E924CFE5-E8FA-46F5-8ECD-996887F11E2D}"};
// The least an item takes in the stream: its sub-chunk length, the record, a string length and
// the alignment.
constexpr std::int32_t kMinItemBytes = 4 + 52 + 4 + 1;
// The side length, in pixels, of the square placeholder.
constexpr int kPlaceholderSize = 100;

// Each name is followed by CR LF, so NamesOf gives back the same list unless a name itself holds
// CR or LF; e.g. the names "a" and "" become "a\r\n\r\n".
std::string NamesText(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + "\r\n";
  return text;
}

// Splits at CR, LF or CR LF. A line end at the very end of the text adds no empty name, but blank
// lines between names do: "a\n\nb" gives "a", "" and "b".
std::vector<std::string> NamesOf(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    names.push_back(text.substr(start, end - start));
    start = end;
    if (start < text.size() && text[start] == '\r') ++start;
    if (start < text.size() && text[start] == '\n') ++start;
  }
  return names;
}

// Round of a value that may be no number or far out of range: 0 then.
std::int32_t SafeRound(double value) {
  // Values of size 2^30 or more, and NaN (for which the comparison is false), give 0 instead of an
  // out-of-range cast.
  return std::fabs(value) < 1 << 30 ? static_cast<std::int32_t>(Round(value)) : 0;
}

// Thrown while placing an item whose settings (no numbers, or far too large) move it beyond the
// pixel positions a canvas can have.
struct EOutOfRange {};

// The pixel rectangle (not rounded) that Bounds covers under M, when it lies within +-2^29 (so
// that its sides and their differences stay integers).
TRect PixelRect(const TFloatRect& bounds, const TFloatMatrix& m) {
  // Keeping each coordinate under 2^29 keeps every side and every difference of sides under 2^30,
  // well inside std::int32_t.
  constexpr float kLimit = 1 << 29;
  const TFloatRect r = TransformFloatRectBounds(bounds, m);
  for (float v : {r.Left, r.Top, r.Right, r.Bottom})
    if (!(std::fabs(v) < kLimit)) throw EOutOfRange{};
  return CalcTransformedRect(bounds, m, false);
}

TFloatRect BoundsF(int width, int height) {
  return TFloatRect{0, 0, static_cast<float>(width), static_cast<float>(height)};
}

// 100 x 100 white with a black outline and both diagonals: what stands for a picture that cannot
// be loaded.
Ref<IBitmap32> Placeholder() {
  Ref<IBitmap32> p = NewBitmap32();
  p->SetSize(kPlaceholderSize, kPlaceholderSize);
  p->Clear(0xFFFFFFFF);
  constexpr int last = kPlaceholderSize - 1;
  p->FrameRectS(0, 0, kPlaceholderSize, kPlaceholderSize, 0xFF000000);
  p->LineS(0, 0, last, last, 0xFF000000, true);
  p->LineS(last, 0, 0, last, 0xFF000000, true);
  return p;
}

}  // namespace

// --- TFXOverlayProperty ---

TFXOverlayProperty::TFXOverlayProperty() : Items(1) { Unit = muCentimeters; }

bool TFXOverlayProperty::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::SaveData(stream, header)) return false;
  TWriteSubChunkScope scope(stream);
  stream.WriteInteger(static_cast<std::int32_t>(Items.size()));
  for (const TOverlayItem& item : Items) {
    TWriteSubChunkScope itemScope(stream);
    stream.WriteBuffer(&item.Placement, sizeof item.Placement);
    stream.WriteString(NamesText(item.FileNames));
    stream.WriteByte(item.Alignment);
    itemScope.Close();
  }
  scope.Close();
  return true;
}

bool TFXOverlayProperty::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!Inherited::LoadData(stream, header)) return false;
  TReadSubChunkScope scope(stream);
  // Cleared first, so a load that fails on the count leaves no items rather than the default one.
  Items.clear();
  const std::int32_t count = stream.ReadInteger();
  // Each item takes at least kMinItemBytes, so a count larger than the sub-chunk could hold is
  // rejected before any item is read; e.g. 610 content bytes allow at most 10 items.
  if (count < 0 || count > scope.ContentSize() / kMinItemBytes) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    TReadSubChunkScope itemScope(stream);
    TOverlayItem item;
    stream.ReadBuffer(&item.Placement, sizeof item.Placement);
    item.FileNames = NamesOf(stream.ReadString());
    item.Alignment = stream.ReadByte();
    Items.push_back(std::move(item));
  }
  return true;
}

Ref<IGUIDList> TFXOverlayProperty::GetDependencies() {
  Ref<IGUIDList> list = Inherited::GetDependencies();
  if (list) list->Add(kOverlayKind);
  return list;
}

// --- TFXOverlay ---

std::optional<TFloatMatrix> TFXOverlay::PlacementMatrix(const TOverlayItem& item, int width, int height,
                                                        int pictureWidth, int pictureHeight) {
  const TOverlayPlacement& p = item.Placement;
  const double w = width, h = height, W = pictureWidth, H = pictureHeight;
  double fx = 1, fy = 1;
  // ScaleBySize 0 takes the factors as given, and 1 turns the sizes into pixel sizes divided by a
  // base size; any other value keeps both factors at 1.
  if (p.ScaleBySize == 0) {
    fx = p.ScaleX;
    fy = p.ScaleY;
  } else if (p.ScaleBySize == 1) {
    const double bw = p.RelativeToPicture ? W : w, bh = p.RelativeToPicture ? H : h;
    fx = SafeRound(ToPixels(p.SizeX)) / bw;
    fy = SafeRound(ToPixels(p.SizeY)) / bh;
  }
  // Relative factors get their aspect kept later, after they are converted to item-pixel factors.
  if (p.KeepAspect && !p.RelativeToPicture) fx = fy = std::min(fx, fy);
  if (p.ScaleAddOne) fx += 1, fy += 1;
  // Turns factors of the picture's size into factors of the item's pixels; e.g. a 100 x 50 item on
  // a 400 x 300 picture with factors 0.25 gives 1.0 and 1.5, and KeepAspect takes 1.0, a quarter
  // of the picture's width. With sizes, the division by the picture size above and the
  // multiplication here leave pixel size over item size.
  if (p.RelativeToPicture) {
    fx = W * fx / w;
    fy = H * fy / h;
    if (p.KeepAspect) fx = fy = std::min(fx, fy);
  }
  TFloatMatrix m = IdentityMatrix;
  ScaleMatrix(m, static_cast<float>(fx), static_cast<float>(fy));
  try {
    const TFloatRect bounds = BoundsF(width, height);
    TRect b = PixelRect(bounds, m);
    // The skew lengths are divided by the scaled height and width, each at least 1 so that an
    // empty extent does not divide by zero. The matrix then moves right by half the absolute
    // horizontal skew in pixels.
    SkewMatrix(m, ToPixels(p.SkewX) / static_cast<float>(std::max(b.Height(), 1)),
               ToPixels(p.SkewY) / static_cast<float>(std::max(b.Width(), 1)));
    TranslateMatrix(m, ToPixels(std::fabs(p.SkewX)) / 2, 0);

    b = PixelRect(bounds, m);
    // Alignment picks a cell of the 3 x 3 grid. E.g. 4, with a 100-wide item on a 400-wide
    // picture, gives dx = 150. Rows or columns other than 1 and 2, which includes any row from
    // values above 8, give an offset of 0.
    const int column = item.Alignment % 3, row = item.Alignment / 3;
    const int dx = column == 1 ? (pictureWidth - b.Width()) / 2 : column == 2 ? pictureWidth - b.Width() : 0;
    const int dy = row == 1 ? (pictureHeight - b.Height()) / 2 : row == 2 ? pictureHeight - b.Height() : 0;
    // MoveX and MoveY are added after the alignment, so they shift from the aligned position; both
    // are lengths converted to pixels.
    TranslateMatrix(m, ToPixels(p.MoveX) + static_cast<float>(dx), ToPixels(p.MoveY) + static_cast<float>(dy));

    b = PixelRect(bounds, m);
    float angle = p.RotateAngle;
    // With a random width, the angle is RotateAngle plus half the width minus a value
    // BitmapFXRandom draws for the rounded width, so each rendering may turn differently.
    if (p.RotateRandom != 0)
      angle = p.RotateAngle + p.RotateRandom / 2 - static_cast<float>(BitmapFXRandom(SafeRound(p.RotateRandom)));
    // The centre of rotation is a fraction of the item's bounds as placed after moving, so 0.5 and
    // 0.5 turn the item about its own middle.
    RotateMatrix(m, static_cast<float>(b.Left) + static_cast<float>(b.Width()) * p.RotateCenterX,
                 static_cast<float>(b.Top) + static_cast<float>(b.Height()) * p.RotateCenterY, angle);
    // Its result is not needed; the call only checks that the rotated bounds are still in range.
    PixelRect(bounds, m);
  } catch (const EOutOfRange&) {
    // Apply skips an item that gets no matrix.
    return std::nullopt;
  }
  return m;
}

void TFXOverlay::Apply(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix) {
  if (!bitmap || bitmap->Empty()) return;
  // The width and height below are read after baking, so items are placed against the picture as
  // the matrix left it.
  BakeMatrix(bitmap, matrix, 0, 0);
  const int W = bitmap->GetWidth(), H = bitmap->GetHeight();
  std::vector<TBitmapItem> parts;
  {
    // The picture goes first in the list, so it is drawn under all items and its rectangle starts
    // the union.
    TBitmapItem picture;
    bitmap->Clone(picture.Bitmap);
    parts.push_back(std::move(picture));
  }
  const std::string documentFolder = GetDocumentFolder();
  for (const TOverlayItem& item : Settings()->Items) {
    if (item.FileNames.empty()) continue;
    // One candidate per rendering, indexed by BitmapFXRandom over the number of names.
    const std::string& chosen =
        item.FileNames[static_cast<std::size_t>(BitmapFXRandom(static_cast<std::int32_t>(item.FileNames.size())))];
    std::string name = chosen;
    if (chosen.empty() || chosen[0] != '|') {
      std::string found;
      if (FindEffectFile(chosen, kImagesFolder, found)) name = found;
    }
    TFileAccessOptionsV1 options;
    if (!documentFolder.empty()) options.SearchPaths.push_back(documentFolder);
    TBitmapItem part;
    part.Bitmap = LoadCachedBitmap32(name, 0, 0, &options);
    // A missing or empty file still takes part, as the 100 x 100 placeholder.
    if (!part.Bitmap || part.Bitmap->Empty()) part.Bitmap = Placeholder();
    const std::optional<TFloatMatrix> placed =
        PlacementMatrix(item, part.Bitmap->GetWidth(), part.Bitmap->GetHeight(), W, H);
    // Items placed beyond the pixel range are left out.
    if (!placed) continue;
    part.Matrix = *placed;
    parts.push_back(std::move(part));
  }

  TRect u;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const TRect r =
        CalcTransformedRect(BoundsF(parts[i].Bitmap->GetWidth(), parts[i].Bitmap->GetHeight()), parts[i].Matrix, false);
    // The union of all parts' transformed rectangles, the first part's rectangle taken as the
    // start.
    u = i == 0 ? r
               : TRect{std::min(u.Left, r.Left), std::min(u.Top, r.Top), std::max(u.Right, r.Right),
                       std::max(u.Bottom, r.Bottom)};
  }
  Ref<IBitmap32> target = NewBitmap32();
  target->SetDrawMode(bitmap->GetDrawMode());
  target->SetCombineMode(bitmap->GetCombineMode());
  target->SetResamplerIndex(bitmap->GetResamplerIndex());
  target->SetSize(u.Width(), u.Height());
  // Canvas areas that no part covers stay 0.
  target->Clear(0);
  for (TBitmapItem& part : parts) {
    part.Bitmap->SetDrawMode(dmBlend);
    part.Bitmap->SetCombineMode(cmMerge);
    // Quality 0 draws with the linear resampler; any other value uses Lanczos and passes true to
    // the drawing call.
    part.Bitmap->SetResamplerIndex(Quality != 0 ? kResamplerLanczos : kResamplerLinear);
    // Shifting each part by minus the union's top-left puts the union's corner at the canvas
    // origin; e.g. if an item reaches to x = -50, everything moves 50 pixels right.
    TranslateMatrix(part.Matrix, static_cast<float>(-u.Left), static_cast<float>(-u.Top));
    DrawBitmap32Transformed(part.Bitmap, target, part.Matrix, Quality != 0);
  }
  bitmap = target;
  // The opposite shift on the caller's matrix puts the enlarged canvas back, so the original
  // picture stays where it was.
  TranslateMatrix(matrix, static_cast<float>(u.Left), static_cast<float>(u.Top));
}

std::string TFXOverlay::Resolved(const std::string& name) {
  std::string found;
  FindEffectFileOrEmpty(name, kImagesFolder, found);
  return found;
}

Ref<IStringList> TFXOverlay::FileNameList(bool resolved) {
  Ref<IStringList> list(Make<TInterfacedStringList>());
  for (const TOverlayItem& item : Settings()->Items)
    for (const std::string& name : item.FileNames) list->Add(resolved ? Resolved(name) : name);
  return list;
}

std::string TFXOverlay::GetFileName() {
  const Ref<IStringList> list = GetFileNames();
  // An overlay without names gives ''.
  return list->GetCount() > 0 ? list->Get(0) : std::string();
}

std::string TFXOverlay::GetStoredFileName() {
  const Ref<IStringList> list = GetStoredFileNames();
  return list->GetCount() > 0 ? list->Get(0) : std::string();
}

void TFXOverlay::SetFileName(const std::string& name) {
  std::vector<TOverlayItem>& items = Settings()->Items;
  // Adds an item when there is none, so the name always lands in the first item.
  if (items.empty()) items.emplace_back();
  if (items[0].FileNames.empty()) {
    items[0].FileNames.push_back(name);
  } else {
    items[0].FileNames[0] = name;
  }
}

void TFXOverlay::AddFileName(const std::string& name) {
  TOverlayItem item;
  item.FileNames.push_back(name);
  Settings()->Items.push_back(std::move(item));
}

std::int32_t TFXOverlay::GetFileCount() {
  // Counts from 1 and adds every item's names; e.g. two items with 2 and 3 names give 6.
  std::size_t count = 1;
  for (const TOverlayItem& item : Settings()->Items) count += item.FileNames.size();
  return static_cast<std::int32_t>(count);
}

// Each name in each item is compared both as stored and as resolved, and every match is replaced.
void TFXOverlay::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  for (TOverlayItem& item : Settings()->Items)
    for (std::string& name : item.FileNames)
      if (name == oldName || Resolved(name) == oldName) name = newName;
}

}  // namespace ost
