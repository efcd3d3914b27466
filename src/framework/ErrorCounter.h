// The error counter component: critical errors, warnings and hints in three lists, each addition
// counted and announced through the kind's event and OnError. A plain TErrorCounter is freed by its
// owner; TErrorCounterImp (ErrorCounterImp.h) is the counted service.
#pragma once

#include <array>

#include "framework/ErrorCounterInt.h"
#include "framework/InterfaceImp.h"
#include "platform/ObjectList.h"

namespace ost {

// Owns its errors.
class TErrorList : public TObjectList {
  OST_CLASS(TErrorList, TObjectList)

 public:
  TErrorList() : TObjectList(true) {}
  TError* Error(int index) const { return static_cast<TError*>(GetItem(index)); }
};

class TErrorCounter : public Implements<TSwitchableReference, IGetTErrorCounter, IErrorCounter> {
  OST_CLASS(TErrorCounter, TSwitchableReference)

 public:
  TErrorCounter* GetTErrorCounter() override { return this; }
  void Clear() override;
  bool HasErrors() override;
  bool HasCriticalErrors() override { return GetCount(etCriticalError) > 0; }
  bool HasWarnings() override { return GetCount(etWarning) > 0; }
  bool HasHints() override { return GetCount(etHint) > 0; }
  std::int32_t GetCount(TErrorType kind) override;
  TError* AddError(const std::string& text, std::int32_t code, TErrorType kind) override;
  bool GetError(std::int32_t index, TErrorType kind, std::string& text, std::int32_t& code,
                TObject*& data) override;
  // A hint from a bare text, code -1.
  TError* AddHint(const std::string& text) { return AddError(text, -1, etHint); }

  TOnErrorNotify OnCriticalError;
  TOnErrorNotify OnWarning;
  TOnErrorNotify OnHint;
  TOnErrorNotify OnError;

 private:
  // Indexed by kind - 1.
  std::array<std::int32_t, 3> counts_{};
  std::array<TErrorList, 3> lists_;
};

}  // namespace ost
