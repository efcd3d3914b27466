// Frees an object and tells what happened: "freed", or the message of the refusal.
#pragma once

#include <string>

#include "platform/Object.h"
#include "platform/SysUtils.h"

namespace ost::test {

inline std::string FreeMessage(TObject* obj) {
  try {
    obj->Free();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "freed";
}

}  // namespace ost::test
