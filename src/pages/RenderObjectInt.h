// Interfaces between the project renderer, the render engine and the page elements: how an element
// receives the picture-list object it shows, how it takes the next picture of the list, how a
// calendar element moves the page date on, and the markers by which text variables find the page,
// the project and the renderer in their context.
//
// The identifiers of INeedRenderObject, IRenderObjectConsumer, INextCalendarDate and the four context
// markers are fixed (stored documents and plug-ins name them); the others are our own.
//
// Threads: none of their own: an element, a page or a renderer is used by one thread at a time.
#pragma once

#include <cstdint>

#include "framework/TreeInt.h"
#include "imaging/Bitmap32Int.h"
#include "platform/FloatTypes.h"
#include "platform/Geometry.h"
#include "platform/Interface.h"

namespace ost {

// An element that shows an object of the picture list (a picture, its caption).
class INeedRenderObject : public IInterface {
  OST_INTERFACE(IInterface, "{57F284AD-1AA4-4DA4-8A69-2979C2793D60}")
  virtual void SetRenderObject(const Ref<ITreeItem>& object) = 0;
  virtual Ref<ITreeItem> GetRenderObject() = 0;
};

// An element that uses up the current picture: the renderer moves on in the picture list after it,
// so the elements after it receive the next picture.
class IRenderObjectConsumer : public IInterface {
  OST_INTERFACE(IInterface, "{C2DB4EF1-EBEC-42EA-B3E6-659A9056630C}")
  virtual bool ConsumesObject() = 0;
};

// An element that picks the picture that follows Current itself (nil ends the list).
class IRenderObjectSelector : public IInterface {
  OST_INTERFACE(IInterface, "{6B1E0C4A-7F52-4E3D-9A86-2D4C1B7E5F90}")
  virtual Ref<ITreeItem> SelectNextObject(const Ref<ITree>& objectTree, const Ref<ITreeItem>& current) = 0;
};

// An element that shows a range of days: the page after it starts on the day after the range.
class INextCalendarDate : public IInterface {
  OST_INTERFACE(IInterface, "{3EAC78D0-097E-455C-85C7-AD3C72BE4022}")
  virtual void GetNextDate(TDateTime& date) = 0;
};

// An element that carries the calendar date of the page it is drawn on.
class ICalendarDateElement : public IInterface {
  OST_INTERFACE(IInterface, "{E4A7C2D9-1B3F-4A85-9C60-7D2E8F41B3A6}")
  virtual void SetCalendarDate(TDateTime date) = 0;
  virtual TDateTime GetCalendarDate() = 0;
};

// An element the render engine draws into a page bitmap. RenderMode 0 draws a preview, 1 the
// output; PageRect is the page in pixels inside Target; DrawnRect answers the pixels drawn.
class IOutputElement : public IInterface {
  OST_INTERFACE(IInterface, "{A3D95B17-6C4E-4F2A-8E71-0B9C5D2F6E84}")
  virtual void SetRenderMode(std::uint8_t mode) = 0;
  virtual bool Render(const Ref<IBitmap32>& target, const TRect& pageRect, TRect& drawnRect) = 0;
};

// Context markers. Each object is reached through ISelf; only the identity matters.
class IPrintWizardPageTemplate : public IInterface {
  OST_INTERFACE(IInterface, "{67FD91EF-5061-4DE2-86FF-5B956F569A77}")
};

class IPrintWizardProject : public IInterface {
  OST_INTERFACE(IInterface, "{88850FFC-CD8B-4977-9586-C2F0FB20D72A}")
};

// The calendar renderer while it lays a project out: the date it has reached and its project.
class ICalendarProjectRenderer : public IInterface {
  OST_INTERFACE(IInterface, "{9A4D2E8C-1430-44C0-A04C-0638740B14E2}")
  virtual TDateTime GetCurrentDate() = 0;
  // The TPrintWizardPageTemplateProject laid out; nullptr before one is set.
  virtual TObject* GetProjectObject() = 0;
};

class TRenderPageTemplateListItem;

// A node of the renderer's result tree that stands for one output page.
class IRenderPageTemplateItem : public IInterface {
  OST_INTERFACE(IInterface, "{C81F3A56-2D97-4B0E-A5C4-9E6B7D083F12}")
  virtual TRenderPageTemplateListItem* GetPageItem() = 0;
};

}  // namespace ost
