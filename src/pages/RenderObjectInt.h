// Interfaces between the project renderer and the page elements beside those of ElementBoundsInt.h
// (INeedRenderObject, IRenderObjectConsumer): how an element picks the next picture itself, how a
// calendar element moves the page date on, and the markers by which text variables find the page,
// the project and the renderer in their context.
//
// The identifiers of INextCalendarDate and the three context markers are fixed (stored documents and
// plug-ins name them); the others are our own.
//
// Threads: none of their own: an element, a page or a renderer is used by one thread at a time.
#pragma once

#include <cstdint>

#include "framework/TreeInt.h"
#include "pages/ElementBoundsInt.h"
#include "platform/FloatTypes.h"
#include "platform/Geometry.h"
#include "platform/Interface.h"

namespace ost {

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
