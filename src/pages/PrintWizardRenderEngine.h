// The render engine turns the output pages of a calendar project into 32-bit bitmaps: it asks the
// calendar renderer for the page list, then, page by page, makes a bitmap of the page's pixel size,
// paints the page background and lets every element draw itself, first element lowest. It reports
// progress ("Erzeuge Seiten", one step per page; "Seitenelement", one step per element), can be
// cancelled between pages and renders nothing when the error counter already holds critical
// errors. The pixel size of a page and what happens with a finished page belong to derived engines
// (GetPageRect, PageRendered).
//
// A job always ends: an exception of an element, the renderer or the bitmap layer aborts the job
// (Running false) and removes its progress steps before it passes on to the caller.
//
// What a page is drawn for (today's day for calendar grids, mode, resolution, a cancel flag) comes in
// a TRenderContext and is applied to the page's prepared copy only: rendering reads the project and
// never changes it.
//
// Threads: an engine is used by one thread at a time and takes no locks; Cancel may be called from
// any thread. Two engines may render pages of one project at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "framework/ErrorCounter.h"
#include "framework/ProgressUnit.h"
#include "pages/PrintWizardPageTemplate.h"
#include "pages/RenderContext.h"
#include "pages/RenderPageTemplateList.h"
#include "persistence/XMLProperties.h"

namespace ost {

class TRenderEngineProperties : public TXMLProperties {
  OST_CLASS(TRenderEngineProperties, TXMLProperties)

 public:
  // The inherited data, then a sub-chunk with the one byte; False on an exception of this part.
  bool SaveToZirpStream(TZirpStream& stream) override;
  bool LoadFromZirpStream(TZirpStream& stream) override;

  // Handed to the renderer as its blank-page option.
  std::uint8_t InsertBlankPages = 0;
};

class TPrintWizardRenderEngine : public TInterfacedPlugin {
  OST_CLASS(TPrintWizardRenderEngine, TInterfacedPlugin)

 public:
  static constexpr const char* kPagesStepCaption = "Erzeuge Seiten";
  static constexpr const char* kElementsStepCaption = "Seitenelement";

  // Engines are counted: the last reference frees them.
  void AfterConstruction() override;

  virtual void SetTitle(const std::string& text) { Title = text; }
  virtual void SetErrorCounter(TErrorCounter* counter) { ErrorCounter = counter; }
  virtual void SetProperties(TRenderEngineProperties* properties) { Properties = properties; }
  // PageNumber := 1.
  virtual void Prepare() { PageNumber = 1; }
  // Dots per inch the pages are drawn at: 96 here.
  virtual double GetResolution() { return 96; }
  // After each page; nothing here.
  virtual void PageRendered() {}
  virtual void BeginJob() { Running = true; }
  virtual void FinishJob() { Running = false; }
  virtual void AbortJob() { Running = false; }
  virtual void NextPage() { ++PageNumber; }
  // A new bitmap of the page rectangle's size becomes PageBitmap.
  virtual void BeginPage(TRenderPageTemplateListItem& item);
  // Flags the element with the context's mode (output unless told otherwise), then DrawElement;
  // the pictures the element could not decode go to the context's list of undrawn pictures.
  virtual void RenderElement(TPageElement& element, const Ref<IBitmap32>& target, const TRect& rect,
                             const TRenderContext& context);
  // The element's own drawing.
  virtual void DrawElement(TPageElement& element, const Ref<IBitmap32>& target, const TRect& rect);
  // The background, then every element of a prepared copy of the page (CreatePage with Context).
  // While an element that shows a picture-list object (INeedRenderObject) draws, the copy's
  // RenderObject is that element's object. A cancel flag of the context set while elements are
  // drawn ends the page after the element being drawn, without PageRendered.
  virtual void RenderPage(TRenderPageTemplateListItem& item, const Ref<IBitmap32>& target,
                          const TRenderContext& context);
  void RenderPage(TRenderPageTemplateListItem& item, const Ref<IBitmap32>& target) {
    RenderPage(item, target, TRenderContext{});
  }
  virtual void RenderPages(TRenderPageTemplateList& list);
  // Starts decoding, on a worker, the picture an output RenderPage of Item onto a page of PageRect
  // with Context would decode first, before that page exists, and hands it over for that render to
  // take (TPageElementCustomImage::HandOverDecodeAhead); the copy of the page made to find it is let
  // go. A render that asks for another picture or size lets the decode go and decodes its own, so the
  // pixels are those of a render without it. True when a decode was started. Only while no render of
  // the engine's project runs: it reads the project and the page list.
  bool StartEarlyPictureDecode(TRenderPageTemplateListItem& item, const TRect& pageRect, const TRenderContext& context);
  // The page's pixel rectangle (left and top 0).
  virtual void GetPageRect(TRect& rect) = 0;
  // Prepare, BuildPageList, RenderPages.
  virtual void Execute();
  // Stops after the page being rendered; any thread.
  virtual void Cancel() { CancelRequested.store(true); }
  // The calendar renderer's pages of Project over ObjectTree.
  virtual TOwned<TRenderPageTemplateList> BuildPageList();

  Ref<IBitmap32> PageBitmap;
  std::int32_t PageNumber = 0;
  // Stored; nothing reads it.
  std::string Title;
  bool Running = false;
  std::atomic<bool> CancelRequested{false};
  // None of these is owned.
  TRenderEngineProperties* Properties = nullptr;
  TErrorCounter* ErrorCounter = nullptr;
  TProgress* Progress = nullptr;
  TPrintWizardPageTemplateProject* Project = nullptr;
  Ref<ITree> ObjectTree;
};

}  // namespace ost
