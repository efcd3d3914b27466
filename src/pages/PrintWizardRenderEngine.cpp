#include "pages/PrintWizardRenderEngine.h"

#include <atomic>
#include <memory>

#include "framework/OwnerTools.h"
#include "imaging/Bitmap32Imp.h"
#include "pages/ElementBoundsInt.h"
#include "pages/PageElementCustomImage.h"
#include "pages/PrintWizardElement.h"
#include "pages/VirtualProjectRenderer.h"
#include "persistence/PluginStreaming.h"
#include "platform/CancelScope.h"
#include "platform/SysUtils.h"

namespace ost {

namespace {

// Removes a progress step when it leaves scope, however the work inside ended.
class TProgressStepScope {
 public:
  TProgressStepScope(TProgress* progress, std::int32_t min, std::int32_t max, const std::string& caption)
      : progress_(progress), step_(progress ? progress->AddStep(min, max, caption) : nullptr) {}
  ~TProgressStepScope() {
    if (progress_ && step_) progress_->DeleteStep(step_, true);
  }
  TProgressStepScope(const TProgressStepScope&) = delete;
  TProgressStepScope& operator=(const TProgressStepScope&) = delete;
  void StepBy(const std::string& text) {
    if (step_) step_->StepBy(text, 1);
  }

 private:
  TProgress* progress_;
  TSingleProgress* step_;
};

// Sets the page's current render object to the element's (for an element that shows an object of
// the picture list) and clears it when it leaves scope.
class TCurrentRenderObjectScope {
 public:
  TCurrentRenderObjectScope(TPageTemplate& page, TPageElement& element) : page_(page) {
    if (const Ref<INeedRenderObject> need = ObjectAs<INeedRenderObject>(&element)) page_.RenderObject = need->GetRenderObject();
  }
  ~TCurrentRenderObjectScope() { page_.RenderObject = nullptr; }
  TCurrentRenderObjectScope(const TCurrentRenderObjectScope&) = delete;
  TCurrentRenderObjectScope& operator=(const TCurrentRenderObjectScope&) = delete;

 private:
  TPageTemplate& page_;
};

}  // namespace

// ---- TRenderEngineProperties

bool TRenderEngineProperties::SaveToZirpStream(TZirpStream& stream) {
  if (!TXMLProperties::SaveToZirpStream(stream)) return false;
  try {
    TWriteSubChunkScope chunk(stream);
    stream.WriteByte(InsertBlankPages);
    chunk.Close();
    return true;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TRenderEngineProperties::LoadFromZirpStream(TZirpStream& stream) {
  if (!TXMLProperties::LoadFromZirpStream(stream)) return false;
  try {
    TReadSubChunkScope chunk(stream);
    InsertBlankPages = stream.ReadByte();
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

// ---- TPrintWizardRenderEngine

void TPrintWizardRenderEngine::AfterConstruction() {
  TInterfacedPlugin::AfterConstruction();
  SetRefCounted(true);
}

void TPrintWizardRenderEngine::BeginPage(TRenderPageTemplateListItem&) {
  TRect rect;
  GetPageRect(rect);
  Ref<IBitmap32> bitmap = NewBitmap32();
  bitmap->SetSize(rect.Width(), rect.Height());
  PageBitmap = bitmap;
}

void TPrintWizardRenderEngine::DrawElement(TPageElement& element, const Ref<IBitmap32>& target, const TRect& rect) {
  if (const Ref<IElementRender> render = ObjectAs<IElementRender>(&element)) {
    TRect drawn;
    render->Render(target, rect, drawn);
  }
}

void TPrintWizardRenderEngine::RenderElement(TPageElement& element, const Ref<IBitmap32>& target, const TRect& rect,
                                             const TRenderContext& context) {
  // The element is the render's own copy: the project's element keeps its mode.
  if (auto* printElement = dynamic_cast<TPrintWizardElement*>(&element)) printElement->RenderMode = context.Mode;
  DrawElement(element, target, rect);
  if (auto* image = dynamic_cast<TPageElementCustomImage*>(&element); image && context.UndrawnPictures)
    context.UndrawnPictures->insert(context.UndrawnPictures->end(), image->UndrawnPictures().begin(),
                                    image->UndrawnPictures().end());
}

void TPrintWizardRenderEngine::RenderPage(TRenderPageTemplateListItem& item, const Ref<IBitmap32>& target,
                                          const TRenderContext& context) {
  TProgressStepScope step(Progress, 0, item.Elements().GetCount(), kElementsStepCaption);
  TRenderContext pageContext = context;
  if (pageContext.Resolution <= 0) pageContext.Resolution = GetResolution();
  TOwned<TPageTemplate> page = item.CreatePage(pageContext);
  if (!page) return;
  TRect rect{};
  if (target) target->GetBoundsRect(rect);
  TPageElementList& elements = page->Elements();
  // The next picture element from First on starts decoding on a worker while the background and the
  // elements before it are drawn; it is drawn in its turn, so the order of drawing stays. One picture
  // at a time is decoded ahead, so a page of many pictures holds no more of them than before.
  const auto decodeNextFrom = [&](int first) {
    if (pageContext.Mode != kRenderModeOutput) return elements.GetCount();
    for (int i = first; i < elements.GetCount(); ++i)
      if (auto* image = dynamic_cast<TPageElementCustomImage*>(elements.Element(i))) {
        image->RenderMode = pageContext.Mode;
        // An element made ready while the picture before it decoded has its picture already.
        if (!image->HasPreparedRender() && image->DecodeAhead(rect)) return i;
      }
    return elements.GetCount();
  };
  // While the picture of element Ahead still decodes, the elements after it are made ready off the
  // page (their layers, which do not depend on what lies beneath them) on this thread; each is put
  // onto the page in its turn, so the pixels are those of drawing one after the other. It stops when
  // the picture is there, so no more layers wait than the decode leaves time for, and at a bound of
  // element pixels: the layers wait beside the picture's own canvases, at the page's peak.
  constexpr std::int64_t kPreparedPixels = std::int64_t{1} << 20;
  const auto prepareWhileDecoding = [&](int ahead) {
    const auto* picture = dynamic_cast<const TPageElementCustomImage*>(elements.Element(ahead));
    std::int64_t prepared = 0;
    for (int i = ahead + 1; picture && i < elements.GetCount() && picture->DecodingAhead(); ++i) {
      if (pageContext.Cancelled()) return;
      auto* image = dynamic_cast<TPageElementCustomImage*>(elements.Element(i));
      TRect box;
      if (!image || !image->ElementRect(rect, box)) continue;
      prepared += std::int64_t{box.Width()} * box.Height();
      if (prepared > kPreparedPixels) return;
      TCurrentRenderObjectScope current(*page, *image);
      if (auto* printElement = dynamic_cast<TPrintWizardElement*>(image)) printElement->RenderMode = pageContext.Mode;
      image->PrepareRender(rect);
    }
  };
  int ahead = decodeNextFrom(0);
  if (auto* printPage = dynamic_cast<TPrintWizardPageTemplate*>(page.get())) printPage->PaintBackground(target, rect);
  for (int i = 0; i < elements.GetCount(); ++i) {
    if (i == ahead) prepareWhileDecoding(i);
    if (pageContext.Cancelled()) return;
    if (TPageElement* element = elements.Element(i)) {
      // The copy carries the element's object while the element draws, also when it raises.
      TCurrentRenderObjectScope current(*page, *element);
      RenderElement(*element, target, rect, pageContext);
    }
    if (i == ahead) ahead = decodeNextFrom(i + 1);
    step.StepBy(std::to_string(i + 1));
  }
  if (pageContext.Cancelled()) return;
  PageRendered();
}

bool TPrintWizardRenderEngine::StartEarlyPictureDecode(TRenderPageTemplateListItem& item, const TRect& pageRect,
                                                       const TRenderContext& context) {
  TRenderContext pageContext = context;
  pageContext.Mode = kRenderModeOutput;
  if (pageContext.Resolution <= 0) pageContext.Resolution = GetResolution();
  TOwned<TPageTemplate> page = item.CreatePage(pageContext);
  if (!page) return false;
  TPageElementList& elements = page->Elements();
  // The first picture element RenderPage's decode ahead would start with.
  for (int i = 0; i < elements.GetCount(); ++i)
    if (auto* image = dynamic_cast<TPageElementCustomImage*>(elements.Element(i))) {
      image->RenderMode = pageContext.Mode;
      // The decode gets a cancel flag of its own, which goes with it: nobody may be waiting for it
      // when a render lets it go.
      auto cancel = std::make_unique<std::atomic<bool>>(false);
      bool started = false;
      {
        const TCancelScope scope(cancel.get());
        started = image->DecodeAhead(pageRect);
      }
      if (started) return image->HandOverDecodeAhead(std::move(cancel));
    }
  return false;
}

void TPrintWizardRenderEngine::RenderPages(TRenderPageTemplateList& list) {
  if (ErrorCounter && ErrorCounter->HasCriticalErrors()) return;
  const int count = list.GetCount();
  TProgressStepScope step(Progress, 1, count, kPagesStepCaption);
  CancelRequested.store(false);
  BeginJob();
  try {
    for (int i = 0; i < count; ++i) {
      step.StepBy(std::to_string(i + 1) + "/" + std::to_string(count));
      if (i > 0) NextPage();
      TRenderPageTemplateListItem* item = list.Item(i);
      BeginPage(*item);
      RenderPage(*item, PageBitmap);
      if (CancelRequested.load()) break;
    }
  } catch (...) {
    // The job ends with the exception, so the engine is never left running.
    AbortJob();
    throw;
  }
  if (CancelRequested.load())
    AbortJob();
  else
    FinishJob();
}

TOwned<TRenderPageTemplateList> TPrintWizardRenderEngine::BuildPageList() {
  const Ref<TSlideShowVirtualProjectRenderer> renderer = CreateCalendarProjectRenderer();
  renderer->SetProject(Project);
  renderer->ObjectTree = ObjectTree;
  renderer->BlankPageOption = Properties ? Properties->InsertBlankPages : 0;
  return renderer->Execute();
}

void TPrintWizardRenderEngine::Execute() {
  Prepare();
  TOwned<TRenderPageTemplateList> list = BuildPageList();
  if (list) RenderPages(*list);
}

}  // namespace ost
