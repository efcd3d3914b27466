# What the check scripts' case files share: a made-up tree in a temporary folder that goes at exit,
# put to write its files, and verdict to count a case whose status or output is not as wanted.
# Sourced by check_*_test.sh; they end with "exit $failures" or a test of it.

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

# put <file> <line>...: writes a file of the made-up tree, below put_root when a case file sets it.
put() {
  local file=${put_root:-$tree}/$1
  shift
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$@" >"$file"
}

# verdict <wanted status> <status> <output> <text that must appear, or ""> [text that must not
# appear]: counts and shows a case whose check ended otherwise.
verdict() {
  local want=$1 status=$2 out=$3 text=$4 absent=${5:-}
  if [ "$status" -ne "$want" ] || { [ -n "$text" ] && ! grep -qF -- "$text" <<<"$out"; } ||
     { [ -n "$absent" ] && grep -qF -- "$absent" <<<"$out"; }; then
    echo "FAIL: wanted status $want with '$text'${absent:+ and without '$absent'}, got status $status:"
    echo "$out"
    failures=$((failures + 1))
  fi
}
