#include "framework/ErrorCounter.h"

namespace ost {
namespace {

bool IsStoredKind(TErrorType kind) { return kind >= etCriticalError && kind <= etHint; }

}  // namespace

TError::~TError() {
  ReleaseOwnedObject(Data);  // never throws: a still referenced object goes to its holders
}

void TErrorCounter::Clear() {
  for (TErrorList& list : lists_) list.Clear();
  counts_ = {};
}

bool TErrorCounter::HasErrors() { return counts_[0] + counts_[1] + counts_[2] > 0; }

std::int32_t TErrorCounter::GetCount(TErrorType kind) { return IsStoredKind(kind) ? counts_[kind - 1] : 0; }

TError* TErrorCounter::AddError(const std::string& text, std::int32_t code, TErrorType kind) {
  // An error of no kind is neither stored nor counted, so no record is made for it.
  if (!IsStoredKind(kind)) return nullptr;
  auto* error = new TError;
  error->Text = text;
  error->Code = code;
  const std::int32_t errorNr = lists_[kind - 1].Add(error);
  ++counts_[kind - 1];
  const TOnErrorNotify& event = kind == etCriticalError ? OnCriticalError : kind == etWarning ? OnWarning : OnHint;
  if (event) event(this, errorNr, kind);
  if (OnError) OnError(this, errorNr, kind);
  return error;
}

bool TErrorCounter::GetError(std::int32_t index, TErrorType kind, std::string& text, std::int32_t& code,
                             TObject*& data) {
  text.clear();
  if (!IsStoredKind(kind)) return false;
  const TErrorList& list = lists_[kind - 1];
  if (index < 0 || index >= list.GetCount()) return false;
  const TError* error = list.Error(index);
  text = error->Text;
  code = error->Code;
  data = error->Data;
  return true;
}

}  // namespace ost
