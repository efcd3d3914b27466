// Lookups in a hashed string list of 100,000 names, and pre-order walks over trees of 100,000 items.
// Targets: a lookup well under a microsecond however long the list, a whole walk under 10 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "ModulesMain.h"
#include "framework/CustomTree.h"
#include "framework/StringListImp.h"
#include "framework/TreeTools.h"

namespace ost {
namespace {

constexpr int kNames = 100000;

std::string NameOf(int i) { return "Eintrag_" + std::to_string(i * 7919 % kNames) + "_Größe"; }

void BM_HashedIndexOf(benchmark::State& state) {
  Ref<IStringList> list = Make<TInterfacedHashedStringList>();
  list->SetCaseSensitive(state.range(0) != 0);
  const int count = static_cast<int>(state.range(1));
  for (int i = 0; i < count; ++i) list->Add(NameOf(i));
  const Ref<IHashedStringList> hashed = list.As<IHashedStringList>();
  hashed->IndexOf("");  // builds the hash once, outside the measurement
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(hashed->IndexOf(NameOf(i)));
    if (++i == count) i = 0;
  }
  state.SetLabel(state.range(0) ? "case-sensitive" : "case-insensitive");
}
// (case-sensitive, count): the time per lookup must not grow with the count.
BENCHMARK(BM_HashedIndexOf)->Args({0, 1000})->Args({0, kNames})->Args({1, kNames});

// Fanout^depth items below the roots, kNames in all.
Ref<ITree> BuildTree(int roots, int fanout, int depth, int& made) {
  Ref<ITree> tree = Make<TInterfacedTree>();
  made = 0;
  std::function<void(const Ref<ITreeItemList>&, int)> fill = [&](const Ref<ITreeItemList>& list, int level) {
    const int n = level == 0 ? roots : fanout;
    for (int i = 0; i < n && made < kNames; ++i) {
      Ref<ITreeItem> item(New<TCustomTreeItem>());
      list->Add(item);
      ++made;
      if (level < depth) fill(item->GetChildren(), level + 1);
    }
  };
  fill(tree->GetItems(), 0);
  return tree;
}

void BM_TreePreOrderWalk(benchmark::State& state) {
  int made = 0;
  const Ref<ITree> tree = BuildTree(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                    static_cast<int>(state.range(2)), made);
  for (auto _ : state) {
    int visited = 0;
    for (Ref<ITreeItem> item = TTreeImplement::GetFirst(tree); item; item = TTreeImplement::GetNext(tree, item, true))
      ++visited;
    benchmark::DoNotOptimize(visited);
    if (visited != made) state.SkipWithError("walk missed items");
  }
  state.counters["items"] = made;
  state.SetItemsProcessed(state.iterations() * made);
}
// (roots, fanout, depth): a flat list, a bushy tree, a deep narrow one.
BENCHMARK(BM_TreePreOrderWalk)
    ->Args({kNames, 0, 0})
    ->Args({100, 10, 3})
    ->Args({10, 2, 13})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ost

int main(int argc, char** argv) { return ost::bench::RunWithModules(argc, argv, ost::TProgramModules::Documents); }
