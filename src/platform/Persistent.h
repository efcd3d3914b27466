// The platform's persistent object: the base of objects that can be copied from one another.
#pragma once

#include "platform/Object.h"
#include "platform/SysUtils.h"

namespace ost {

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

inline constexpr const char* SAssignError = "%s kann nicht zu %s zugewiesen werden";

class TPersistent : public TObject {
  OST_CLASS(TPersistent, TObject)

 public:
  // Copies Source into this object. The base asks Source to copy itself here (AssignTo) and raises
  // when neither side knows how.
  virtual void Assign(TPersistent* source) {
    if (source)
      source->AssignTo(this);
    else
      AssignError(nullptr);
  }
  virtual void AssignTo(TPersistent* dest) { dest->AssignError(this); }

 protected:
  [[noreturn]] void AssignError(TPersistent* source) {
    throw EConvertError(Format(SAssignError, {source ? source->ClassName() : std::string("nil"), ClassName()}));
  }
};

}  // namespace ost
