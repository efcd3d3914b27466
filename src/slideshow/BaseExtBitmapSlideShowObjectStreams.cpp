// The extended picture's property pages, copies, streams and preview editor.
#include "slideshow/BaseExtBitmapSlideShowObject.h"
#include <algorithm>
#include <cmath>
#include <vector>

#include "editing/BaseMultiPropEditorSrcListImp.h"
#include "framework/TreeInt.h"
#include "imaging/Bitmap32Imp.h"
#include "imaging/RectTools.h"
#include "imaging/bitmap/Resamplers.h"
#include "slideshow/BitmapPreviewEditor.h"
#include "slideshow/PictureSlideShowObject.h"
#include "imaging/bitmap/Transforms.h"
#include "persistence/PluginStreaming.h"
#include "slideshow/BaseBitmapSlideShowObjectPropertiesImp.h"
#include "slideshow/Benchmark.h"
#include "platform/SysUtils.h"
#include "platform/codecs/PictureCodec.h"
#include "slideshow/SlideShowInt.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SlideShowPropertiesInt.h"

namespace ost {

namespace {

// AssignSettings dereferences the result straight away, so the effect data's property is expected
// to support the editor interface.
Ref<IBitmapFXEditorProperty> EditorOf(TBitmapFXData& data) {
  return data.GetBitmapFXProperty().As<IBitmapFXEditorProperty>();
}

}  // namespace

namespace {

constexpr TGUID kEffectPropertyPage{"{711E3216-C43B-48FA-8CBB-2D74FF03E4C6}"};
constexpr TGUID kTransparencyPropertyPage{"{ADAE18FF-8116-4375-BD98-34DEA2F30706}"};
// These four pages are always offered. The effect page is offered only while effect data is
// enabled.
constexpr TGUID kExtPropertyPages[] = {TGUID{"{11D6E03D-53D5-4E83-9AD6-4F637FB5965B}"},
                                       TGUID{"{2CF628AA-1144-4E3B-86B0-A97C66758E85}"},
                                       TGUID{"{226274F8-89EA-4F6E-86B6-B47C748F184C}"}, kTransparencyPropertyPage};

// Documents from this version on store the movement path's follow-path flag.
constexpr std::int32_t kVersionWithFollowFlag = 1280;

}  // namespace

// Base pages come first, then the effect page when enabled, then the four fixed pages in array
// order.
Ref<IGUIDList> TBaseExtBitmapSlideShowObject::GetSupportedProperties() {
  Ref<IGUIDList> list = Implements::GetSupportedProperties();
  if (effectData_->GetEnabled()) list->Add(kEffectPropertyPage);
  for (const TGUID& page : kExtPropertyPages) list->Add(page);
  return list;
}

// Base sources are added first. The effect property joins only on the effect page or the common
// page, and only while effect data is enabled.
void TBaseExtBitmapSlideShowObject::AddPropertySources(const TGUID& pageGUID, Ref<IInterfaceList>& list) {
  Implements::AddPropertySources(pageGUID, list);
  if (effectData_->GetEnabled() && (pageGUID == kEffectPropertyPage || pageGUID == kCommonPropertyPage))
    AddMultiPropEditorSource(list, effectData_->GetBitmapFXProperty());
}

// Copies come only from another extended picture. Copying from itself or from another class stops
// after the base settings. The transparency curve is cleared before it is rebuilt, so a source
// without one leaves none. The effect data is recreated with the source's enabled flag before its
// property is assigned. Reset at the end finishes the cloned transition and drops any buffer.
void TBaseExtBitmapSlideShowObject::AssignSettings(TSlideShowObject* source) {
  Implements::AssignSettings(source);
  auto* ext = dynamic_cast<TBaseExtBitmapSlideShowObject*>(source);
  if (!ext || ext == this) return;
  transparency_.reset();
  if (ext->transparency_) CreateTransparencyCurve()->AssignKeys(*ext->transparency_);
  panZoomPath_->Assign(*ext->panZoomPath_);
  transition_.reset(ext->transition_ ? ext->transition_->Clone() : nullptr);
  NewEffectData(ext->effectData_->GetEnabled());
  EditorOf(*effectData_)->Assign(ext->effectData_->GetBitmapFXProperty());
  Reset();
}

// The transition is finished and the buffer released; a later initialisation creates the buffer
// again.
void TBaseExtBitmapSlideShowObject::Reset() {
  Implements::Reset();
  if (transition_) transition_->Finish();
  transitionBuffer_.reset();
}

// Four subchunks are written in a fixed order: motion, transition, transparency, effects.
// ReadFromStream reads them back in this order. A failing part returns false before its scope is
// closed, and any std::exception also gives false.
bool TBaseExtBitmapSlideShowObject::WriteToStream(IZirpStream& stream) {
  if (!Implements::WriteToStream(stream)) return false;
  try {
    {
      TWriteSubChunkScope motion(stream);
      if (!panZoomPath_->SaveToStream(stream) || !PositionTrack().SaveToStream(stream)) return false;
      // The follow-path flag comes after both tracks. Readers take it only from
      // kVersionWithFollowFlag on, and only if the subchunk still has data.
      stream.WriteByte(PositionTrack().FollowPath ? 1 : 0);
      motion.Close();
    }
    {
      TWriteSubChunkScope transition(stream);
      if (!WriteTransitionRecord(stream, transition_.get())) return false;
      transition.Close();
    }
    {
      TWriteSubChunkScope transparency(stream);
      // Without a curve this subchunk stays empty, and the reader tests EndOfSubChunk before
      // loading.
      if (transparency_ && !transparency_->SaveToStream(stream)) return false;
      transparency.Close();
    }
    TWriteSubChunkScope effects(stream);
    if (!effectData_->GetBitmapFXProperty()->SaveToZirpStream(stream)) return false;
    stream.WriteByte(effectData_->GetEnabled() ? 1 : 0);
    effects.Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// A null plug-in returns false and keeps the current transition. A non-null one replaces it even
// when ok is false, and ok becomes the result.
bool TBaseExtBitmapSlideShowObject::ReadTransition(IZirpStream& stream) {
  bool ok = false;
  TOwned<TTransitionPlugin> transition = ReadTransitionRecord(stream, ok);
  if (!transition) return false;
  transition_ = std::move(transition);
  return ok;
}

// Motion, transition, transparency and effect data are cleared even when the base read fails, so a
// failed load never keeps old values. Each later part is ANDed into result with the call written
// first, so one failing part does not stop the parts after it from being read.
bool TBaseExtBitmapSlideShowObject::ReadFromStream(IZirpStream& stream, TPropertyHeader& header) {
  bool result = Implements::ReadFromStream(stream, header);
  panZoomPath_->DeleteAllKeys();
  PositionTrack().DeleteAllKeys();
  transition_.reset();
  transparency_.reset();
  NewEffectData(true);
  if (!result) return false;
  try {
    {
      TReadSubChunkScope motion(stream);
      result = panZoomPath_->LoadFromStream(stream) && result;
      result = PositionTrack().LoadFromStream(stream) && result;
      // The flag byte is read only from documents of kVersionWithFollowFlag on that still have
      // data left in this subchunk.
      if (!stream.EndOfSubChunk() && stream.GetFormatVersion() >= kVersionWithFollowFlag)
        PositionTrack().FollowPath = stream.ReadByte() != 0;
    }
    {
      TReadSubChunkScope transition(stream);
      // An empty subchunk leaves transition_ null, as cleared above.
      if (!stream.EndOfSubChunk()) result = ReadTransition(stream) && result;
    }
    {
      TReadSubChunkScope transparency(stream);
      if (!stream.EndOfSubChunk()) result = CreateTransparencyCurve()->LoadFromStream(stream) && result;
    }
    TReadSubChunkScope effects(stream);
    result = effectData_->GetBitmapFXProperty()->LoadFromZirpStream(stream) && result;
    // The enabled byte always follows the effect property; nothing checks for the end of the
    // subchunk here.
    effectData_->SetEnabled(stream.ReadByte() != 0);
    return result;
  } catch (const std::exception&) {
    return false;
  }
}

// Everything is cleared before the base read, as in ReadFromStream. Each old subchunk begins with
// an integer; for transparency and transition, a non-zero value means a record follows.
bool TBaseExtBitmapSlideShowObject::ReadFromOldStream(IZirpStream& stream) {
  transparency_.reset();
  ResetPanZoomPath();
  PositionTrack().DeleteAllKeys();
  ResetPosition();
  transition_.reset();
  NewEffectData(true);
  if (!Implements::ReadFromOldStream(stream)) return false;
  try {
    // The start rectangle is taken after the base read and before any path is loaded. The oldest
    // path form below sizes its first key from it.
    const TDoubleRect start = StartRect();
    {
      TReadSubChunkScope chunk(stream);
      if (stream.ReadInteger() != 0 && !CreateTransparencyCurve()->LoadFromStream(stream)) return false;
    }
    {
      TReadSubChunkScope chunk(stream);
      // This integer is read only to skip it; the path loads whenever data remains.
      stream.ReadInteger();
      if (!stream.EndOfSubChunk() && !panZoomPath_->LoadFromStream(stream)) return false;
    }
    {
      TReadSubChunkScope chunk(stream);
      stream.ReadInteger();
      if (!stream.EndOfSubChunk() && !PositionTrack().LoadFromStream(stream)) return false;
    }
    {
      TReadSubChunkScope chunk(stream);
      if (!stream.EndOfSubChunk() && stream.ReadInteger() != 0) {
        // A path of the oldest form: its keys move the picture and keep the start rectangle's size.
        TOwned<TPositionTrack> legacy = MakeOwned<TPositionTrack>();
        if (!legacy->LoadFromStream(stream)) return false;
        TPositionTrack& motion = PositionTrack();
        for (int i = 0; i < legacy->GetKeyCount(); ++i) {
          TTimeRect* key = i < motion.GetKeyCount() ? motion.GetKey(i) : motion.AddKey();
          key->Assign(*legacy->GetKey(i));
          key->FitMode = fmFitInside;
          key->SetWidth(i == 0 ? start.Right - start.Left : -1);
          key->SetHeight(i == 0 ? start.Bottom - start.Top : -1);
        }
        ResetPanZoomPath();
        panZoomPath_->GetKey(0)->FitMode = fmFitInside;
      }
    }
    {
      TReadSubChunkScope chunk(stream);
      if (stream.ReadInteger() != 0 && !ReadTransition(stream)) return false;
    }
    TPositionTrack& motion = PositionTrack();
    // True when any key differs in width or height from the key before it. With fewer than two
    // keys it stays false.
    bool sizeChanges = false;
    for (int i = 1; i < motion.GetKeyCount(); ++i)
      sizeChanges = sizeChanges || motion.GetKey(i)->GetWidth() != motion.GetKey(i - 1)->GetWidth() ||
                    motion.GetKey(i)->GetHeight() != motion.GetKey(i - 1)->GetHeight();
    // More than one pan-zoom key, a size change or an angle turns prescaling off and drops the
    // transition read above.
    if (panZoomPath_->GetKeyCount() > 1 || sizeChanges || motion.HasAngle()) {
      DisablePrescaling();
      transition_.reset();
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TVisualDesignHelperBase* TBaseExtBitmapSlideShowObject::CreatePreviewEditor() {
  return New<TBaseExtBitmapPreviewEditor>();
}

// Only a pan-and-move helper receives both paths; other editors get just the base attachment.
void TBaseExtBitmapSlideShowObject::AttachPreviewEditor(TVisualDesignHelperBase* editor) {
  TBaseBitmapSlideShowObject::AttachPreviewEditor(editor);
  if (auto* pan = dynamic_cast<TMovePanVisualDesignHelper*>(editor)) pan->SetPaths(&PositionTrack(), panZoomPath_.get());
}

}  // namespace ost
