// The file-reference face of objects that use files: picture objects, page elements, the effects
// that use files, and the owners of file metadata (which read their file's name through it).
//
// Threads: no lock; an object's file names are read and changed by the thread that uses the object.
#pragma once

#include <cstdint>
#include <string>

#include "framework/StringListInt.h"
#include "platform/Interface.h"

namespace ost {

class IFileReferences : public IInterface {
  OST_INTERFACE(IInterface, "{82715B8F-3BE1-4E73-A42E-000000000213}")
  // The file as found ('' when not found).
  virtual std::string GetFileName() = 0;
  virtual void SetFileName(const std::string& name) = 0;
  virtual Ref<IStringList> GetFileNames() = 0;
  virtual void ReplaceFileName(const std::string& oldName, const std::string& newName) = 0;
  // The names as stored.
  virtual Ref<IStringList> GetStoredFileNames() = 0;
  virtual std::string GetStoredFileName() = 0;
  virtual void AddFileName(const std::string& name) = 0;
  virtual std::int32_t GetFileCount() = 0;
  virtual Ref<IStringList> GetAllFileNames() = 0;
};

// The same operations; effects that use files answer both.
class IFileReferencesEx : public IFileReferences {
  OST_INTERFACE(IFileReferences, "{82715B8F-3BE1-4E73-A42E-000000000215}")
};

}  // namespace ost
