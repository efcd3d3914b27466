// A method pointer: an object and the code to call on it, comparable as a pair (the platform's
// "procedure of object"). Bind member functions with TMethod<Sig>::Of<&TClass::Method>(object).
#pragma once

#include <utility>

namespace ost {

template <class Sig>
class TMethod;

template <class R, class... A>
class TMethod<R(A...)> {
 public:
  using Code = R (*)(void* data, A... args);

  TMethod() = default;
  TMethod(void* data, Code code) : data_(data), code_(code) {}

  template <auto MemFn, class C>
  static TMethod Of(C* object) {
    return TMethod(static_cast<void*>(object), &Invoke<MemFn, C>);
  }

  R operator()(A... args) const { return code_(data_, std::forward<A>(args)...); }
  explicit operator bool() const { return code_ != nullptr; }
  void* Data() const { return data_; }
  Code GetCode() const { return code_; }

  // The same method: equal code and equal object.
  friend bool operator==(const TMethod& a, const TMethod& b) { return a.data_ == b.data_ && a.code_ == b.code_; }

 private:
  template <auto MemFn, class C>
  static R Invoke(void* data, A... args) {
    return (static_cast<C*>(data)->*MemFn)(std::forward<A>(args)...);
  }
  void* data_ = nullptr;
  Code code_ = nullptr;
};

}  // namespace ost

namespace ost {

class TObject;

// The platform's plain event: a method called with the object that raises it.
using TNotifyEvent = TMethod<void(TObject* sender)>;

}  // namespace ost
