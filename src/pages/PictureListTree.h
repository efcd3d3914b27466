// The picture list's objects as the tree the project renderer walks: one tree item per object of a
// slide-show document, in document order, children below their collection; text objects (the
// captions a list holds beside its pictures) are left out, so positions count pictures. Each item answers the
// object's file names (IFileReferences, empty when the object names no file), its picture's metadata
// (IMetaData) and, for chapters,
// IChapter and the chapter's text, so the renderer and the text variables see the objects
// themselves. The tree itself answers the document's information (IDocumentMetaData), which the
// document variables (%titel%, %autor%, %beschreibung%, %copyright%) read.
//
// The items refer to the document's objects without keeping them alive: the document must outlive
// the tree.
//
// Threads: none of its own: built and walked by one thread.
#pragma once

#include "framework/CustomTree.h"
#include "slideshow/SlideShow.h"

namespace ost {

Ref<ITree> CreatePictureListTree(TSlideShow& document);

}  // namespace ost
