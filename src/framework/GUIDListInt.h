// A counted list of GUIDs passed between modules.
//
// Threads: no lock: a list is used by one thread at a time (the one that made it or was handed it);
// only its counting is safe from any thread.
#pragma once

#include "platform/Interface.h"

namespace ost {

class IGUIDList : public IInterface {
  OST_INTERFACE(IInterface, "{C5E6105D-20E1-4BEA-AAD5-138AB2BBBA21}")
  virtual void Clear() = 0;
  // In the modes ignore and error a GUID already present is not added again: ignore answers its
  // index, error raises "Duplikate in Liste nicht erlaubt".
  virtual int Add(const TGUID& guid) = 0;
  virtual void Delete(int index) = 0;
  // Linear search; -1 when absent.
  virtual int IndexOf(const TGUID& guid) = 0;
  // As Add; in mode ignore a GUID already present is not inserted.
  virtual void Insert(int index, const TGUID& guid) = 0;
  virtual int GetCount() = 0;
  // 0 ignore, 1 accept (the default), 2 error.
  virtual int GetDuplicates() = 0;
  virtual void SetDuplicates(int value) = 0;
  virtual TGUID GetItem(int index) = 0;
  // Overwrites in place, without a duplicate check.
  virtual void SetItem(int index, const TGUID& guid) = 0;
};

}  // namespace ost
