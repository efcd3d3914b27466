// Interfaces of page templates and of the page-template project.
//
// Only the first group of these interface identifiers is fixed (they must not collide with those of
// other objects); the remaining groups are our own.
//
// Threads: none of their own: a project and its pages are used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "framework/TreeInt.h"
#include "platform/Interface.h"

namespace ost {

// Marks an object as a page template; it has no methods.
class IPageTemplateMarker : public IInterface {
  OST_INTERFACE(IInterface, "{8D5D424D-4913-44F5-BCB7-79D9C65A534F}")
};

// A reference a page template can carry for an outside owner. Copies of a page carry the same
// reference; nothing in the program sets one yet.
class IAttachedReference : public IInterface {
  OST_INTERFACE(IInterface, "{D515F2BE-D92C-4A1D-BBF9-90DC9D943FCF}")
  virtual Ref<IInterface> GetAttachedReference() = 0;
};

// The page structure of a project.
class IPageStructureOwner : public IInterface {
  OST_INTERFACE(IInterface, "{0D2A8E47-380B-49BC-8468-740C1E9A36D0}")
  virtual Ref<ITree> GetPageStructure() = 0;
};

// The folder a project's relative file names start from.
class IProjectFolder : public IInterface {
  OST_INTERFACE(IInterface, "{AF962928-F46E-4060-8E19-4AEE4A7A3A26}")
  virtual std::string GetProjectFolder() = 0;
  // A trailing "/" is appended; '' stays ''.
  virtual void SetProjectFolder(const std::string& folder) = 0;
};

// The page a document shows: the count of its pages and the index of the current one.
class IPageCursor : public IInterface {
  OST_INTERFACE(IInterface, "{9EB83F8E-B922-4D3D-AC00-5206864EF76F}")
  virtual std::int32_t GetPageCount() = 0;
  virtual std::int32_t GetPageIndex() = 0;
  virtual void SetPageIndex(std::int32_t index) = 0;
};

}  // namespace ost
