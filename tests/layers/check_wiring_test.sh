#!/usr/bin/env bash
# Runs tools/check_wiring over a small made-up tree: a tool that starts the document set and asks for
# a service the set registers passes; removing the registration, registering it only in the larger
# program set, starting no set, and querying an interface no class implements each fail with a line
# naming the entry point, the interface and where it is asked for. An interface listed as not
# answered yet is a warning only; one listed as external needs no class of ours for an object query.
set -euo pipefail

check=${1:?usage: check_wiring_test.sh <tools/check_wiring>}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

# put <file> <line>...: writes a file of the made-up tree.
put() {
  local file=$tree/$1
  shift
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$@" >"$file"
}

# expect <status> <text that must appear, or "">: runs the check on the tree.
expect() {
  local want=$1 text=$2 out status=0
  out=$(python3 "$check" "$tree" 2>&1) || status=$?
  if [ "$status" -ne "$want" ] || { [ -n "$text" ] && ! grep -qF -- "$text" <<<"$out"; }; then
    echo "FAIL: wanted status $want and '$text', got status $status:"
    echo "$out"
    failures=$((failures + 1))
  fi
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

[ "$failures" -eq 0 ] && echo "check_wiring: all cases pass"
exit "$failures"
