// Interfaces: abstract classes identified by a GUID, reference-counted intrusively, queried for each
// other with QueryInterface. Ref<T> is the one smart pointer for interface (and object) references.
//
//   class IGreeter : public IInterface {
//     OST_INTERFACE(IInterface, "{9B0C3C46-4A5E-4C43-9C4E-0B5D3D6E1A01}")
//     virtual std::string Greet() = 0;
//   };
//   class TGreeter : public Implements<TInterfacedObject, IGreeter> {
//     OST_CLASS(TGreeter, TInterfacedObject)
//    public:
//     std::string Greet() override { return "Hallo"; }
//   };
//   Ref<IGreeter> g = Make<TGreeter>();
//   Ref<IInterface> same = g.As<IInterface>();
//
// Threads: counting is atomic: references (Ref<T> copies, _AddRef, _Release) may be taken and
// dropped on any thread, and QueryInterface only reads. One Ref variable is not shared: two threads
// must not assign the same Ref at once. Which operations of an interface may be called from other
// threads is said by the header that declares it.
#pragma once

#include <atomic>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "platform/Object.h"
#include "platform/Types.h"

namespace ost {

class IInterface {
 public:
  static constexpr TGUID IID{"{00000000-0000-0000-C000-000000000046}"};
  using InterfaceParent = void;

  // On success stores a counted pointer to the asked interface in *Obj and answers S_OK.
  virtual HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept = 0;
  virtual std::int32_t _AddRef() noexcept = 0;
  virtual std::int32_t _Release() noexcept = 0;

 protected:
  ~IInterface() = default;
};

// Declares the GUID of an interface and the interface it extends.
#define OST_INTERFACE(Parent, Guid)        \
 public:                                   \
  static constexpr ::ost::TGUID IID{Guid}; \
  using InterfaceParent = Parent;

template <class T>
class Ref;

namespace detail {
template <class T>
concept HasIID = requires { T::IID; };

template <class From, class To>
concept QueriesTo = !std::is_convertible_v<From*, To*> && HasIID<To>;
}  // namespace detail

// Asks Obj for interface I; a counted reference or nullptr.
template <class I, class T>
Ref<I> QueryAs(T* obj) noexcept;

template <class T>
class Ref {
 public:
  using element_type = T;

  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}
  // Takes a new reference to p (implicit, like assigning an object to an interface variable).
  Ref(T* p) noexcept : p_(p) {
    if (p_) p_->_AddRef();
  }
  Ref(const Ref& o) noexcept : Ref(o.p_) {}
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& o) noexcept : Ref(static_cast<T*>(o.get())) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(Ref<U>&& o) noexcept : p_(static_cast<T*>(o.detach())) {}
  // A reference to an object whose class implements several interfaces converts to IInterface through
  // QueryInterface, which answers the object's one identity.
  template <class U>
    requires(std::is_same_v<T, IInterface> && !std::is_convertible_v<U*, T*>)
  Ref(const Ref<U>& o) noexcept : Ref(QueryAs<IInterface>(o.get())) {}
  ~Ref() {
    if (p_) p_->_Release();
  }

  Ref& operator=(const Ref& o) noexcept {
    Ref(o).swap(*this);
    return *this;
  }
  Ref& operator=(Ref&& o) noexcept {
    Ref(std::move(o)).swap(*this);
    return *this;
  }
  Ref& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }

  // Adopts a pointer that already carries one reference for us.
  static Ref Adopt(T* p) noexcept {
    Ref r;
    r.p_ = p;
    return r;
  }
  // Gives up our reference without releasing it.
  T* detach() noexcept { return std::exchange(p_, nullptr); }
  void reset() noexcept { Ref().swap(*this); }
  void swap(Ref& o) noexcept { std::swap(p_, o.p_); }

  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  // Queries the referenced object for interface I; nullptr when it has none (or we are nil).
  template <class I>
  Ref<I> As() const noexcept {
    return QueryAs<I>(p_);
  }

  // The out-parameter slot for QueryInterface-style calls; releases what we held.
  void** put() noexcept {
    reset();
    return reinterpret_cast<void**>(&p_);
  }

  friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.p_ == b.p_; }
  friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

template <class I, class T>
Ref<I> QueryAs(T* obj) noexcept {
  if (!obj) return nullptr;
  if constexpr (std::is_convertible_v<T*, I*> && !std::is_same_v<I, IInterface>) {
    return Ref<I>(obj);
  } else {
    void* out = nullptr;
    if (obj->QueryInterface(I::IID, &out) != S_OK || !out) return nullptr;
    return Ref<I>::Adopt(static_cast<I*>(out));
  }
}

// Supports(Obj, Out): queries and tells whether the object answers the interface.
template <class I, class T>
bool Supports(T* obj, Ref<I>& out) noexcept {
  out = QueryAs<I>(obj);
  return static_cast<bool>(out);
}
template <class I, class T>
bool Supports(const Ref<T>& obj, Ref<I>& out) noexcept {
  return Supports(obj.get(), out);
}
template <class I, class T>
bool Supports(T* obj) noexcept {
  return static_cast<bool>(QueryAs<I>(obj));
}
template <class I, class T>
bool Supports(const Ref<T>& obj) noexcept {
  return static_cast<bool>(QueryAs<I>(obj.get()));
}

// Two references denote the same object when their IInterface identities are equal.
template <class A, class B>
bool SameObject(const Ref<A>& a, const Ref<B>& b) noexcept {
  return QueryAs<IInterface>(a.get()).get() == QueryAs<IInterface>(b.get()).get();
}

// Constructs a counted object and hands it out in a reference (count 1).
template <class T, class... A>
Ref<T> Make(A&&... args) {
  return Ref<T>(New<T>(std::forward<A>(args)...));
}

// QueryInterface of a class with its own counting that answers IInterface and one interface I
// (and the interfaces I extends) through its I subobject.
template <class I, class T>
HRESULT AnswerOwnInterface(T* self, const TGUID& iid, void** obj) noexcept;

// _Release of a class with its own counting: at 0 (when DestroyAtZero) the object is destroyed,
// unless its BeforeDestruction refuses, in which case it stays.
template <class T>
std::int32_t ReleaseCounted(T* self, std::atomic<std::int32_t>& count, bool destroyAtZero = true) noexcept {
  const std::int32_t n = --count;
  if (n == 0 && destroyAtZero) {
    try {
      self->BeforeDestruction();
    } catch (...) {
      return n;
    }
    delete self;
  }
  return n;
}

// The platform's reference-counted object: the count is 1 while constructors run (references taken
// in a constructor cannot free a half-built object) and drops to 0 in AfterConstruction; the last
// _Release destroys the object.
class TInterfacedObject : public TObject, public IInterface {
  OST_CLASS(TInterfacedObject, TObject)

 public:
  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override;
  std::int32_t _AddRef() noexcept override { return ++refCount_; }
  std::int32_t _Release() noexcept override {
    const std::int32_t n = --refCount_;
    if (n == 0) Destroy();
    return n;
  }
  std::int32_t RefCount() const noexcept { return refCount_.load(); }

  void AfterConstruction() override { --refCount_; }

 protected:
  // Called when the count reaches 0: BeforeDestruction, then delete. An object whose
  // BeforeDestruction refuses stays alive.
  virtual void Destroy() noexcept {
    try {
      BeforeDestruction();
    } catch (...) {
      return;
    }
    delete this;
  }
  std::atomic<std::int32_t> refCount_{1};
};

// An object that lives inside a controller and forwards its counting to it; it keeps the controller
// without a counted reference.
class TAggregatedObject : public TObject, public IInterface {
  OST_CLASS(TAggregatedObject, TObject)

 public:
  explicit TAggregatedObject(IInterface* controller) : controller_(controller) {}
  TAggregatedObject() = default;
  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override {
    return controller_ ? controller_->QueryInterface(iid, obj) : E_NOINTERFACE;
  }
  std::int32_t _AddRef() noexcept override { return controller_ ? controller_->_AddRef() : -1; }
  std::int32_t _Release() noexcept override { return controller_ ? controller_->_Release() : -1; }
  IInterface* Controller() const noexcept { return controller_; }

 protected:
  IInterface* controller_ = nullptr;
};

namespace detail {
// Walks the chain of interfaces that I extends, answering the subobject of the asked one.
template <class I>
bool MatchInterface(const TGUID& iid, I* p, void** out) noexcept {
  if constexpr (std::is_void_v<I> || std::is_same_v<I, IInterface>) {
    return false;
  } else {
    static_assert(!std::is_same_v<typename I::InterfaceParent, I>);
    if (iid == I::IID) {
      *out = static_cast<void*>(p);
      return true;
    }
    using P = typename I::InterfaceParent;
    if constexpr (std::is_void_v<P> || std::is_same_v<P, IInterface>)
      return false;
    else {
      static_assert(!(P::IID == I::IID), "an interface must declare its own GUID with OST_INTERFACE");
      return MatchInterface<P>(iid, static_cast<P*>(p), out);
    }
  }
}
}  // namespace detail

template <class I, class T>
HRESULT AnswerOwnInterface(T* self, const TGUID& iid, void** obj) noexcept {
  if (!obj) return E_NOINTERFACE;
  I* intf = self;
  void* out = nullptr;
  if (iid == IInterface::IID)
    out = static_cast<IInterface*>(intf);
  else if (!detail::MatchInterface<I>(iid, intf, &out))
    out = nullptr;
  *obj = out;
  if (!out) return E_NOINTERFACE;
  intf->_AddRef();
  return S_OK;
}

// Adds interfaces to a class: Implements<Base, I1, I2, ...>. QueryInterface answers the listed
// interfaces and the interfaces they extend, then asks Base; counting goes to Base.
template <class Base, class... Intfs>
class Implements : public Base, public Intfs... {
 public:
  using Base::Base;

  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override {
    if (!obj) return E_NOINTERFACE;
    IInterface* found = nullptr;
    void* out = nullptr;
    ((detail::MatchInterface<Intfs>(iid, static_cast<Intfs*>(this), &out) &&
      (found = static_cast<Intfs*>(this), true)) ||
     ...);
    if (found) {
      found->_AddRef();
      *obj = out;
      return S_OK;
    }
    return Base::QueryInterface(iid, obj);
  }
  std::int32_t _AddRef() noexcept override { return Base::_AddRef(); }
  std::int32_t _Release() noexcept override { return Base::_Release(); }
};

}  // namespace ost
