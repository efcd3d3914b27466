#!/usr/bin/env bash
# Installs what the build needs (Debian packages not yet installed), builds, and either runs the
# program or runs the whole test suite.
#
#   bash tools/build.sh run    build the desktop program plenwick (with its default package) and start
#                              it; further arguments go to the program
#   bash tools/build.sh test   check the layers, the start-up's wiring and the catches; build with AddressSanitizer and UndefinedBehaviorSanitizer
#                              and run all tests; build with ThreadSanitizer and run all tests again;
#                              compile the fuzz targets (clang) and the benchmarks (Release), not run
#   bash tools/build.sh bench  build the benchmarks and run them
#
# With CI=true (as .ci/run sets it) every build treats warnings as errors, and the test mode installs
# libvips-dev and libexif-dev as well so that the benchmarks compile with their comparison code.
set -euo pipefail

mode=${1:-run}
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

# Packages of the build and of the libraries the program calls. Each subsystem's extra packages are
# listed in tools/packages.txt, one name a line.
packages=(cmake ninja-build g++ pkg-config ccache libgtest-dev libgmock-dev)
if [ -f "$root/tools/packages.txt" ]; then
  while read -r p; do
    p=${p%%#*}
    p=$(echo "$p" | xargs)
    [ -n "$p" ] && packages+=("$p")
  done <"$root/tools/packages.txt"
fi
ci=false
[ "${CI:-}" = true ] && ci=true
[ "$mode" = bench ] && packages+=(libbenchmark-dev libexif-dev feh python3-pil imagemagick libjpeg-turbo-progs)
# The fuzz targets need clang with its libFuzzer run-time.
[ "$mode" = test ] && packages+=(libbenchmark-dev clang libclang-rt-dev)
[ "$mode" = test ] && $ci && packages+=(libvips-dev libexif-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Clones in different folders share compiled objects in ccache.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
werror=OFF
$ci && werror=ON

case "$mode" in
  run)
    cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOST_TESTS=OFF >/dev/null
    cmake --build "$root/build/release" -j "$jobs"
    exec "$root/build/release/plenwick" "${@:2}"
    ;;
  test)
    bash "$root/tools/check_layers"
    python3 "$root/tools/check_catches" "$root"
    # The wiring check reads what the linker is given from a configured tree (configuring is quick;
    # the tree is built further down).
    cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOST_SANITIZE=ON \
      -DOST_WERROR=$werror >/dev/null
    python3 "$root/tools/check_wiring" "$root" --build "$root/build/asan"
    # The fuzz targets and the benchmarks are compiled so that they keep building; they are not run.
    # Then the whole suite under AddressSanitizer with UndefinedBehaviorSanitizer, and again under
    # ThreadSanitizer; the test runs come last so that their summaries close the output.
    cmake -S "$root" -B "$root/build/fuzz" -G Ninja -DOST_FUZZ=ON -DOST_TESTS=OFF -DOST_WERROR=$werror \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
    cmake --build "$root/build/fuzz" -j "$jobs"
    # CI machines have little disk: a tree that has done its job is removed before the next one.
    $ci && rm -rf "$root/build/fuzz"
    cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOST_TESTS=OFF -DOST_BENCH=ON \
      -DOST_WERROR=$werror >/dev/null
    cmake --build "$root/build/bench" -j "$jobs"
    $ci && rm -rf "$root/build/bench"
    cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOST_SANITIZE=ON \
      -DOST_WERROR=$werror >/dev/null
    cmake --build "$root/build/asan" -j "$jobs"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --test-dir "$root/build/asan" --output-on-failure -j "$jobs" --timeout 600
    $ci && rm -rf "$root/build/asan"
    cmake -S "$root" -B "$root/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOST_TSAN=ON \
      -DOST_WERROR=$werror >/dev/null
    cmake --build "$root/build/tsan" -j "$jobs"
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
      ctest --test-dir "$root/build/tsan" --output-on-failure -j "$jobs" --timeout 600
    ;;
  bench)
    cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOST_TESTS=OFF -DOST_BENCH=ON \
      -DOST_WERROR=$werror >/dev/null
    cmake --build "$root/build/bench" -j "$jobs"
    for b in "$root"/build/bench/bench/*; do
      [ -x "$b" ] && [ -f "$b" ] && "$b"
    done
    ;;
  *)
    echo "usage: $0 run|test|bench" >&2
    exit 2
    ;;
esac
