// The items and the list of multi-object property editor sources, and the routines that make items
// for a group of property objects or for one object.
#pragma once

#include "editing/BaseMultiPropEditorSrcListInt.h"

namespace ost {

class TIBaseMultiPropEditorSrcListItem : public Implements<TInterfacedObject, IBaseMultiPropEditorSrcListItem> {
  OST_CLASS(TIBaseMultiPropEditorSrcListItem, TInterfacedObject)
 public:
  // Each setter stores only a changed value.
  TAlign GetAlign() override { return align_; }
  void SetAlign(TAlign value) override { align_ = value; }
  bool GetAlignWithMargins() override { return alignWithMargins_; }
  void SetAlignWithMargins(bool value) override { alignWithMargins_ = value; }
  bool GetSplitter() override { return splitter_; }
  void SetSplitter(bool value) override { splitter_ = value; }
  std::int32_t GetWidth() override { return width_; }
  void SetWidth(std::int32_t value) override { width_ = value; }
  std::int32_t GetHeight() override { return height_; }
  void SetHeight(std::int32_t value) override { height_ = value; }
  TSizeConstraints GetConstraints() override { return constraints_; }
  void SetConstraints(const TSizeConstraints& value) override { constraints_ = value; }
  bool GetAutoSize() override { return autoSize_; }
  void SetAutoSize(bool value) override { autoSize_ = value; }
  std::int32_t GetIndex() override { return index_; }
  void SetIndex(std::int32_t value) override { index_ = value; }
  Ref<IInterfaceList> GetObjects() override { return objects_; }
  void SetObjects(const Ref<IInterfaceList>& value) override { objects_ = value; }
  void RemoveObjects(const TGUID* guids, std::int32_t count) override;

 private:
  TAlign align_ = alNone;
  bool alignWithMargins_ = false;
  bool splitter_ = false;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  TSizeConstraints constraints_;
  bool autoSize_ = false;
  std::int32_t index_ = 0;
  Ref<IInterfaceList> objects_;
};

class TIBaseMultiPropEditorSrcList : public Implements<TInterfaceList, IBaseMultiPropEditorSrcList> {
  OST_CLASS(TIBaseMultiPropEditorSrcList, TInterfaceList)
 public:
  void AddItems(const Ref<IInterfaceList>& list) override;
  void RemoveObjects(const TGUID* guids, std::int32_t count) override;
};

// A new item over Objects with the given placement; its constraints stay 0.
Ref<IBaseMultiPropEditorSrcListItem> CreateMultiPropEditorSrcItem(const Ref<IInterfaceList>& objects, TAlign align,
                                                                  bool alignWithMargins, std::int32_t width,
                                                                  std::int32_t height, bool autoSize, bool splitter,
                                                                  std::int32_t index);
// The same for one property object, wrapped in a new list of its own. The defaults are the panel the
// objects' property pages use: stacked from the top, sized by its sheet.
Ref<IBaseMultiPropEditorSrcListItem> CreateMultiPropEditorSrcItemForObject(
    const Ref<IInterface>& property, TAlign align = alTop, bool alignWithMargins = false, std::int32_t width = 0,
    std::int32_t height = 0, bool autoSize = true, bool splitter = false, std::int32_t index = 0);

// What an object's AddPropertySources does for one property object: makes the source list when List
// is nil and appends an item for Property made with the defaults above.
void AddMultiPropEditorSource(Ref<IInterfaceList>& list, const Ref<IInterface>& property);

}  // namespace ost
