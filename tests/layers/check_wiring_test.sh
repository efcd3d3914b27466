#!/usr/bin/env bash
# Runs tools/check_wiring over a small made-up tree: a tool that starts the document set and asks for
# a service the set registers passes; removing the registration, registering it only in the larger
# program set, starting no set, and querying an interface no class implements each fail with a line
# naming the entry point, the interface and where it is asked for. An interface listed as not
# answered yet is a warning only; one listed as external needs no class of ours for an object query.
set -euo pipefail

check=${1:?usage: check_wiring_test.sh <tools/check_wiring>}
source "$(dirname "$0")/case_tree.sh"

# expect <status> <text that must appear, or ""> [options]: runs the check on the tree.
expect() {
  local want=$1 text=$2 out status=0
  shift 2
  out=$(python3 "$check" "$tree" "$@" 2>&1) || status=$?
  verdict "$want" "$status" "$out" "$text"
}

# The tree every case starts from: it passes.
base() {
  rm -rf "${tree:?}"/*
  put tools/wiring.txt 'set Documents StartDocumentSet' 'set Program Documents StartProgram' \
    'startup src/desktop/ProgramModules.cpp src/desktop/ProgramModules.h'
  put src/framework/ThingInt.h '#pragma once' 'class IThing : public IInterface {' \
    '  OST_INTERFACE(IInterface, "{1}")' '};' 'class IPart : public IInterface {' \
    '  OST_INTERFACE(IInterface, "{2}")' '};'
  put src/framework/ThingImp.h '#pragma once' '#include "framework/ThingInt.h"' 'void RegisterThing();'
  put src/framework/ThingImp.cpp '#include "framework/ThingImp.h"' \
    'class TThing : public Implements<TInterfaceImp, IThing, IPart> {};' \
    'void RegisterThing() {' '  RegisterSingletonInterface<IThing>(Make<TThing>());' '}'
  put src/framework/User.h '#pragma once' 'void UseThing();'
  put src/framework/User.cpp '#include "framework/User.h"' '#include "framework/ThingInt.h"' \
    '// GetService<INotAsked>() in a comment asks for nothing.' \
    'void UseThing() {' '  Ref<IThing> thing = GetService<IThing>();' '  thing.As<IPart>();' '}'
  put src/desktop/ProgramModules.h '#pragma once' 'enum class TProgramModules { Documents, Program };'
  put src/desktop/ProgramModules.cpp '#include "desktop/ProgramModules.h"' '#include "framework/ThingImp.h"' \
    'void StartDocumentSet() {' '  RegisterThing();' '}' 'void StartProgram() {' '}'
  put tools/tool.cpp '#include "desktop/ProgramModules.h"' '#include "framework/User.h"' \
    'int main() {' '  TProgramModulesScope modules(TProgramModules::Documents);' '  UseThing();' '}'
}

base
expect 0 "every entry point answers what it asks for"

# One registration removed.
base
put src/framework/ThingImp.cpp '#include "framework/ThingImp.h"' \
  'class TThing : public Implements<TInterfaceImp, IThing, IPart> {};' 'void RegisterThing() {' '}'
expect 1 "tools/tool (set Documents): IThing asked for at src/framework/User.cpp:5 has no registered provider"

# Registered by the program's set only, while the tool starts the smaller document set.
base
put src/desktop/ProgramModules.cpp '#include "desktop/ProgramModules.h"' '#include "framework/ThingImp.h"' \
  'void StartDocumentSet() {' '}' 'void StartProgram() {' '  RegisterThing();' '}'
expect 1 "tools/tool (set Documents): IThing asked for at src/framework/User.cpp:5 has no registered provider"

# The same tool starting the program set passes.
put tools/tool.cpp '#include "desktop/ProgramModules.h"' '#include "framework/User.h"' \
  'int main() {' '  InitProgramModules();' '  UseThing();' '}'
expect 0 ""

# A benchmark that starts nothing through the start-up module.
base
put bench/ThingBench.cpp '#include "framework/User.h"' 'void Run() { UseThing(); }'
expect 1 "bench/ThingBench (no set): asks for the service IThing at src/framework/User.cpp:5, but starts nothing"

# An object query that no class answers; then the same interface listed as not answered yet.
base
put src/framework/ThingImp.cpp '#include "framework/ThingImp.h"' \
  'class TThing : public Implements<TInterfaceImp, IThing> {};' \
  'void RegisterThing() {' '  RegisterSingletonInterface<IThing>(Make<TThing>());' '}'
expect 1 "tools/tool (set Documents): IPart queried at src/framework/User.cpp:6 is implemented by no class"
printf '%s\n' 'pending IPart  the parts of a thing' >>"$tree/tools/wiring.txt"
expect 0 "warning: not answered yet: IPart (src/framework/User.cpp:6)"

# Listed as answered by outside objects: the object query passes without a warning, while a service
# lookup of the same interface still needs a registration.
base
put src/framework/ThingImp.cpp '#include "framework/ThingImp.h"' \
  'class TThing : public Implements<TInterfaceImp, IThing> {};' \
  'void RegisterThing() {' '  RegisterSingletonInterface<IThing>(Make<TThing>());' '}'
printf '%s\n' 'external IPart  parts that plug-ins add' >>"$tree/tools/wiring.txt"
expect 0 "every entry point answers what it asks for"
if python3 "$check" "$tree" 2>&1 | grep -q "warning"; then
  echo "FAIL: an external interface was warned about"
  failures=$((failures + 1))
fi
put src/framework/User.cpp '#include "framework/User.h"' '#include "framework/ThingInt.h"' \
  'void UseThing() {' '  Ref<IThing> thing = GetService<IThing>();' '  FindService<IPart>();' '}'
expect 1 "tools/tool (set Documents): IPart asked for at src/framework/User.cpp:5 has no registered provider"

# Lookups of a service the document set does not register, in the forms code writes them and in the
# units a header's code may live in: each is caught.
#   a unit the class's code is split into (User.h -> UserRun.cpp), a namespace-qualified type, a
#   lookup by the interface's GUID constant, and a unit only the set's start routine includes
for seeded in \
  'src/framework/UserRun.cpp|#include "framework/User.h"|void RunThing() { GetService<IMissing>(); }|src/framework/UserRun.cpp:2' \
  'src/framework/User.cpp|#include "framework/User.h"|void UseThing() { GetService<ost::IMissing>(); }|src/framework/User.cpp:2' \
  'src/framework/User.cpp|#include "framework/User.h"|void UseThing() { GetInterfaceFactory()->FindInstance(IMissing::IID, 0); }|src/framework/User.cpp:2' \
  'src/framework/ThingImp.cpp|#include "framework/ThingImp.h"|void RegisterThing() { RegisterSingletonInterface<IThing>(Make<TThing>()); FindService<IMissing>(); }|src/framework/ThingImp.cpp:2'; do
  IFS='|' read -r file include code where <<<"$seeded"
  base
  put src/framework/MissingInt.h '#pragma once' 'class IMissing : public IInterface {' \
    '  OST_INTERFACE(IInterface, "{3}")' '};'
  put "$file" "$include" "$code"
  [ "$file" = src/framework/ThingImp.cpp ] && put tools/tool.cpp '#include "desktop/ProgramModules.h"' \
    'int main() {' '  TProgramModulesScope modules(TProgramModules::Documents);' '}'
  expect 1 "tools/tool (set Documents): IMissing asked for at $where has no registered provider"
done

# The same missing service asked for in the other forms code may use: through a template that looks
# its type parameter up, by a GUID constant of another name, and with the provider registered with
# the plug-in factory only (which answers plug-in lists, never a service lookup).
missing() {
  base
  put src/framework/MissingInt.h '#pragma once' 'class IMissing : public IInterface {' \
    '  OST_INTERFACE(IInterface, "{3}")' '};' 'inline constexpr TGUID kMissingIID{"{3}"};'
}
for seeded in \
  'template <class T> Ref<T> Need() { return GetService<T>(); }|void UseThing() { Need<IMissing>(); }' \
  'template <class T> Ref<T> Need() { return GetService<T>(); }|template <class T> Ref<T> Must() { return Need<T>(); } void UseThing() { Must<IMissing>(); }' \
  '|void UseThing() { GetInterfaceFactory()->FindInstance(kMissingIID, 0); }'; do
  IFS='|' read -r helper code <<<"$seeded"
  missing
  put src/framework/User.cpp '#include "framework/User.h"' '#include "framework/MissingInt.h"' "$helper" "$code"
  expect 1 "tools/tool (set Documents): IMissing asked for at src/framework/User.cpp:4 has no registered provider"
done
missing
put src/framework/ThingImp.cpp '#include "framework/ThingImp.h"' '#include "framework/MissingInt.h"' \
  'class TThing : public Implements<TInterfaceImp, IThing, IPart, IMissing> {};' 'void RegisterThing() {' \
  '  RegisterSingletonInterface<IThing>(Make<TThing>());' \
  '  GetPluginFactory()->RegisterSingleton(IMissing::IID, Make<TThing>(), HInstance());' '}'
put src/framework/User.cpp '#include "framework/User.h"' '#include "framework/MissingInt.h"' \
  'void UseThing() { GetService<IMissing>(); GetPluginFactory()->GetSingletonList(IMissing::IID); }'
expect 1 "tools/tool (set Documents): IMissing asked for at src/framework/User.cpp:3 has no registered provider"
# Registered with the interface factory, the lookup passes and the plug-in list asks for nothing.
put src/framework/ThingImp.cpp '#include "framework/ThingImp.h"' '#include "framework/MissingInt.h"' \
  'class TThing : public Implements<TInterfaceImp, IThing, IPart, IMissing> {};' 'void RegisterThing() {' \
  '  RegisterSingletonInterface<IThing>(Make<TThing>());' '  RegisterSingletonInterface<IMissing>(Make<TThing>());' '}'
expect 0 "every entry point answers what it asks for"

# A branch of the entry point that starts the smaller set, while the rest starts the program's: what
# the branch calls is checked against the smaller set.
missing
put src/desktop/ProgramModules.cpp '#include "desktop/ProgramModules.h"' '#include "framework/ThingImp.h"' \
  '#include "framework/MissingInt.h"' 'void StartDocumentSet() {' '  RegisterThing();' '}' \
  'void StartProgram() {' '  RegisterSingletonInterface<IMissing>(Make<TMissing>());' '}'
put src/framework/Help.h '#pragma once' 'void ShowHelp();'
put src/framework/Help.cpp '#include "framework/Help.h"' '#include "framework/MissingInt.h"' \
  'void ShowHelp() {' '  GetService<IMissing>();' '}'
put tools/tool.cpp '#include "desktop/ProgramModules.h"' '#include "framework/Help.h"' \
  'int main(int argc) {' '  if (argc > 1) {' '    TProgramModulesScope modules(TProgramModules::Documents);' \
  '    ShowHelp();' '    return 0;' '  }' '  InitProgramModules();' '  ShowHelp();' '}'
expect 1 "tools/tool (branch of set Documents at tools/tool.cpp:5): IMissing asked for at src/framework/Help.cpp:4 has no registered provider"
# Called after the branch only, it is answered.
put tools/tool.cpp '#include "desktop/ProgramModules.h"' '#include "framework/Help.h"' \
  'int main(int argc) {' '  if (argc > 1) {' '    TProgramModulesScope modules(TProgramModules::Documents);' \
  '    return 0;' '  }' '  InitProgramModules();' '  ShowHelp();' '}'
expect 0 "every entry point answers what it asks for"

# Member functions the branch reaches: an object of a class declared, made or named in the branch,
# a field of that class, a call without an object inside another member, and a base class's member.
# Each row: the branch's lines | the classes' definitions in src/framework/Help.cpp.
for seeded in \
  '    THelp help;|    help.Show();|void THelp::Show() { Lookup(); }|void THelp::Lookup() { GetService<IMissing>(); }' \
  '    auto help = MakeOwned<THelp>();|    help->Show();|void THelp::Show() { this->Lookup(); }|void THelp::Lookup() { GetService<IMissing>(); }' \
  '    THelp::ShowAll();|void THelp::ShowAll() { part_->Show(); }|void TPart::Show() { GetService<IMissing>(); }' \
  '    TMore more;|    more.Show();|void THelp::Show() { GetService<IMissing>(); }' \
  '    THelp help(1);|THelp::THelp(int) { GetService<IMissing>(); }' \
  '    TPart* part = MakePart();|    part->Show();|class TBigPart : public TPart { public: void Show(); };|void TBigPart::Show() { GetService<IMissing>(); }' \
  '    Ref<IShow> show = MakeShow();|    show->Show();|class IShow : public IInterface { OST_INTERFACE(IInterface, "{9}") };|class TShow : public Implements<TInterfaceImp, IShow> {};|void TShow::Show() { GetService<IMissing>(); }' \
  '    TInline help;|    help.Show();|class TInline { public: void Show() { GetService<IMissing>(); } };'; do
  missing
  put src/desktop/ProgramModules.cpp '#include "desktop/ProgramModules.h"' '#include "framework/ThingImp.h"' \
    '#include "framework/MissingInt.h"' 'void StartDocumentSet() {' '  RegisterThing();' '}' \
    'void StartProgram() {' '  RegisterSingletonInterface<IMissing>(Make<TMissing>());' '}'
  put src/framework/Help.h '#pragma once' 'class TPart { public: void Show(); };' \
    'class THelp { public: THelp(int); void Show(); static void ShowAll(); private: void Lookup(); TPart* part_; };' \
    'class TMore : public THelp {};'
  IFS='|' read -r -a lines <<<"$seeded"
  branch=() defs=()
  for line in "${lines[@]}"; do
    if [[ $line == "    "* ]]; then branch+=("$line"); else defs+=("$line"); fi
  done
  put src/framework/Help.cpp '#include "framework/Help.h"' '#include "framework/MissingInt.h"' "${defs[@]}"
  put tools/tool.cpp '#include "desktop/ProgramModules.h"' '#include "framework/Help.h"' \
    'int main(int argc) {' '  if (argc > 1) {' '    TProgramModulesScope modules(TProgramModules::Documents);' \
    "${branch[@]}" '    return 0;' '  }' '  InitProgramModules();' '}'
  expect 1 "tools/tool (branch of set Documents at tools/tool.cpp:5): IMissing asked for at src/framework/Help.cpp:"
done
# A member of another class that has the same name is not what the branch calls.
put src/framework/Help.cpp '#include "framework/Help.h"' '#include "framework/MissingInt.h"' \
  'void THelp::Show() {}' 'void TPart::Show() { GetService<IMissing>(); }'
put tools/tool.cpp '#include "desktop/ProgramModules.h"' '#include "framework/Help.h"' \
  'int main(int argc) {' '  if (argc > 1) {' '    TProgramModulesScope modules(TProgramModules::Documents);' \
  '    THelp help(1);' '    help.Show();' '    return 0;' '  }' '  InitProgramModules();' '}'
expect 0 "every entry point answers what it asks for"
# A plug-in list the branch asks for needs no registration (plug-ins are optional).
put src/framework/Help.cpp '#include "framework/Help.h"' '#include "framework/MissingInt.h"' \
  'void THelp::Show() { Ref<IPluginInterfaceFactory> plugins = GetPluginFactory();' \
  '  plugins->GetOnDemandList(IMissing::IID); }'
expect 0 "every entry point answers what it asks for"

# A process-wide hook: one not listed fails; listed as set by the start-up, it fails while nothing
# sets it and passes once the set's start routine does; listed with a fallback, it passes unset.
base
put src/framework/User.h '#pragma once' '#include "framework/ThingInt.h"' 'void UseThing();' \
  'void SetThingHook(Ref<IThing> thing);'
expect 1 "the hook SetThingHook (src/framework/User.h) is not listed in tools/wiring.txt"
printf '%s\n' 'hook SetThingHook set  the things of the document set' >>"$tree/tools/wiring.txt"
expect 1 "tools/tool (set Documents): the hook SetThingHook (src/framework/User.h) is reached, but neither the set nor the entry point sets it"
put src/desktop/ProgramModules.cpp '#include "desktop/ProgramModules.h"' '#include "framework/ThingImp.h"' \
  '#include "framework/User.h"' 'void StartDocumentSet() {' '  RegisterThing();' '  SetThingHook(nullptr);' '}' \
  'void StartProgram() {' '}'
expect 1 "the hook SetThingHook (src/framework/User.h) is reached, but neither"
put src/desktop/ProgramModules.cpp '#include "desktop/ProgramModules.h"' '#include "framework/ThingImp.h"' \
  '#include "framework/User.h"' 'void StartDocumentSet() {' '  RegisterThing();' '  SetThingHook(Make<TThing>());' '}' \
  'void StartProgram() {' '}'
expect 0 "every entry point answers what it asks for"
sed -i 's/^hook SetThingHook set/hook SetThingHook fallback/' "$tree/tools/wiring.txt"
put src/desktop/ProgramModules.cpp '#include "desktop/ProgramModules.h"' '#include "framework/ThingImp.h"' \
  'void StartDocumentSet() {' '  RegisterThing();' '}' 'void StartProgram() {' '}'
expect 0 "every entry point answers what it asks for"

# The class registry: a class asked for by name (written out or as a named constant) that nothing
# the set starts registers fails; registered by the set's start routine it passes; asking whether a
# class is there yet ("!GetClass") needs nothing.
for lookup in 'GetClass("TThingClass");' 'inline constexpr const char* kThingClass = "TThingClass"; void Look() { GetClass(kThingClass); }'; do
  base
  put src/framework/User.cpp '#include "framework/User.h"' "$lookup" 'void UseThing() {}'
  expect 1 "tools/tool (set Documents): the class TThingClass asked for by name at src/framework/User.cpp:2 is registered by nothing it starts"
  put src/desktop/ProgramModules.cpp '#include "desktop/ProgramModules.h"' '#include "framework/ThingImp.h"' \
    'void StartDocumentSet() {' '  RegisterThing();' '  RegisterClass(TThingClass::StaticClass());' '}' 'void StartProgram() {' '}'
  expect 0 "every entry point answers what it asks for"
done
base
put src/framework/User.cpp '#include "framework/User.h"' 'void UseThing() { if (!GetClass("TThingClass")) {} }'
expect 0 "every entry point answers what it asks for"

# What the linker links: a unit no source includes, linked into the tool by its build, is read once
# the check is given the configured build tree (ninja's record of the link and the compile commands).
base
put src/framework/MissingInt.h '#pragma once' 'class IMissing : public IInterface {' \
  '  OST_INTERFACE(IInterface, "{3}")' '};'
put src/framework/Extra.cpp '#include "framework/MissingInt.h"' 'void Extra() { GetService<IMissing>(); }'
put build/build.ninja 'rule cc' '  command = true' 'rule CXX_EXECUTABLE_LINKER__tool' '  command = true' \
  'rule CXX_STATIC_LIBRARY_LINKER__lib' '  command = true' \
  'build obj/tool.o: cc ../tools/tool.cpp' 'build obj/Extra.o: cc ../src/framework/Extra.cpp' \
  'build obj/User.o: cc ../src/framework/User.cpp' 'build libthing.a: CXX_STATIC_LIBRARY_LINKER__lib obj/User.o' \
  'build tools/tool: CXX_EXECUTABLE_LINKER__tool obj/tool.o obj/Extra.o | libthing.a'
put build/compile_commands.json '[' \
  "{\"directory\": \"$tree/build\", \"command\": \"c++ -o obj/tool.o -c ../tools/tool.cpp\", \"file\": \"../tools/tool.cpp\"}," \
  "{\"directory\": \"$tree/build\", \"command\": \"c++ -o obj/Extra.o -c ../src/framework/Extra.cpp\", \"file\": \"../src/framework/Extra.cpp\"}," \
  "{\"directory\": \"$tree/build\", \"command\": \"c++ -o obj/User.o -c ../src/framework/User.cpp\", \"file\": \"../src/framework/User.cpp\"}" ']'
expect 0 "includes only; no build tree given"
expect 1 "tools/tool (set Documents): IMissing asked for at src/framework/Extra.cpp:2 has no registered provider" --build "$tree/build"
# A unit of a linked library that the tool's code does not reach is not linked by the linker either.
put build/build.ninja 'rule cc' '  command = true' 'rule CXX_EXECUTABLE_LINKER__tool' '  command = true' \
  'rule CXX_STATIC_LIBRARY_LINKER__lib' '  command = true' \
  'build obj/tool.o: cc ../tools/tool.cpp' 'build obj/Extra.o: cc ../src/framework/Extra.cpp' \
  'build obj/User.o: cc ../src/framework/User.cpp' 'build libthing.a: CXX_STATIC_LIBRARY_LINKER__lib obj/User.o obj/Extra.o' \
  'build tools/tool: CXX_EXECUTABLE_LINKER__tool obj/tool.o | libthing.a'
expect 0 "link data of build" --build "$tree/build"

# More forms of the same missing lookup: a template with two type parameters, a function that looks up
# the GUID it is given, a static member of a class template, a macro, the GUID of a type asked for by
# GetInterfaceGUID, a GUID held in a variable, and a GUID made from its text at run time.
for seeded in \
  'template <class A, class T> Ref<T> Need2() { return GetService<T>(); }|void UseThing() { Need2<TThing, IMissing>(); }' \
  'Ref<IInterface> Lookup(int n, const TGUID& iid) { return GetInterfaceFactory()->FindInstance(iid, n); }|void UseThing() { Lookup(0, IMissing::IID); }' \
  'template <class T> struct TFinder { static Ref<T> Get() { return GetService<T>(); } };|void UseThing() { TFinder<IMissing>::Get(); }' \
  '#define NEED(I) GetService<I>()|void UseThing() { NEED(IMissing); }' \
  '|void UseThing() { GetInterfaceFactory()->FindInstance(GetInterfaceGUID<IMissing>(), 0); }' \
  '|void UseThing() { const auto iid = IMissing::IID; GetInterfaceFactory()->FindInstance(iid, 0); }' \
  '|void UseThing() { GetInterfaceFactory()->FindInstance(TGUID::Parse("{3}"), 0); }' \
  '|void UseThing() { const TGUID iid = TGUID::Parse("{3}"); GetService(iid); }'; do
  IFS='|' read -r helper code <<<"$seeded"
  missing
  put src/framework/User.cpp '#include "framework/User.h"' '#include "framework/MissingInt.h"' "$helper" "$code"
  expect 1 "tools/tool (set Documents): IMissing asked for at src/framework/User.cpp:4 has no registered provider"
done
# A variable holding a GUID counts in its own file only: another file's "iid" is not that interface.
missing
put src/framework/User.cpp '#include "framework/User.h"' '#include "framework/MissingInt.h"' \
  'void UseThing() { const auto iid = IThing::IID; GetService(iid); }'
put src/framework/UserMore.cpp '#include "framework/User.h"' '#include "framework/MissingInt.h"' \
  'void Other() { const auto iid = IMissing::IID; (void)iid; }'
expect 0 "every entry point answers what it asks for"

# A lookup in a unit whose name is not its header's (Dialog.cpp of DialogInt.h), and in a unit added
# beside a header under a name of its own: each is a unit of the header its first include names.
for seeded in \
  'src/framework/DialogInt.h|src/framework/Dialog.cpp|#include "framework/DialogInt.h"' \
  'src/framework/User.h|src/framework/Added.cpp|#include "framework/User.h"'; do
  IFS='|' read -r header file include <<<"$seeded"
  missing
  [ "$header" = src/framework/DialogInt.h ] && put "$header" '#pragma once' 'void Dialog();'
  put "$file" "$include" '#include "framework/MissingInt.h"' 'void Dialog() { GetService<IMissing>(); }'
  put tools/tool.cpp '#include "desktop/ProgramModules.h"' "$include" \
    'int main() {' '  TProgramModulesScope modules(TProgramModules::Documents);' '}'
  expect 1 "tools/tool (set Documents): IMissing asked for at $file:3 has no registered provider"
done

# A fuzz target that starts no set, linked into one program with another that starts the document
# set (the corpus test links every fuzz target): with the link data it is checked on its own.
base
put fuzz/StartsFuzz.cpp '#include "desktop/ProgramModules.h"' \
  'void Run() { TProgramModulesScope modules(TProgramModules::Documents); }'
put fuzz/BareFuzz.cpp '#include "framework/User.h"' 'void Run() { UseThing(); }'
put build/build.ninja 'rule cc' '  command = true' 'rule CXX_EXECUTABLE_LINKER__test_fuzz' '  command = true' \
  'rule CXX_STATIC_LIBRARY_LINKER__lib' '  command = true' \
  'build obj/StartsFuzz.o: cc ../fuzz/StartsFuzz.cpp' 'build obj/BareFuzz.o: cc ../fuzz/BareFuzz.cpp' \
  'build obj/User.o: cc ../src/framework/User.cpp' 'build libthing.a: CXX_STATIC_LIBRARY_LINKER__lib obj/User.o' \
  'build tests/test_fuzz: CXX_EXECUTABLE_LINKER__test_fuzz obj/StartsFuzz.o obj/BareFuzz.o | libthing.a'
put build/compile_commands.json '[' \
  "{\"directory\": \"$tree/build\", \"command\": \"c++ -o obj/User.o -c ../src/framework/User.cpp\", \"file\": \"../src/framework/User.cpp\"}," \
  "{\"directory\": \"$tree/build\", \"command\": \"c++ -o obj/StartsFuzz.o -c ../fuzz/StartsFuzz.cpp\", \"file\": \"../fuzz/StartsFuzz.cpp\"}," \
  "{\"directory\": \"$tree/build\", \"command\": \"c++ -o obj/BareFuzz.o -c ../fuzz/BareFuzz.cpp\", \"file\": \"../fuzz/BareFuzz.cpp\"}" ']'
expect 1 "fuzz/BareFuzz (no set): asks for the service IThing at src/framework/User.cpp:5, but starts nothing" \
  --build "$tree/build"

# Hooks in the other forms a header declares them: a function type named ...Func, a raw function
# pointer (written out or as a named type), a hook that answers the one it replaces, and a static
# member: each not listed fails.
for declaration in \
  'using TThingFunc = std::function<void()>;|void SetThingFunc(TThingFunc func);|SetThingFunc' \
  '|void SetThingPointer(void (*func)(int));|SetThingPointer' \
  'using TThingReader = bool (*)(int);|void SetThingReader(TThingReader reader);|SetThingReader' \
  'using TThingSource = int (*)();|TThingSource SetThingSource(TThingSource source);|SetThingSource' \
  'struct THooks {|  static void SetThingHook(Ref<IThing> thing); };|SetThingHook'; do
  IFS='|' read -r first second hook <<<"$declaration"
  base
  put src/framework/User.h '#pragma once' '#include "framework/ThingInt.h"' 'void UseThing();' "$first" "$second"
  expect 1 "the hook $hook (src/framework/User.h) is not listed in tools/wiring.txt"
done

[ "$failures" -eq 0 ] && echo "check_wiring: all cases pass"
exit "$failures"
