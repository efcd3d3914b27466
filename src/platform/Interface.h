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
#include <string>
#include <string_view>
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

// The still-referenced error: "Interface wird noch referenziert! " + count + Separator + class name.
[[noreturn]] void RaiseStillReferenced(std::int32_t count, const std::string& className,
                                       std::string_view separator = " ");

// The one reference count that every counted class carries (mixed in beside its TObject base).
//
// The count is 1 while constructors run, so a reference taken in a constructor cannot free a
// half-built object. An object is either counted (the count is its references; the last release
// frees it) or owner-managed (the count holds one extra unit for its owner, so references come and
// go without freeing it; the owner frees it, best through TOwned). After the last constructor the
// construction unit goes, or stays as the owner's unit when the object starts owner-managed.
// Freeing always runs BeforeDestruction, then delete.
class TRefCounted {
 public:
  std::int32_t RefCount() const noexcept { return count_.load(std::memory_order_acquire); }
  bool OwnerManaged() const noexcept { return ownerManaged_.load(std::memory_order_acquire); }

  // Counted -> owner-managed: adds the owner's unit. False (nothing changes) when owner-managed.
  bool TakeOwnerUnit() noexcept;
  // Owner-managed -> counted: drops the owner's unit but frees nothing, even when the count drops
  // to 0 (the next reference given back frees the object). False when counted already.
  bool DropOwnerUnit() noexcept;
  // Owner-managed -> counted, and frees Self (the object this count belongs to) now when no
  // reference is left; otherwise its last reference frees it. A counted object is freed only when it
  // has no reference at all (its plain pointer was all there was).
  void ReleaseOwnerUnit(TObject* self) noexcept;

 protected:
  explicit TRefCounted(bool startsOwnerManaged = false) noexcept : ownerManaged_(startsOwnerManaged) {}
  TRefCounted(const TRefCounted&) = delete;
  TRefCounted& operator=(const TRefCounted&) = delete;
  ~TRefCounted() = default;

  std::int32_t AddRefCount() noexcept { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  // At 0 a counted object is freed; an owner-managed one never is by a release.
  std::int32_t ReleaseCount(TObject* self) noexcept {
    const std::int32_t n = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0 && !OwnerManaged()) Destroy(self);
    return n;
  }
  // For AfterConstruction. A class that learns its start mode only then sets it first.
  void EndConstruction() noexcept;
  void SetStartsOwnerManaged(bool value) noexcept { ownerManaged_.store(value, std::memory_order_release); }
  // The still-referenced check of BeforeDestruction: a counted object may have no reference left,
  // an owner-managed one only its owner's unit.
  void CheckNotReferenced(const std::string& className, std::string_view separator = " ") const;

 private:
  // BeforeDestruction, then delete; an object whose BeforeDestruction refuses stays as it is.
  static void Destroy(TObject* self) noexcept;

  std::atomic<std::int32_t> count_{1};
  std::atomic<bool> ownerManaged_;
};

// Implements _AddRef, _Release, GetRefCounter and ObjectInterface of a class that mixes in
// TRefCounted; the class derives from IInterface along one path, which is its identity.
#define OST_REF_COUNTED                                                                     \
  std::int32_t _AddRef() noexcept override { return ::ost::TRefCounted::AddRefCount(); }   \
  std::int32_t _Release() noexcept override { return ::ost::TRefCounted::ReleaseCount(this); } \
  ::ost::TRefCounted* GetRefCounter() noexcept override { return this; }                  \
  ::ost::IInterface* ObjectInterface() noexcept override { return this; }

// Adds or releases one reference of Intf that no Ref holds, regardless of who holds the others;
// used in pairs (to keep an object alive across a span its holders do not see). Nil does nothing.
inline void ForceAddRef(IInterface* intf) noexcept {
  if (intf) intf->_AddRef();
}
inline void ForceRelease(IInterface* intf) noexcept {
  if (intf) intf->_Release();
}
template <class T>
void ForceAddRef(const Ref<T>& intf) noexcept {
  if (intf) intf->_AddRef();
}
template <class T>
void ForceRelease(const Ref<T>& intf) noexcept {
  if (intf) intf->_Release();
}

// The platform's reference-counted object: counted from the start (see TRefCounted); the last
// _Release destroys the object.
class TInterfacedObject : public TObject, public IInterface, public TRefCounted {
  OST_CLASS(TInterfacedObject, TObject)

 public:
  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override;
  OST_REF_COUNTED
  using TRefCounted::RefCount;

  void AfterConstruction() override { EndConstruction(); }
};

// How an owner lets go of an object: a counted object (TRefCounted) that still has references is
// handed over to reference counting and freed by its last reference; anything else is freed now.
// Never throws: an object whose BeforeDestruction refuses stays as it is.
void ReleaseOwnedObject(TObject* obj) noexcept;
// Makes a counted object owner-managed (adds the owner's unit unless it is owner-managed already).
void TakeOwnedObject(TObject* obj) noexcept;

// The owner of one object (move-only): taking an object makes it owner-managed; letting go
// (destructor, reset, assignment) frees it when no reference remains, else hands it over to
// reference counting (ReleaseOwnedObject). Use it wherever an owner frees an object it made with
// New<>, in place of delete, unique_ptr or a swallowed Free(). Like a Ref variable, one handle is
// used by one thread at a time; letting go races safely with references released on other threads.
template <class T>
class TOwned {
 public:
  TOwned() noexcept = default;
  TOwned(std::nullptr_t) noexcept {}
  explicit TOwned(T* p) noexcept : p_(p) { TakeOwnedObject(p_); }
  TOwned(TOwned&& o) noexcept : p_(o.detach()) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  TOwned(TOwned<U>&& o) noexcept : p_(o.detach()) {}
  TOwned(const TOwned&) = delete;
  TOwned& operator=(const TOwned&) = delete;
  TOwned& operator=(TOwned&& o) noexcept {
    TOwned(std::move(o)).swap(*this);
    return *this;
  }
  TOwned& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }
  ~TOwned() { ReleaseOwnedObject(p_); }

  // Lets go of the held object (as the destructor does) and takes P.
  void reset(T* p = nullptr) noexcept { TOwned(p).swap(*this); }
  // Gives the object up without letting go of it: the caller owns it now.
  T* detach() noexcept { return std::exchange(p_, nullptr); }
  void swap(TOwned& o) noexcept { std::swap(p_, o.p_); }

  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  friend bool operator==(const TOwned& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

// An object made by Cls's virtual constructor, held as T; nullptr when Cls is nil, makes nothing,
// or makes something that is no T (which is freed again).
template <class T>
TOwned<T> CreateOwnedAs(TClass cls) {
  TOwned<TObject> made(cls ? cls->Create() : nullptr);
  T* p = dynamic_cast<T*>(made.get());
  if (!p) return nullptr;
  made.detach();
  return TOwned<T>(p);
}

// Constructs an object with New<> into an owner handle.
template <class T, class... A>
TOwned<T> MakeOwned(A&&... args) {
  return TOwned<T>(New<T>(std::forward<A>(args)...));
}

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
