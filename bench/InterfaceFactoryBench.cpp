// Cost of a service lookup through the interface factory with 100 registrations.
#include <benchmark/benchmark.h>

#include "framework/InterfaceFactoryImp.h"

namespace ost {
namespace {

class IProbe : public IInterface {
  OST_INTERFACE(IInterface, "{55555555-0000-0000-0000-000000000000}")
};
class TProbe : public Implements<TInterfaceImp, IProbe> {};

TGUID NthGuid(std::uint32_t n) {
  TGUID g = IProbe::IID;
  g.D1 = n;
  return g;
}

void BM_SingletonLookup(benchmark::State& state) {
  auto f = Make<TInterfaceFactory>();
  for (std::uint32_t i = 1; i <= 99; ++i) f->RegisterSingleton(NthGuid(i), QueryAs<IInterface>(New<TProbe>()), 1);
  f->RegisterSingleton(IProbe::IID, QueryAs<IInterface>(New<TProbe>()), 1);  // the last of 100
  for (auto _ : state) {
    Ref<IProbe> p = f->Get<IProbe>(1);
    benchmark::DoNotOptimize(p.get());
  }
}
BENCHMARK(BM_SingletonLookup);

}  // namespace
}  // namespace ost
