#include "platform/fonts/GlyphSource.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_TRUETYPE_TABLES_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Streams.h"
#include "platform/SysUtils.h"
#include "platform/fonts/FontLookup.h"

namespace ost {

namespace {

constexpr double kDefaultEmPixels = 16;

std::int32_t RoundToInt32(double v) {
  if (!(v > std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (!(v < std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::nearbyint(v));
}

std::int32_t SaturateToInt32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                           std::numeric_limits<std::int32_t>::max()));
}

std::int16_t RoundToInt16(double v) {
  return static_cast<std::int16_t>(std::clamp(RoundToInt32(v), std::int32_t{-32768}, std::int32_t{32767}));
}

TFixed ToFixedRounded(double pixels) { return RoundToInt32(pixels * FixedOne); }

// Collects contour records the way they are laid out: a 16-byte head whose size is patched when the
// contour is complete, then curve records.
class TRecordWriter {
 public:
  explicit TRecordWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void BeginContour(POINTFX start) {
    head_ = out_.size();
    TTPOLYGONHEADER h;
    h.pfxStart = start;
    Append(&h.cb, 4);
    Append(&h.dwType, 4);
    Append(&h.pfxStart.x, 4);
    Append(&h.pfxStart.y, 4);
  }
  void Curve(std::uint16_t type, const std::vector<POINTFX>& points) {
    const TTPOLYCURVE c{type, static_cast<std::uint16_t>(points.size())};
    Append(&c.wType, 2);
    Append(&c.cpfx, 2);
    for (const POINTFX& p : points) {
      Append(&p.x, 4);
      Append(&p.y, 4);
    }
  }
  void EndContour() {
    const auto cb = static_cast<std::uint32_t>(out_.size() - head_);
    std::memcpy(out_.data() + head_, &cb, 4);
  }

 private:
  void Append(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  std::vector<std::uint8_t>& out_;
  std::size_t head_ = 0;
};

POINTFX Mid(POINTFX a, POINTFX b) {
  return {static_cast<TFixed>((std::int64_t{a.x} + b.x) / 2), static_cast<TFixed>((std::int64_t{a.y} + b.y) / 2)};
}

// Writes the records of one contour of a TrueType outline: runs of on-curve points become line
// records, runs of control points a spline record ending at the next on-curve point. The closing
// line back to the start is left implicit; a closing spline ends at the start point.
bool WriteContour(TRecordWriter& writer, const std::vector<POINTFX>& pts, const std::vector<bool>& on) {
  const std::size_t n = pts.size();
  std::size_t s = 0;
  while (s < n && !on[s]) ++s;
  // A contour of control points only starts at the implied on-curve point between its last and
  // first point.
  const bool allOff = s == n;
  const POINTFX start = allOff ? Mid(pts[n - 1], pts[0]) : pts[s];
  writer.BeginContour(start);
  std::vector<POINTFX> lines, spline;
  const auto tooLong = [](const std::vector<POINTFX>& v) { return v.size() >= 0xFFFF; };
  const std::size_t first = allOff ? 0 : s + 1;
  for (std::size_t k = 0; k < (allOff ? n : n - 1); ++k) {
    const std::size_t i = (first + k) % n;
    if (on[i]) {
      if (!spline.empty()) {
        spline.push_back(pts[i]);
        writer.Curve(TT_PRIM_QSPLINE, spline);
        spline.clear();
      } else {
        lines.push_back(pts[i]);
        if (tooLong(lines)) return false;
      }
    } else {
      if (!lines.empty()) {
        writer.Curve(TT_PRIM_LINE, lines);
        lines.clear();
      }
      spline.push_back(pts[i]);
      if (tooLong(spline)) return false;
    }
  }
  if (!spline.empty()) {
    spline.push_back(start);
    writer.Curve(TT_PRIM_QSPLINE, spline);
  } else if (!lines.empty()) {
    writer.Curve(TT_PRIM_LINE, lines);
  }
  writer.EndContour();
  return true;
}

// Font files are read once per process and kept; FreeType faces made from those bytes are lent for
// one call of a glyph source at a time and taken back when the call ends. A glyph source therefore
// holds no face between calls: a slide show with thousands of captions keeps only as many faces of a
// file as threads have read glyphs at the same time, and frees them at the end in linear time
// (FreeType searches its list of faces when one is freed). Texts measured and drawn one after the
// other open, map and parse nothing. The faces share one FreeType library; making and freeing faces
// is guarded by the lock (FreeType allows glyphs to be loaded from different faces of one library in
// different threads, so each borrower has its face to itself). Every glyph source keeps the pool
// alive, so one outliving the program's static objects is still safe.
class TFacePool {
 public:
  // The faces of one font file and face index; the address stays valid for the pool's life.
  struct TShelf {
    std::string Path;
    int Index = 0;
    std::vector<FT_Face> Idle;
  };

  static std::shared_ptr<TFacePool> Instance() {
    static const std::shared_ptr<TFacePool> pool(new TFacePool);
    return pool;
  }

  ~TFacePool() {
    for (auto& [key, shelf] : shelves_)
      for (FT_Face face : shelf.Idle) FT_Done_Face(face);
    if (library_) FT_Done_FreeType(library_);
  }
  TFacePool(const TFacePool&) = delete;
  TFacePool& operator=(const TFacePool&) = delete;

  // The shelf of the file and face index.
  TShelf& Shelf(const std::string& path, int index) {
    std::lock_guard guard(lock_);
    TShelf& shelf = shelves_[{path, index}];
    if (shelf.Path.empty()) {
      shelf.Path = path;
      shelf.Index = index;
    }
    return shelf;
  }

  // A face of the shelf's file for the caller alone, or nullptr when the file cannot be read or is
  // no font FreeType can open.
  FT_Face Borrow(TShelf& shelf) {
    std::lock_guard guard(lock_);
    if (!shelf.Idle.empty()) {
      FT_Face face = shelf.Idle.back();
      shelf.Idle.pop_back();
      return face;
    }
    if (!library_ && FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      return nullptr;
    }
    TFontFileBytes* file = FileBytes(shelf.Path);
    if (file == nullptr) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library_, file->Bytes.data(), static_cast<FT_Long>(file->Bytes.size()), shelf.Index,
                           &face) != 0) {
      // A file that is no font is not kept; one that has given faces stays, as they point into it.
      if (file->Faces == 0) files_.erase(shelf.Path);
      return nullptr;
    }
    ++file->Faces;
    return face;
  }

  // Faces go back to their shelf and stay there: a shelf never holds more faces than were lent at
  // the same time, which is bounded by the threads reading glyphs.
  void Return(TShelf& shelf, FT_Face face) {
    std::lock_guard guard(lock_);
    shelf.Idle.push_back(face);
  }

 private:
  TFacePool() = default;

  // A font file larger than this is refused rather than held in memory.
  static constexpr std::uint64_t kMaxFontFileSize = std::uint64_t{256} << 20;

  struct TFontFileBytes {
    std::vector<std::uint8_t> Bytes;
    int Faces = 0;  // faces ever made from the bytes
  };

  // The whole file, read on first use; nullptr when it cannot be read. Failures are not kept, so a
  // font installed later is found. Called under the lock.
  TFontFileBytes* FileBytes(const std::string& path) {
    if (auto it = files_.find(path); it != files_.end()) return it->second.get();
    auto file = std::make_unique<TFontFileBytes>();
    if (!ReadWholeFile(path, file->Bytes)) return nullptr;
    return files_.emplace(path, std::move(file)).first->second.get();
  }

  static bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out) {
    int error = 0;
    const int fd = OpenRegularFile(path, O_RDONLY | O_CLOEXEC, error);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && info.st_size > 0 &&
              static_cast<std::uint64_t>(info.st_size) <= kMaxFontFileSize;
    if (ok) {
      out.resize(static_cast<std::size_t>(info.st_size));
      std::size_t done = 0;
      while (done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      // A file that shrank while it was read is taken as far as it goes; FreeType checks the tables.
      out.resize(done);
      ok = done > 0;
    }
    ::close(fd);
    return ok;
  }

  std::mutex lock_;
  FT_Library library_ = nullptr;
  std::map<std::string, std::unique_ptr<TFontFileBytes>> files_;
  std::map<std::pair<std::string, int>, TShelf> shelves_;
};

}  // namespace

// A face of the pool for the length of one call.
class TFaceLease {
 public:
  TFaceLease(TFacePool& pool, TFacePool::TShelf& shelf) : pool_(pool), shelf_(shelf), face_(pool.Borrow(shelf)) {}
  ~TFaceLease() {
    if (face_) pool_.Return(shelf_, face_);
  }
  TFaceLease(const TFaceLease&) = delete;
  TFaceLease& operator=(const TFaceLease&) = delete;
  FT_Face Face() const { return face_; }

 private:
  TFacePool& pool_;
  TFacePool::TShelf& shelf_;
  FT_Face face_;
};

// Ascent and descent in font units as the line layout counts them.
void VerticalExtent(FT_Face face, double& ascent, double& descent) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
  } else {
    ascent = face->ascender;
    descent = -face->descender;
  }
}

struct TGlyphSource::TImpl {
  std::shared_ptr<TFacePool> Pool = TFacePool::Instance();
  TFacePool::TShelf* Shelf = nullptr;
  std::string Path;
  std::string FamilyName;
  // What the height conversion needs of the face, read when the font is opened.
  double UnitsPerEm = 1;
  double Ascent = 0, Descent = 0;
  std::int32_t Height = 0;
  double EmPixels = kDefaultEmPixels;
  double Scale = 0;  // pixels per font unit

  void Open(const std::string& path, int index, const std::string& name) {
    Path = path;
    Shelf = &Pool->Shelf(path, index);
    const TFaceLease lease(*Pool, *Shelf);
    FT_Face face = lease.Face();
    if (face == nullptr || !FT_IS_SCALABLE(face))
      throw Exception(Format("Schriftart \"%s\" konnte nicht geladen werden.", {name}));
    // The drawing code takes quadratic splines only; cubic outlines (CFF, Type 1) are refused
    // rather than approximated.
    const char* format = FT_Get_Font_Format(face);
    if (format == nullptr || std::strcmp(format, "TrueType") != 0)
      throw Exception(Format("Schriftart \"%s\" hat kubische Umrisse und wird nicht unterstützt.", {name}));
    FamilyName = face->family_name != nullptr ? face->family_name : std::string();
    UnitsPerEm = face->units_per_EM;
    VerticalExtent(face, Ascent, Descent);
  }

  void SetHeight(std::int32_t height) {
    Height = height;
    if (height < 0) {
      EmPixels = -static_cast<double>(height);
    } else if (height > 0) {
      EmPixels = Ascent + Descent > 0 ? static_cast<double>(height) * UnitsPerEm / (Ascent + Descent) : height;
    } else {
      EmPixels = kDefaultEmPixels;
    }
    Scale = EmPixels / UnitsPerEm;
  }
};

TGlyphSource::TGlyphSource(const TFontDescription& font) : impl_(std::make_unique<TImpl>()) {
  const TFontFile file = FindFontFile(font.Name, font.Bold, font.Italic);
  impl_->Open(file.Path, file.Index, font.Name);
  impl_->SetHeight(font.Height);
}

TGlyphSource::TGlyphSource(const std::string& path, int index, std::int32_t height) : impl_(std::make_unique<TImpl>()) {
  impl_->Open(path, index, path);
  impl_->SetHeight(height);
}

TGlyphSource::~TGlyphSource() = default;

void TGlyphSource::SetHeight(std::int32_t height) { impl_->SetHeight(height); }
std::int32_t TGlyphSource::GetHeight() const { return impl_->Height; }
const std::string& TGlyphSource::GetFilePath() const { return impl_->Path; }
std::string TGlyphSource::GetFamilyName() const { return impl_->FamilyName; }

std::uint32_t TGlyphSource::GetGlyphOutlineW(std::uint32_t code, std::uint32_t format, GLYPHMETRICS& metrics,
                                             std::uint32_t bufferSize, void* buffer, const MAT2& matrix) {
  const std::uint32_t kind = format & ~GGO_UNHINTED;
  if (kind != GGO_NATIVE && kind != GGO_METRICS) return GDI_ERROR;
  const TFaceLease lease(*impl_->Pool, *impl_->Shelf);
  FT_Face face = lease.Face();
  if (face == nullptr) return GDI_ERROR;
  const FT_UInt glyph = FT_Get_Char_Index(face, code);
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return GDI_ERROR;
  const FT_Outline& outline = face->glyph->outline;

  // Font units to pixels, then through the matrix, then to 16.16.
  const double scale = impl_->Scale;
  const double m11 = FixedToFloat(matrix.eM11), m12 = FixedToFloat(matrix.eM12);
  const double m21 = FixedToFloat(matrix.eM21), m22 = FixedToFloat(matrix.eM22);
  std::vector<POINTFX> points(static_cast<std::size_t>(outline.n_points));
  std::vector<bool> on(points.size());
  TFixed minX = std::numeric_limits<TFixed>::max(), minY = minX;
  TFixed maxX = std::numeric_limits<TFixed>::min(), maxY = maxX;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double x = outline.points[i].x * scale, y = outline.points[i].y * scale;
    const POINTFX p{ToFixedRounded(x * m11 + y * m21), ToFixedRounded(x * m12 + y * m22)};
    points[i] = p;
    const int tag = FT_CURVE_TAG(outline.tags[i]);
    if (tag == FT_CURVE_TAG_CUBIC) return GDI_ERROR;
    on[i] = tag == FT_CURVE_TAG_ON;
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }

  // The black box is the control box of the transformed outline, widened to whole pixels; a glyph
  // without outline reports a box of one pixel at the pen position.
  metrics = GLYPHMETRICS{};
  if (points.empty()) {
    metrics.gmBlackBoxX = metrics.gmBlackBoxY = 1;
  } else {
    const auto left = static_cast<std::int32_t>(std::floor(FixedToFloat(minX)));
    const auto right = static_cast<std::int32_t>(std::ceil(FixedToFloat(maxX)));
    const auto bottom = static_cast<std::int32_t>(std::floor(FixedToFloat(minY)));
    const auto top = static_cast<std::int32_t>(std::ceil(FixedToFloat(maxY)));
    metrics.gmBlackBoxX = static_cast<std::uint32_t>(std::max(1, right - left));
    metrics.gmBlackBoxY = static_cast<std::uint32_t>(std::max(1, top - bottom));
    metrics.gmptGlyphOrigin = {left, top};
  }
  const double advance = face->glyph->metrics.horiAdvance * scale;
  metrics.gmCellIncX = RoundToInt16(advance * m11);
  metrics.gmCellIncY = RoundToInt16(advance * m12);
  if (kind == GGO_METRICS || points.empty()) return 0;

  std::vector<std::uint8_t> records;
  TRecordWriter writer(records);
  std::size_t first = 0;
  for (int c = 0; c < outline.n_contours; ++c) {
    const auto last = static_cast<std::size_t>(outline.contours[c]);
    if (last < first || last >= points.size()) return GDI_ERROR;
    // Single points (anchors of composite glyphs) enclose nothing.
    if (last > first) {
      const std::vector<POINTFX> contour(points.begin() + first, points.begin() + last + 1);
      const std::vector<bool> contourOn(on.begin() + first, on.begin() + last + 1);
      if (!WriteContour(writer, contour, contourOn)) return GDI_ERROR;
    }
    first = last + 1;
  }
  const auto size = static_cast<std::uint32_t>(records.size());
  if (buffer == nullptr) return size;
  if (bufferSize < size) return GDI_ERROR;
  std::memcpy(buffer, records.data(), size);
  return size;
}

bool TGlyphSource::GetTextMetricsW(TEXTMETRICW& tm) {
  const TFaceLease lease(*impl_->Pool, *impl_->Shelf);
  FT_Face face = lease.Face();
  if (face == nullptr) return false;
  const double scale = impl_->Scale;
  const double ascent = impl_->Ascent, descent = impl_->Descent;
  tm = TEXTMETRICW{};
  tm.tmAscent = RoundToInt32(ascent * scale);
  tm.tmDescent = RoundToInt32(descent * scale);
  // Sums and differences of saturated values are taken in 64 bits and saturated again, so a huge
  // height gives the largest metrics rather than overflowing.
  tm.tmHeight = SaturateToInt32(std::int64_t{tm.tmAscent} + tm.tmDescent);
  tm.tmInternalLeading = SaturateToInt32(std::int64_t{tm.tmHeight} - RoundToInt32(impl_->EmPixels));
  const double lineGap = face->height - (face->ascender - face->descender);
  tm.tmExternalLeading = std::max(0, RoundToInt32((lineGap - (ascent + descent - (face->ascender - face->descender))) * scale));
  tm.tmMaxCharWidth = RoundToInt32(face->max_advance_width * scale);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->version != 0xFFFF) {
    tm.tmAveCharWidth = RoundToInt32(os2->xAvgCharWidth * scale);
    tm.tmWeight = os2->usWeightClass;
    tm.tmFirstChar = static_cast<char16_t>(os2->usFirstCharIndex);
    tm.tmLastChar = static_cast<char16_t>(os2->usLastCharIndex);
    if (os2->version >= 2) {
      tm.tmDefaultChar = static_cast<char16_t>(os2->usDefaultChar);
      tm.tmBreakChar = static_cast<char16_t>(os2->usBreakChar);
    }
  } else {
    tm.tmWeight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  }
  tm.tmItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) ? 1 : 0;
  // Outline (vector) TrueType font; the low bit set means variable pitch.
  constexpr std::uint8_t kVariablePitch = 0x01, kVector = 0x02, kTrueType = 0x04;
  tm.tmPitchAndFamily = kVector | kTrueType | (FT_IS_FIXED_WIDTH(face) ? 0 : kVariablePitch);
  return true;
}

}  // namespace ost
