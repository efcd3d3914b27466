// An object of the tree that carries an arbitrary data interface for its host. It stores nothing
// beyond the base object record; a copy gets a clone of the data, or none when the data cannot be
// cloned.
//
// Threads: the thread that owns the show.
#pragma once

#include "slideshow/SlideShowObjectImp.h"

namespace ost {

class TDataContainerSlideShowObject : public Implements<TSlideShowObject, IDataContainerObject> {
  OST_CLASS(TDataContainerSlideShowObject, TSlideShowObject)

 public:
  void SetData(const Ref<IInterface>& data) override { data_ = data; }
  Ref<IInterface> GetData() override { return data_; }
  void AssignSettings(TSlideShowObject* source) override;

 private:
  Ref<IInterface> data_;
};

}  // namespace ost
