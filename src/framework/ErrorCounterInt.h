// Collecting the critical errors, warnings and hints of a long operation (rendering, loading many
// files), each addition announced through events, for the caller to show afterwards.
//
// Threads: no lock: one thread at a time adds and reads; the events fire on the adding thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Interface.h"
#include "platform/Method.h"

namespace ost {

class TErrorCounter;

enum TErrorType : std::uint8_t { etNone = 0, etCriticalError = 1, etWarning = 2, etHint = 3 };

using TOnErrorNotify = TMethod<void(TObject* sender, std::int32_t errorNr, TErrorType errorType)>;

// One collected error. Data is owned by the error and freed with it.
class TError : public TObject {
  OST_CLASS(TError, TObject)

 public:
  ~TError() override;

  std::int32_t Code = -1;
  std::string Text;
  TObject* Data = nullptr;
};

class IGetTErrorCounter : public IInterface {
  OST_INTERFACE(IInterface, "{1A1EAC39-2B5D-4F00-BEA9-DA7AA3D1F6F7}")
  virtual TErrorCounter* GetTErrorCounter() = 0;
};

class IErrorCounter : public IInterface {
  OST_INTERFACE(IInterface, "{D44100A6-7FCC-4893-9ABF-E85789CA0BEC}")
  // Empties the three lists and sets the counts to 0, without an event.
  virtual void Clear() = 0;
  virtual bool HasErrors() = 0;
  virtual bool HasCriticalErrors() = 0;
  virtual bool HasWarnings() = 0;
  virtual bool HasHints() = 0;
  // 0 for etNone.
  virtual std::int32_t GetCount(TErrorType kind) = 0;
  // The stored error (owned by the counter); nullptr for etNone, which stores and counts nothing.
  virtual TError* AddError(const std::string& text, std::int32_t code, TErrorType kind) = 0;
  // Text is cleared first; False for a bad index or etNone.
  virtual bool GetError(std::int32_t index, TErrorType kind, std::string& text, std::int32_t& code,
                        TObject*& data) = 0;
};

}  // namespace ost
