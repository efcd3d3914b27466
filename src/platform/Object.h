// The root class, class references with virtual constructors, and the name-to-class registry used by
// streaming and plug-in registries.
//
// A class that wants a class reference declares OST_CLASS(Self, Parent) in its body. Its class
// reference (TClass) is a metaclass object: name, parent, a virtual constructor, and the class's
// "class functions". Class functions are static members; a class that introduces some gives them a
// metaclass type by declaring `template <class T> using ClassFunctions = TMyMeta<T>;`, where TMyMeta<T>
// derives from the parent's metaclass and overrides its virtuals by calling T's statics. A derived
// class redefines the statics it changes; the metaclass of each class then dispatches to them.
#pragma once

#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ost {

class TObject;
class TClassInfo;
class TRefCounted;
class IInterface;
using TClass = const TClassInfo*;

class TClassInfo {
 public:
  TClassInfo(std::string_view name, TClass parent) : name_(&InternClassName(name)), parent_(parent) {}
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;
  virtual ~TClassInfo() = default;

  const std::string& ClassName() const { return *name_; }
  TClass ClassParent() const { return parent_; }
  // True when this class is Base or derives from it.
  bool InheritsFrom(TClass base) const;
  // Compares class names without regard to case (SameText).
  bool ClassNameIs(std::string_view name) const;
  // The virtual constructor: a new instance after construction, or nullptr for abstract classes and
  // classes without a default constructor.
  virtual TObject* Create() const = 0;

 private:
  // The one copy of Name in a process-wide table (any thread). A metaclass lasts as long as the code
  // of its class (see TLastingClassInfo); one of a library that is unloaded goes with the library's
  // image, and its name, kept in the table, goes with nothing.
  static const std::string& InternClassName(std::string_view name);

  const std::string* name_;
  TClass parent_;
};

// The metaclass object of a concrete class T.
template <class T>
class TClassOf final : public T::template ClassFunctions<T> {
 public:
  explicit TClassOf(std::string_view name)
      : T::template ClassFunctions<T>(name, ParentClass()) {}
  TObject* Create() const override;

 private:
  static TClass ParentClass() {
    if constexpr (std::is_void_v<typename T::Inherited>)
      return nullptr;
    else
      return T::Inherited::StaticClass();
  }
};

// Storage for a class's metaclass object that is never destroyed. Objects are still freed while the
// process's statics are destroyed (the interface factory's singletons, for one) and ask their class
// for its name then; a metaclass that had already been destroyed would answer from freed memory.
template <class Info>
class TLastingClassInfo {
 public:
  explicit TLastingClassInfo(std::string_view name) : info_(::new (storage_) Info(name)) {}
  TLastingClassInfo(const TLastingClassInfo&) = delete;
  TLastingClassInfo& operator=(const TLastingClassInfo&) = delete;
  TClass Get() const { return info_; }

 private:
  alignas(Info) unsigned char storage_[sizeof(Info)];
  const Info* info_;
};

#define OST_CLASS(Self, Parent)                                          \
 public:                                                                 \
  using Inherited = Parent;                                              \
  static ::ost::TClass StaticClass() {                                   \
    static const ::ost::TLastingClassInfo<::ost::TClassOf<Self>> info(#Self); \
    return info.Get();                                                   \
  }                                                                      \
  ::ost::TClass ClassType() const override { return StaticClass(); }     \
                                                                         \
 private:

class TObject {
 public:
  using Inherited = void;
  template <class T>
  using ClassFunctions = TClassInfo;

  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static TClass StaticClass() {
    static const TLastingClassInfo<TClassOf<TObject>> info("TObject");
    return info.Get();
  }
  virtual TClass ClassType() const { return StaticClass(); }
  const std::string& ClassName() const { return ClassType()->ClassName(); }
  bool InheritsFrom(TClass base) const { return ClassType()->InheritsFrom(base); }

  // Called by New<T> once the last constructor has run, and by Free before the destructor. A class
  // that refuses to be freed (a counted object still referenced) throws from BeforeDestruction.
  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}

  // The reference count of a counted object (platform/Interface.h), nullptr for any other.
  virtual TRefCounted* GetRefCounter() noexcept { return nullptr; }
  // The IInterface identity of a counted object (the one its QueryInterface answers for IInterface),
  // nullptr for any other. Reached without a query, so it takes no reference.
  virtual IInterface* ObjectInterface() noexcept { return nullptr; }

  // Destroys the object. When BeforeDestruction throws, the object stays as it was.
  void Free() {
    BeforeDestruction();
    delete this;
  }
};

// Frees Obj (nullptr is allowed) and clears the pointer.
template <class T>
void FreeAndNil(T*& obj) {
  T* p = obj;
  obj = nullptr;
  if (p) p->Free();
}

// Constructs an object the way a class reference does: the constructor, then AfterConstruction.
// When AfterConstruction throws, the half-made object is deleted (without BeforeDestruction, which
// belongs to a finished object) before the exception goes on, so nothing leaks.
template <class T, class... A>
T* New(A&&... args) {
  T* p = new T(std::forward<A>(args)...);
  try {
    p->AfterConstruction();
  } catch (...) {
    delete p;
    throw;
  }
  return p;
}

template <class T>
TObject* TClassOf<T>::Create() const {
  if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>)
    return nullptr;
  else
    return New<T>();
}

// Checked downcast of class references and objects ("is" / "as").
template <class T>
T* DynamicAs(TObject* obj) {
  return dynamic_cast<T*>(obj);
}

// The process-wide name-to-class registry of streamable classes (main thread only).
void RegisterClass(TClass cls);
void UnRegisterClass(TClass cls);
// The registered class of that name (without regard to case), or nullptr.
TClass GetClass(std::string_view name);
std::vector<TClass> RegisteredClasses();

}  // namespace ost
