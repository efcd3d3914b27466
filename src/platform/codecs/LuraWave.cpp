/*
 * Names LuraWave result codes and turns any nonzero one into ELWFException, converts regions of
 * interest between picture-relative fractions and pixels, keeps the region list bounded, and holds
 * a LuraWave picture's settings while refusing to load or save one. A region learns the picture
 * size only through its two getters: TLWFImage's constructor points its list's getters at its own
 * width_ and height_, and the list copies them into each region it builds or copies in Assign. A
 * region added through Add keeps whatever getters it already had.
 */
#include "platform/codecs/LuraWave.h"

#include <algorithm>
#include <cstdlib>

namespace ost {

std::string LWFErrorName(int code) {
  static constexpr const char* kNames[] = {
      "LWF_OK",           "LWF_FATAL_ERROR",          "LWF_LEVEL_TOO_HIGH", "LWF_INVALID_PICSIZE",
      "LWF_INVALID_SRCFORMAT", "LWF_INVALID_COLORSPACE", "LWF_INVALID_RESULTP", "LWF_MAXRESULT_TOO_SMALL",
      "LWF_INVALID_DATAP", "LWF_INVALID_HEADER",      "LWF_SCALING_ERROR",  "LWF_INVALID_SCANMODE",
      "LWF_INVALID_CODER_PARAMS", "LWF_FLUSH_ERROR",  "LWF_FETCH_ERROR",    "LWF_SEEK_ERROR",
      "LWF_WRONG_VERSION", "LWF_FATAL_EOF",           "LWF_WRONG_PASSWORD", "LWF_CORRUPTED_FILE"};
  // Negative and positive codes share a name, so -3 gives "LWF_INVALID_PICSIZE"; the table holds
  // indices 0 to 19, so 20 and 21 fall through to "Unbekannter Fehler:21".
  const int magnitude = std::abs(code);
  if (magnitude < static_cast<int>(std::size(kNames))) return kNames[magnitude];
  if (magnitude == 22) return "LWF_DATA_OUT_OF_RANGE";
  return "Unbekannter Fehler:" + std::to_string(code);
}

void CheckLWF(int code) {
  if (code != 0) throw ELWFException(LWFErrorName(code));
}

namespace {
[[noreturn]] void RaiseRoiError() { throw EROIException("ROI_Error"); }
}  // namespace

int TLWFROI::Width() const {
  if (!PictureWidth) RaiseRoiError();
  return PictureWidth();
}
int TLWFROI::Height() const {
  if (!PictureHeight) RaiseRoiError();
  return PictureHeight();
}

// The fraction is scaled by the picture width and rounded: width 200 and Left 0.25 give 50.
int TLWFROI::GetLeftPx() const { return static_cast<int>(Round(Width() * Left)); }
// Moving Left keeps the region's width: with width 200, x = 50 gives Left 0.25, and Left 0.1,
// Right 0.6 become 0.25 and 0.75.
void TLWFROI::SetLeftPx(int x) {
  const int width = Width();
  // A picture of width 0 leaves the region unchanged rather than dividing by zero.
  if (width == 0) return;
  const double left = static_cast<double>(x) / width;
  Right += left - Left;
  Left = left;
}
int TLWFROI::GetTopPx() const { return static_cast<int>(Round(Height() * Top)); }
void TLWFROI::SetTopPx(int y) {
  const int height = Height();
  if (height == 0) return;
  const double top = static_cast<double>(y) / height;
  Bottom += top - Top;
  Top = top;
}
int TLWFROI::GetWidthPx() const {
  const int width = Width();
  return width == 0 ? 0 : static_cast<int>(Round(width * (Right - Left)));
}
// Right is measured from the current Left, so the pixel width holds until Left is moved again.
void TLWFROI::SetWidthPx(int w) {
  const int width = Width();
  if (width != 0) Right = static_cast<double>(w) / width + Left;
}
int TLWFROI::GetHeightPx() const {
  const int height = Height();
  return height == 0 ? 0 : static_cast<int>(Round(height * (Bottom - Top)));
}
void TLWFROI::SetHeightPx(int h) {
  const int height = Height();
  if (height != 0) Bottom = static_cast<double>(h) / height + Top;
}

void TLWFROIList::CheckRoom() const {
  if (Count() >= kLWFMaxRegions)
    throw Exception(Format("Only %d Regions of Interest allowed!", {std::to_string(kLWFMaxRegions)}));
}

TLWFROI TLWFROIList::Make(int leftPx, int topPx, int widthPx, int heightPx) const {
  TLWFROI r;
  r.PictureWidth = PictureWidth;
  r.PictureHeight = PictureHeight;
  r.SetLeftPx(leftPx);
  r.SetTopPx(topPx);
  r.SetWidthPx(widthPx);
  r.SetHeightPx(heightPx);
  return r;
}

TLWFROI& TLWFROIList::AddNew() {
  CheckRoom();
  TLWFROI r;
  r.PictureWidth = PictureWidth;
  r.PictureHeight = PictureHeight;
  regions_.push_back(std::move(r));
  return regions_.back();
}

TLWFROI& TLWFROIList::AddROI(int leftPx, int topPx, int widthPx, int heightPx) {
  CheckRoom();
  regions_.push_back(Make(leftPx, topPx, widthPx, heightPx));
  return regions_.back();
}

void TLWFROIList::Add(const TLWFROI& region) {
  CheckRoom();
  regions_.push_back(region);
}

void TLWFROIList::InsertROI(int index, int leftPx, int topPx, int widthPx, int heightPx) {
  CheckRoom();
  // Index may equal Count, which appends; the room check runs first, so a full list raises its own
  // error even for a bad index.
  if (index < 0 || index > Count()) throw Exception("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
  regions_.insert(regions_.begin() + index, Make(leftPx, topPx, widthPx, heightPx));
}

void TLWFROIList::Assign(const TLWFROIList& source) {
  regions_.clear();
  Setting = source.Setting;
  for (const TLWFROI& r : source.regions_) {
    TLWFROI copy = r;
    // Copied regions take this list's getters, so their pixel values follow this picture's size
    // and not the source's.
    copy.PictureWidth = PictureWidth;
    copy.PictureHeight = PictureHeight;
    regions_.push_back(std::move(copy));
  }
}

TLWFImage::TLWFImage() {
  ROIs.PictureWidth = [this] { return width_; };
  ROIs.PictureHeight = [this] { return height_; };
}

void TLWFImage::SetWidth(int width) {
  width_ = std::max(width, 0);
  UpdateTargetSize();
}

void TLWFImage::SetHeight(int height) {
  height_ = std::max(height, 0);
  UpdateTargetSize();
}

void TLWFImage::SetPixelFormat(int bits) {
  if (bits == 8 || bits == 16 || bits == 24 || bits == 32) pixelBits_ = bits;
}

// For example, 640 x 480 at 24 bits (3 bytes) with ratio 10 gives 921600 / 10 = 92160.
void TLWFImage::UpdateTargetSize() {
  TargetSize = static_cast<std::int32_t>(
      Round(static_cast<double>(width_) * BytesPerPixel() * height_ / static_cast<double>(CompressionRatio)));
}

void TLWFImage::LoadFromSource(const TPictureSource&, TPictureTarget&) { throw ELWFException(kLWFCodecMissing); }

std::vector<std::uint8_t> TLWFImage::SaveToBytes(const TPictureView&) { throw ELWFException(kLWFCodecMissing); }

}  // namespace ost
