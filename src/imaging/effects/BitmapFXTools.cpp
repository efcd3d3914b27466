/*
 * Runs effect trees over a bitmap and its pending float matrix, and locates effect resource files.
 * ApplyBitmapFXTree sets a pixel budget for the thread, then walks the roots through
 * ApplyBitmapFXItem. That function renders each enabled effect, chains its children over the
 * bitmap and matrix, and hands collage items to ApplyCollage. BakeMatrix and
 * DrawBitmap32Transformed turn the matrix into pixels, either by a stretched draw or through the
 * transformer service. The folder helpers ask the named-folder service for the three effect roots
 * and classify or search paths against them.
 */
#include "imaging/effects/BitmapFXTools.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/DirManagerInt.h"
#include "framework/FileTools.h"
#include "framework/ServiceLookup.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/Bitmap32Tools.h"
#include "imaging/bitmap/BitmapSizeLimit.h"
#include "platform/CancelScope.h"
#include "platform/StringUtils.h"
#include "platform/SysUtils.h"

namespace ost {
namespace {

// The folder part of a path with its trailing delimiter; '' for a bare name.
std::string FolderOf(const std::string& fileName) {
  const std::size_t slash = fileName.rfind('/');
  // For example, "/fx/Masks/a.png" gives "/fx/Masks/".
  return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

// The part after the last '/', or the whole string when there is none; "/fx/a.png" gives "a.png".
std::string BareName(const std::string& fileName) {
  const std::size_t slash = fileName.rfind('/');
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

// Kind is the index plus one, so "Masks/" gives 1 and "Frames/" gives 4; a nested path such as
// "Masks/old/" matches none and gives 0.
std::uint8_t KindOfSubPath(const std::string& subPath) {
  const char* kinds[] = {kMasksFolder, kEffectsFolder, kImagesFolder, kFramesFolder};
  for (std::uint8_t i = 0; i < 4; ++i) {
    if (SameText(subPath, kinds[i])) return static_cast<std::uint8_t>(i + 1);
  }
  return 0;
}

// True when the linear part is the identity and m[2][2] is 1; the offsets m[2][0] and m[2][1] may
// be anything.
bool IsTranslationOnly(const TFloatMatrix& m) {
  return m[0][0] == 1 && m[0][1] == 0 && m[0][2] == 0 && m[1][0] == 0 && m[1][1] == 1 && m[1][2] == 0 && m[2][2] == 1;
}

// For example, 3.0 is whole and 3.5 is not; this decides whether a scaled draw lands on exact
// pixels.
bool IsWhole(float value) { return value == std::trunc(value); }

TFloatRect BoundsOf(const Ref<IBitmap32>& bitmap) {
  return TFloatRect{0, 0, static_cast<float>(bitmap->GetWidth()), static_cast<float>(bitmap->GetHeight())};
}

// Prefers the registered transformer service and falls back to a local TBitmap32Transformer when
// no factory is assigned, none is found, or making it throws.
Ref<IBitmap32Transformer> Transformer() {
  if (InterfaceFactoryAssigned()) {
    try {
      if (Ref<IBitmap32Transformer> t = FindService<IBitmap32Transformer>()) return t;
    } catch (const Exception&) {
      // The registered transformer could not be made: use one of our own.
    }
  }
  return Ref<IBitmap32Transformer>(Make<TBitmap32Transformer>());
}

// An item without IItemEnabled counts as enabled.
bool IsDisabled(const Ref<IInterface>& item) {
  const Ref<IItemEnabled> enabled = item.As<IItemEnabled>();
  return enabled && !enabled->GetEnabled();
}

void ApplyCollage(const Ref<ITreeItem>& item, const Ref<IBitmapFXCollage>& collage, Ref<IBitmap32>& bitmap,
                  TFloatMatrix& matrix, const TBitmapFXParams& params) {
  // The pending matrix is baked first, so every child starts from the same pixels with only an
  // offset left.
  BakeMatrix(bitmap, matrix, 0, 0);
  std::vector<TBitmapItem> parts;
  Ref<IBitmap32> source;
  // With IncludeSource the current picture becomes the first part at identity; otherwise it is
  // kept as the source and the output gets a fresh bitmap with its draw mode and resampler.
  if (collage->GetIncludeSource()) {
    bitmap->Clone(source);
    source->SetDrawMode(bitmap->GetDrawMode());
    parts.push_back({source, IdentityMatrix});
  } else {
    source = bitmap;
    bitmap = NewBitmap32();
    bitmap->SetDrawMode(source->GetDrawMode());
    bitmap->SetResamplerIndex(source->GetResamplerIndex());
  }
  const TFloatMatrix remembered = matrix;
  const Ref<ITreeItemList> children = item->GetChildList();
  for (int i = 0; children && i < children->GetCount(); ++i) {
    const Ref<ITreeItem> child = children->GetItem(i);
    if (IsDisabled(Ref<IInterface>(child))) continue;
    TBitmapItem part;
    // Each enabled child gets its own clone of the source, so children never see each other's
    // output.
    source->Clone(part.Bitmap);
    ApplyBitmapFXItem(child, part.Bitmap, part.Matrix, params);
    parts.push_back(std::move(part));
  }
  matrix = remembered;
  // With no parts, because the source was not included and no child is enabled, the result is an
  // empty bitmap.
  if (parts.empty()) {
    bitmap->SetSize(0, 0);
    return;
  }
  // The output covers the union of every part's transformed bounds; for example, [0,0,100,100] and
  // [-20,10,80,130] give [-20,0,100,130], a 120 x 130 canvas.
  TRect u = CalcPixelBounds(BoundsOf(parts[0].Bitmap), parts[0].Matrix);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const TRect r = CalcPixelBounds(BoundsOf(parts[i].Bitmap), parts[i].Matrix);
    u = TRect{std::min(u.Left, r.Left), std::min(u.Top, r.Top), std::max(u.Right, r.Right), std::max(u.Bottom, r.Bottom)};
  }
  bitmap->SetSize(u.Width(), u.Height());
  bitmap->Clear(0);
  for (TBitmapItem& part : parts) {
    part.Bitmap->SetDrawMode(dmBlend);
    part.Bitmap->SetCombineMode(cmMerge);
    // Shifting each part by the negated union corner puts the union's top-left at pixel 0,0; the
    // final translation adds that corner back to matrix so the result keeps its place.
    TranslateMatrix(part.Matrix, static_cast<float>(-u.Left), static_cast<float>(-u.Top));
    DrawBitmap32Transformed(part.Bitmap, bitmap, part.Matrix, false);
  }
  TranslateMatrix(matrix, static_cast<float>(u.Left), static_cast<float>(u.Top));
}

}  // namespace

TBitmapFXFolders GetBitmapFXFolders() {
  TBitmapFXFolders folders;
  // Without an interface factory, or when the folder service cannot be found or made, all three
  // folders stay empty.
  if (!InterfaceFactoryAssigned()) return folders;
  Ref<IDirManager> dirs;
  try {
    dirs = FindService<IDirManager>();
  } catch (const Exception&) {
    // Probing: without the folder service there are no effect folders.
  }
  if (!dirs) return folders;
  folders.App = AppendPathDelimiter(dirs->GetDir(kAppBitmapFXDir, HInstance()));
  folders.User = AppendPathDelimiter(dirs->GetDir(kUserBitmapFXDir, HInstance()));
  folders.Global = AppendPathDelimiter(dirs->GetDir(kGlobalBitmapFXDir, HInstance()));
  return folders;
}

bool ParseBitmapFXResourceInfo(const std::string& fileName, TBitmapFXResourceInfoV1& info,
                               const TBitmapFXFolders& folders) {
  if (info.Size < kBitmapFXResourceInfoV1Size || !IsExistingFile(fileName)) return false;
  // Outside (3) and no kind are the defaults; only the first non-empty root that prefixes the
  // file's folder changes them.
  info.Root = 3;
  info.Kind = 0;
  const std::string folder = FolderOf(fileName);
  for (const std::string* root : {&folders.App, &folders.User, &folders.Global}) {
    if (root->empty()) continue;
    // Both end in a delimiter, so a root matches only whole folder names.
    const std::string prefix = AppendPathDelimiter(*root);
    if (folder.size() < prefix.size() || !SameText(std::string_view(folder).substr(0, prefix.size()), prefix))
      continue;
    info.Root = 0;
    // For example, root "/fx/" and file "/fx/Masks/a.png" give SubPath "Masks/" and Kind 1.
    info.SubPath = AppendPathDelimiter(TrimLeadingBackslash(folder.substr(prefix.size())));
    info.Kind = KindOfSubPath(info.SubPath);
    break;
  }
  return true;
}

bool ParseBitmapFXResourceInfo(const std::string& fileName, TBitmapFXResourceInfoV1& info) {
  return ParseBitmapFXResourceInfo(fileName, info, GetBitmapFXFolders());
}

std::string EffectFolderRelativeName(const std::string& fileName, const TBitmapFXResourceInfoV1& info) {
  // For example, SubPath "Masks/old/" with Kind 0 gives "Masks/old/a.png", while SubPath "Masks/"
  // with Kind 1 gives just "a.png".
  if (info.SubPath.empty() || info.Kind != 0) return BareName(fileName);
  return info.SubPath + BareName(fileName);
}

bool FindEffectFileIn(const std::string& fileName, const std::string& kindFolder, const std::string& documentFolder,
                      const TBitmapFXFolders& folders, std::string& found) {
  std::vector<std::string> list;
  // The list is built in search order, so the document folder comes before any effect folder.
  if (!documentFolder.empty()) list.push_back(documentFolder);
  for (const std::string* root : {&folders.App, &folders.User, &folders.Global}) {
    if (!root->empty()) list.push_back(*root);
  }
  if (!kindFolder.empty()) {
    for (const std::string* root : {&folders.App, &folders.User, &folders.Global}) {
      if (!root->empty()) list.push_back(AppendPathDelimiter(*root) + kindFolder);
    }
  }
  return FindFileInFolders(fileName, "", list, found);
}

std::int64_t EffectTreeBudget(std::int64_t outputPixels, std::int64_t inputPixels) {
  const std::int64_t base = std::max<std::int64_t>(std::max(outputPixels, inputPixels), 0);
  // Past the bitmap layer's own limit the factor changes nothing.
  const std::int64_t most = TBitmap32::kMaxPixels;
  // Comparing base against most / factor before multiplying avoids overflowing int64. For example,
  // an output of 1,000,000 pixels and an input of 250,000 give 4,000,000, while tiny or negative
  // sizes fall to kMinEffectBudget (1,048,576).
  return std::max(kMinEffectBudget, base >= most / kEffectBudgetFactor ? most : base * kEffectBudgetFactor);
}

void ApplyBitmapFXTree(const Ref<IInterface>& tree, Ref<IBitmap32>& bitmap, TFloatMatrix& matrix, bool bake,
                       float resolution, std::uint8_t quality, std::int64_t outputPixels) {
  const Ref<ITree> t = tree.As<ITree>();
  if (!t) return;
  // A null bitmap counts as 0 input pixels, so the budget rests on outputPixels or the minimum.
  const std::int64_t input = bitmap ? std::int64_t{bitmap->GetWidth()} * bitmap->GetHeight() : 0;
  // The scope object lives to the end of this call, so the limit covers every effect and the final
  // bake.
  const TBitmapSizeLimitScope limit(EffectTreeBudget(outputPixels, input));
  const TBitmapFXParams params{resolution, quality};
  const Ref<ITreeItemList> roots = t->GetItems();
  for (int i = 0; roots && i < roots->GetCount(); ++i) ApplyBitmapFXItem(roots->GetItem(i), bitmap, matrix, params);
  if (bake) BakeMatrix(bitmap, matrix, 0, 0);
}

void ApplyBitmapFXItem(const Ref<ITreeItem>& item, Ref<IBitmap32>& bitmap, TFloatMatrix& matrix,
                       const TBitmapFXParams& params) {
  if (!item) return;
  // An effect tree can take long on a large picture: a render that was stopped need not wait for
  // the effects still to come.
  if (ThreadCancelled()) throw ECancelled();
  const Ref<IInterface> intf(item);
  if (IsDisabled(intf)) return;
  // The effect renders before its children, so the children work on its output and its updated
  // matrix.
  if (const Ref<IBitmapFXRender> render = intf.As<IBitmapFXRender>()) {
    render->SetQuality(params.Quality);
    render->SetResolution(params.Resolution);
    render->Apply(bitmap, matrix);
  }
  if (!item->HasChildren()) return;
  // A collage runs its own children, each on a separate copy, instead of the chained pass below.
  if (const Ref<IBitmapFXCollage> collage = intf.As<IBitmapFXCollage>()) {
    ApplyCollage(item, collage, bitmap, matrix, params);
    return;
  }
  // The children chain: each one sees the bitmap and matrix left by the one before it.
  TFloatMatrix working = matrix;
  const Ref<ITreeItemList> children = item->GetChildList();
  for (int i = 0; children && i < children->GetCount(); ++i)
    ApplyBitmapFXItem(children->GetItem(i), bitmap, working, params);
  matrix = working;
}

void BakeMatrix(Ref<IBitmap32>& bitmap, TFloatMatrix& matrix, int width, int height) {
  // A pure translation needs no resampling: only a master alpha below 255 is folded into the
  // pixels, and the offset stays in matrix.
  if (IsTranslationOnly(matrix)) {
    if (bitmap->GetMasterAlpha() != 255) bitmap = ApplyMasterAlpha(bitmap);
    return;
  }
  Ref<IBitmap32> target = NewBitmap32();
  target->SetDrawMode(bitmap->GetDrawMode());
  target->SetCombineMode(bitmap->GetCombineMode());
  target->SetResamplerIndex(bitmap->GetResamplerIndex());
  // For example, a 100 x 50 bitmap scaled by 2 with offset (10,20) gives bounds [10,20,210,120].
  // The matrix is shifted to draw at 0,0, and after the draw resets it to identity, the shift back
  // leaves only the (10,20) offset.
  const TRect r = CalcPixelBounds(BoundsOf(bitmap), matrix);
  // A nonzero width or height overrides the computed size and crops or pads at the right and
  // bottom.
  target->SetSize(width != 0 ? width : r.Width(), height != 0 ? height : r.Height());
  target->Clear(0);
  TranslateMatrix(matrix, static_cast<float>(-r.Left), static_cast<float>(-r.Top));
  DrawBitmap32Transformed(bitmap, target, matrix, false);
  TranslateMatrix(matrix, static_cast<float>(r.Left), static_cast<float>(r.Top));
  bitmap = target;
}

void DrawBitmap32Transformed(const Ref<IBitmap32>& source, const Ref<IBitmap32>& target, TFloatMatrix& matrix,
                             bool flag) {
  // The combine mode is set on the caller's source bitmap and stays changed after the call.
  source->SetCombineMode(cmMerge);
  const TFloatMatrix& m = matrix;
  // Only positive scales stretch into a rectangle: a mirrored picture needs the transformer.
  const bool pureScale = m[0][1] == 0 && m[0][2] == 0 && m[1][0] == 0 && m[1][2] == 0 && m[2][2] == 1 &&
                         m[0][0] > 0 && m[1][1] > 0 && IsWhole(m[2][0]) && IsWhole(m[2][1]);
  if (pureScale) {
    // Sides held to +-2^29: a matrix from damaged settings may place the picture beyond int, where
    // it reaches no target anyway.
    auto side = [](double v) {
      constexpr double kLimit = 1 << 29;
      return static_cast<std::int32_t>(std::clamp(v, -kLimit, kLimit));
    };
    // For example, scale 2 with offset (10,20) on a 100 x 50 source draws into [10,20,210,120]; an
    // offset of 10.5 goes through the transformer instead.
    const double x = m[2][0], y = m[2][1];
    const double w = std::nearbyint(source->GetWidth() * static_cast<double>(m[0][0]));
    const double h = std::nearbyint(source->GetHeight() * static_cast<double>(m[1][1]));
    TRect sourceRect;
    source->GetBoundsRect(sourceRect);
    target->Draw(TRect{side(x), side(y), side(x + w), side(y + h)}, sourceRect, source);
  } else {
    Transformer()->TransformMatrix(source, target, matrix, flag, nullptr);
  }
  // Matrix ends as the identity on both paths, so a caller that needs the offset must add it back,
  // as BakeMatrix does.
  matrix = IdentityMatrix;
}

// Only roots are checked: a disabled root with enabled children still gives false, and roots
// without IItemEnabled do not count.
bool HasEnabledBitmapFX(const Ref<ITree>& tree) {
  if (!tree) return false;
  const Ref<ITreeItemList> roots = tree->GetItems();
  for (int i = 0; roots && i < roots->GetCount(); ++i) {
    const Ref<IItemEnabled> enabled = Ref<IInterface>(roots->GetItem(i)).As<IItemEnabled>();
    if (enabled && enabled->GetEnabled()) return true;
  }
  return false;
}

void ClearCanvasFor(const Ref<IBitmap32>& canvas, const TRect& keep, const Ref<IBitmap32>& picture) {
  const int w = canvas->GetWidth(), h = canvas->GetHeight();
  // Keep is clipped to the canvas first, and an empty result clears everything.
  const TRect k = IntersectRect(keep, {0, 0, w, h});
  // An opaque drawing below full master alpha mixes with what is underneath.
  if (k.IsEmpty() || picture->GetDrawMode() != dmOpaque || picture->GetMasterAlpha() < 255) {
    canvas->Clear(0);
    return;
  }
  // The four fills cover the band above Keep, the band below it, and the left and right strips
  // between them. A 100 x 100 canvas with Keep [10,20,90,80] fills (0,0,100,20), (0,80,100,100),
  // (0,20,10,80) and (90,20,100,80).
  canvas->FillRectS(0, 0, w, k.Top, 0);
  canvas->FillRectS(0, k.Bottom, w, h, 0);
  canvas->FillRectS(0, k.Top, k.Left, k.Bottom, 0);
  canvas->FillRectS(k.Right, k.Top, w, k.Bottom, 0);
}

}  // namespace ost
