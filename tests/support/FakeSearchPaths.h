// A fixed list of search folders, as a document offers them to the file-access layer.
#pragma once

#include <string>
#include <vector>

#include "framework/StringListImp.h"
#include "persistence/FileAccessInt.h"

namespace ost::test {

class TFakeSearchPaths : public Implements<TInterfacedObject, IFileSearchPaths> {
  OST_CLASS(TFakeSearchPaths, TInterfacedObject)

 public:
  explicit TFakeSearchPaths(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  Ref<IStringList> GetSearchPaths() override {
    Ref<IStringList> list(Make<TInterfacedStringList>());
    for (const std::string& p : paths_) list->Add(p);
    return list;
  }

 private:
  std::vector<std::string> paths_;
};

}  // namespace ost::test
