#!/usr/bin/env bash
# Runs tools/check_catches over a small made-up source tree: catches that keep their reason (typed
# with a body, rethrowing, reading the exception's text) or say why they drop it pass; a bare
# `catch (...)` and an empty catch body are each reported with file and line, and the check fails.
set -euo pipefail

check=${1:?usage: check_catches_test.sh <tools/check_catches>}
source "$(dirname "$0")/case_tree.sh"

# expect <status> <text that must appear, or ""> [text that must not appear]: runs the check.
expect() {
  local out status=0
  out=$(python3 "$check" "$tree" 2>&1) || status=$?
  verdict "$1" "$status" "$out" "$2" "${3:-}"
}

put src/platform/Good.cpp \
  'bool A() { try { return B(); } catch (const std::exception& e) { Log(e.what()); return false; } }' \
  'void C() {' \
  '  try {' \
  '    D();' \
  '  } catch (...) {' \
  '    E();' \
  '    throw;' \
  '  }' \
  '  try {' \
  '    D();' \
  '  } catch (...) {' \
  '    reason = CurrentExceptionText();' \
  '  }' \
  '  // Probing: a file that cannot be read holds nothing.' \
  '  try { D(); } catch (...) { return; }' \
  '  try {' \
  '    D();' \
  '  } catch (const Exception&) {' \
  '    // Destructor: nothing may leave it.' \
  '  }' \
  '  try { D(); } catch (...) {  // best-effort cache' \
  '    return;' \
  '  }' \
  '  const char* text = "catch (...) { }";' \
  '}'
expect 0 ""

put app/Bad.cpp \
  'bool F() {' \
  '  try {' \
  '    return G();' \
  '  } catch (...) {' \
  '    return false;' \
  '  }' \
  '}'
expect 1 "app/Bad.cpp:4: catch (...)" "Good.cpp"

rm "$tree/app/Bad.cpp"
put tools/Empty.cpp \
  'void H() {' \
  '  try {' \
  '    G();' \
  '  } catch (const std::exception&) {' \
  '  }' \
  '}'
expect 1 "tools/Empty.cpp:4: empty catch"

rm "$tree/tools/Empty.cpp"
# Outside src/, app/ and tools/ nothing is checked.
put tests/Other.cpp 'void I() { try { G(); } catch (...) { } }'
expect 0 ""

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all cases passed"
