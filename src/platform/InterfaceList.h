// The thread-safe list of interface references handed between modules.
//
// Threads: every operation takes the list's own recursive lock, so the list may be used from any
// thread. A walk over several calls (count, then items) holds Lock() until Unlock() so that no
// other thread changes the list meanwhile; the objects listed are as safe as their own interfaces
// say.
#pragma once

#include <mutex>
#include <vector>

#include "platform/Interface.h"

namespace ost {

class IInterfaceList : public IInterface {
  OST_INTERFACE(IInterface, "{EF9D2A2E-2127-4BDB-BDD6-C181237CA8F7}")
  virtual Ref<IInterface> Get(int index) = 0;
  virtual void Put(int index, const Ref<IInterface>& item) = 0;
  virtual int GetCount() = 0;
  virtual int Add(const Ref<IInterface>& item) = 0;
  virtual void Insert(int index, const Ref<IInterface>& item) = 0;
  virtual void Delete(int index) = 0;
  virtual void Exchange(int index1, int index2) = 0;
  // Index of the entry with the same object identity, -1 when absent.
  virtual int IndexOf(const Ref<IInterface>& item) = 0;
  virtual int Remove(const Ref<IInterface>& item) = 0;
  virtual void Clear() = 0;
  virtual Ref<IInterface> First() = 0;
  virtual Ref<IInterface> Last() = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

class TInterfaceList : public Implements<TInterfacedObject, IInterfaceList> {
  OST_CLASS(TInterfaceList, TInterfacedObject)

 public:
  Ref<IInterface> Get(int index) override;
  void Put(int index, const Ref<IInterface>& item) override;
  int GetCount() override;
  int Add(const Ref<IInterface>& item) override;
  void Insert(int index, const Ref<IInterface>& item) override;
  void Delete(int index) override;
  void Exchange(int index1, int index2) override;
  int IndexOf(const Ref<IInterface>& item) override;
  int Remove(const Ref<IInterface>& item) override;
  void Clear() override;
  Ref<IInterface> First() override;
  Ref<IInterface> Last() override;
  void Lock() override { mutex_.lock(); }
  void Unlock() override { mutex_.unlock(); }

 private:
  void Check(int index) const;
  std::recursive_mutex mutex_;
  std::vector<Ref<IInterface>> items_;
};

}  // namespace ost
