#include "slideshow/Watermark.h"

#include <algorithm>
#include <cmath>

#include "framework/StringListImp.h"
#include "platform/SysUtils.h"
#include "slideshow/BaseBitmapSlideShowObjectPropertiesInt.h"
#include "slideshow/CollectionSlideShowObject.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/VisibleSlideShowObject.h"

namespace ost {

// ---- TWatermark

bool TWatermark::SaveToZirpStream(IZirpStream& stream) {
  try {
    TWriteSubChunkScope chunk(stream);
    stream.WriteBoolean(Enabled);
    stream.WriteInteger(Start);
    stream.WriteByte(StartMode);
    stream.WriteInteger(Duration);
    stream.WriteWideString(FileName);
    stream.WriteBoolean(UntilEnd);
    stream.WriteByte(Corner);
    stream.WriteSingle(HorizontalMargin);
    stream.WriteSingle(VerticalMargin);
    stream.WriteSingle(Width);
    stream.WriteSingle(Height);
    stream.WriteSingle(Transparency);
    stream.WriteInteger(Extension);
    stream.WriteBoolean(FadeIn);
    stream.WriteBoolean(FadeOut);
    chunk.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TWatermark::LoadFromZirpStream(IZirpStream& stream) {
  try {
    TReadSubChunkScope chunk(stream);
    Enabled = stream.ReadBoolean();
    Start = stream.ReadInteger();
    StartMode = stream.ReadByte();
    Duration = stream.ReadInteger();
    FileName = stream.ReadWideString();
    UntilEnd = stream.ReadBoolean();
    Corner = stream.ReadByte();
    HorizontalMargin = stream.ReadSingle();
    VerticalMargin = stream.ReadSingle();
    Width = stream.ReadSingle();
    Height = stream.ReadSingle();
    Transparency = stream.ReadSingle();
    if (!stream.EndOfSubChunk()) {
      Extension = stream.ReadInteger();
      FadeIn = stream.ReadBoolean();
      FadeOut = stream.ReadBoolean();
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- TWatermarkProperties

bool TWatermarkProperties::SaveToZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::SaveToZirpStream(stream)) return false;
    TWriteSubChunkScope chunk(stream);
    stream.WriteByte(WatermarksOn ? 1 : 0);
    stream.WriteInteger(GetCount());
    for (const Ref<TWatermark>& watermark : watermarks_)
      if (!watermark->SaveToZirpStream(stream)) return false;
    chunk.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TWatermarkProperties::LoadFromZirpStream(TZirpStream& stream) {
  try {
    if (!TProperties::LoadFromZirpStream(stream)) return false;
    TReadSubChunkScope chunk(stream);
    const bool on = stream.ReadByte() != 0;
    const std::int32_t count = stream.ReadInteger();
    // Each stored watermark takes more than one byte, so a count beyond the sub-chunk is damage.
    if (count < 0 || count > chunk.ContentSize()) return false;
    std::vector<Ref<TWatermark>> read;
    for (std::int32_t i = 0; i < count; ++i) {
      Ref<TWatermark> watermark = Make<TWatermark>();
      if (!watermark->LoadFromZirpStream(stream)) return false;
      read.push_back(std::move(watermark));
    }
    WatermarksOn = on;
    watermarks_ = std::move(read);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TWatermark* TWatermarkProperties::Add(const std::string& fileName) {
  watermarks_.push_back(Make<TWatermark>());
  watermarks_.back()->FileName = fileName;
  return watermarks_.back().get();
}

std::string TWatermarkProperties::Resolved(const std::string& name) {
  if (!Show || name.empty()) return name;
  std::string full;
  Show->FindFile(name, full);
  return full;
}

std::string TWatermarkProperties::GetFileName() {
  if (watermarks_.empty()) return {};
  return Resolved(watermarks_.front()->FileName);
}

void TWatermarkProperties::SetFileName(const std::string& name) {
  for (const Ref<TWatermark>& watermark : watermarks_) watermark->FileName = name;
}

Ref<IStringList> TWatermarkProperties::GetFileNames() {
  Ref<IStringList> names(Make<TInterfacedStringList>());
  for (const Ref<TWatermark>& watermark : watermarks_)
    if (!watermark->FileName.empty()) names->Add(Resolved(watermark->FileName));
  return names;
}

void TWatermarkProperties::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  // Only matching watermarks change, also when Old equals New: a rename of a file to itself (the
  // document's ReplaceFileName passes every stored name it holds) must not give every other
  // watermark that file and lose theirs. Setting one file on all of them is SetFileName's.
  // A watermark matches by its stored name as well as by the name the show resolves it to, and the
  // stored name matches without a show too: the document's rename passes stored names, and a
  // settings object not yet given its show takes a rename as well.
  if (oldName.empty()) return;
  for (const Ref<TWatermark>& watermark : watermarks_) {
    const std::string& stored = watermark->FileName;
    if (stored.empty()) continue;
    if (stored == oldName || (Show && Resolved(stored) == oldName)) watermark->FileName = newName;
  }
}

Ref<IStringList> TWatermarkProperties::GetStoredFileNames() {
  Ref<IStringList> names(Make<TInterfacedStringList>());
  for (const Ref<TWatermark>& watermark : watermarks_) names->Add(watermark->FileName);
  return names;
}

std::string TWatermarkProperties::GetStoredFileName() {
  return watermarks_.empty() ? std::string() : watermarks_.front()->FileName;
}

void TWatermarkProperties::AddFileName(const std::string& name) { Add(name); }

// ---- building the chapters

namespace {

// The class of the watermark's picture: the picture object when the program has it, else the
// extended picture-file object, which offers the same faces.
TClass WatermarkPictureClass() {
  if (TClass cls = GetClass("TPictureSlideShowObject")) return cls;
  return TExtPicSlideShowObject::StaticClass();
}

}  // namespace

TSlideShowObject* CreateWatermarkObject(TWatermark& w, std::int32_t showDuration) {
  TOwned<TSlideShowObject> obj(dynamic_cast<TSlideShowObject*>(WatermarkPictureClass()->Create()));
  if (!obj) return nullptr;
  const std::int32_t total = std::max(showDuration, 0);
  if (const Ref<IFileReferences> files = QueryAs<IFileReferences>(obj.get())) files->SetFileName(w.FileName);

  const bool fromStart = w.StartMode == 0 || w.StartMode == 2;
  const std::int64_t begin = fromStart ? std::int64_t{w.Start} : std::int64_t{total} - w.Start;
  const std::int64_t rest = std::int64_t{total} - begin;
  std::int64_t length = std::min<std::int64_t>(rest, w.UntilEnd ? total : w.Duration);
  if (w.UntilEnd) length = std::min<std::int64_t>(length + w.Extension, rest);
  // A start beyond the show's end or a negative duration leaves nothing to show, never a negative span.
  const auto d = static_cast<std::int32_t>(std::clamp<std::int64_t>(length, 0, INT32_MAX));

  if (const Ref<IPlayable> playable = QueryAs<IPlayable>(obj.get()))
    playable->SetOffset(static_cast<std::int32_t>(std::clamp<std::int64_t>(begin, INT32_MIN, INT32_MAX)));
  if (const Ref<IVisible> visible = QueryAs<IVisible>(obj.get()))
    visible->SetStayVisible(w.StartMode == 1 && w.Extension == 0);
  if (const Ref<IDuration> duration = QueryAs<IDuration>(obj.get())) duration->SetDuration(d);
  if (const Ref<IHasTransition> transition = QueryAs<IHasTransition>(obj.get())) {
    // The object's own transition is let go here: the watermark shows none.
    TOwned<TTransitionPlugin> old(transition->GetTransition());
    transition->SetTransition(nullptr);
  }
  if (const Ref<IBaseBitmapSlideShowObjectProperties> display = QueryAs<IBaseBitmapSlideShowObjectProperties>(obj.get())) {
    display->SetAlignment(static_cast<std::uint8_t>(w.Corner + 1));
    display->SetFitMode(0);
  }

  if (const Ref<IMovable> movable = QueryAs<IMovable>(obj.get())) {
    const double hm = w.HorizontalMargin, vm = w.VerticalMargin, width = w.Width, height = w.Height;
    const bool right = w.Corner == kCornerTopRight || w.Corner == kCornerBottomRight;
    const bool bottom = w.Corner == kCornerBottomLeft || w.Corner == kCornerBottomRight;
    // Corners beyond 3 take the top-left place, as their alignment does.
    const double left = right && w.Corner <= 3 ? 1 - hm - width : hm;
    const double top = bottom && w.Corner <= 3 ? 1 - vm - height : vm;
    TPositionTrack& path = movable->GetMotionPath();
    path.DeleteAllKeys();
    TTimeRect* key = path.AddKey();
    key->SetTime(0);
    key->SetX(left + width / 2);
    key->SetY(top + height / 2);
    key->SetWidth(width);
    key->SetHeight(height);
  }

  if (const Ref<ITransparency> transparency = QueryAs<ITransparency>(obj.get())) {
    const auto o = static_cast<std::int32_t>(Round((1 - std::clamp<double>(w.Transparency, 0, 1)) * 255));
    // Fade keys in time order even when the fades do not fit into the watermark's span.
    const std::int32_t fadeIn = std::clamp(w.FadeInTime, 0, d);
    const std::int64_t outStart = std::int64_t{d} - std::max(w.FadeInTime, 0) - std::max(w.FadeOutTime, 0);
    const auto fadeOutStart = static_cast<std::int32_t>(std::clamp<std::int64_t>(outStart, fadeIn, d));
    TTransparencyCurve* curve = transparency->CreateTransparencyCurve();
    curve->DeleteAllKeys();
    const std::pair<std::int32_t, std::int32_t> keys[] = {
        {0, w.FadeIn ? 0 : o}, {fadeIn, o}, {fadeOutStart, o}, {d, w.FadeOut ? 0 : o}};
    for (const auto& [time, value] : keys) {
      TTimeInteger* k = curve->AddKey();
      k->SetTime(time);
      k->SetValue(0, value);
    }
  }
  return obj.detach();
}

TSlideShowObjectList* WrapShowInChapter(TSlideShow& show) {
  TSlideShowObjectList* root = show.Items();
  TOwned<TParallelSlideShowObject> chapter = MakeOwned<TParallelSlideShowObject>();
  chapter->SetTitle("Watermark");
  TSlideShowObjectList* items = chapter->CreateItems();
  for (int i = root->GetCount() - 1; i >= 0; --i) {
    TSlideShowObject* obj = root->Item(i);
    root->DeleteItem(i, false);
    items->InsertObject(0, obj);
  }
  root->AddObject(chapter.detach());
  return items;
}

void BuildWatermarkChapters(TSlideShow& show, TSlideShowObjectList*& list) {
  list = show.Items();
  auto* set = show.WatermarkProperties();
  if (!set) return;
  bool first = true;
  for (int i = 0; i < set->GetCount(); ++i) {
    TWatermark* watermark = set->Item(i);
    if (!watermark->Enabled) continue;
    const std::int32_t total = show.Items()->GetTotalDuration();
    TSlideShowObjectList* items = WrapShowInChapter(show);
    if (first) list = items;
    first = false;
    TOwned<TSlideShowObject> obj(CreateWatermarkObject(*watermark, total));
    if (!obj) continue;
    TSlideShowObject* added = obj.get();
    items->AddObject(obj.detach());
    added->SetTrack(1);
  }
}

}  // namespace ost
