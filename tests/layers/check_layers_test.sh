#!/usr/bin/env bash
# Runs tools/check_layers over small made-up source trees: includes that point down pass, each kind of
# include against the layers is reported with its file and line, and the check then fails.
set -euo pipefail

check=${1:?usage: check_layers_test.sh <tools/check_layers>}
source "$(dirname "$0")/case_tree.sh"
put_root=$tree/src

# expect <status> <text that must appear, or "">: runs the check on the tree.
expect() {
  local out status=0
  out=$(bash "$check" "$tree/src" 2>&1) || status=$?
  verdict "$1" "$status" "$out" "$2"
}

put platform/Base.h '#pragma once' '#include <vector>'
put platform/codecs/Png.h '#pragma once' '#include "platform/Base.h"'
put platform/fonts/Glyphs.h '#pragma once' '#include "../Base.h"'
put framework/List.h '#pragma once' '#include "platform/Base.h"' '#include "Own.h"' '#include "gen/Made.h"'
put framework/Own.h '#pragma once'
put imaging/bitmap/Bitmap.h '#pragma once' '  #  include "framework/List.h"'
put imaging/Picture.cpp '#include "bitmap/Bitmap.h"' '#include "platform/codecs/Png.h"'
expect 0 "every include points down"

# Each line: file, the include put into it, the line the report must carry.
while IFS='|' read -r file include report; do
  rm -rf "$tree"/src && mkdir -p "$tree/src"
  put platform/Base.h '#pragma once'
  put platform/codecs/Png.h '#pragma once'
  put platform/fonts/Glyphs.h '#pragma once'
  put framework/List.h '#pragma once'
  put persistence/Stream.h '#pragma once'
  put imaging/Picture.h '#pragma once'
  put imaging/bitmap/Bitmap.h '#pragma once'
  put "$file" '// a module' "$include"
  expect 1 "$report"
done <<'CASES'
platform/Base.cpp|#include "framework/List.h"|platform/Base.cpp:2: platform includes framework/List.h
platform/codecs/Png.cpp|#include "platform/fonts/Glyphs.h"|Png.cpp:2: platform/codecs includes platform/fonts/Glyphs.h
platform/fonts/Glyphs.cpp|#include "../codecs/Png.h"|Glyphs.cpp:2: platform/fonts includes ../codecs/Png.h
framework/List.cpp|#include "persistence/Stream.h"|List.cpp:2: framework includes persistence/Stream.h
imaging/bitmap/Bitmap.cpp|#include "imaging/Picture.h"|Bitmap.cpp:2: imaging/bitmap includes imaging/Picture.h
imaging/bitmap/Bitmap.cpp|#include "../Picture.h"|Bitmap.cpp:2: imaging/bitmap includes ../Picture.h
scratch/Tool.cpp|#include "platform/Base.h"|folder 'scratch' has no place in the layers
framework/List.cpp|#include <persistence/Stream.h>|List.cpp:2: framework includes persistence/Stream.h
platform/codecs/Png.cpp|  # include <platform/fonts/Glyphs.h>|Png.cpp:2: platform/codecs includes platform/fonts/Glyphs.h
CASES

# An angle-bracket include that is not ours (a system or library header) is no include of the layers,
# even where a folder of src/ has a file of that name beside the including file.
rm -rf "$tree"/src && mkdir -p "$tree/src"
put framework/List.cpp '#include <vector>' '#include <Own.h>' '#include <framework/Own.h>'
put framework/Own.h '#pragma once'
put platform/Own.h '#pragma once'
expect 0 "every include points down"

# Links: a library of a lower folder that links the library of a higher one, in the folder's own build
# file or in the DEPENDS of the top CMakeLists.txt, is reported with the build file and its line;
# links down the layers, to outside libraries and from programs made in a folder's build file pass.
links() {
  rm -rf "$tree"
  mkdir -p "$tree/src"
  put platform/Base.cpp '#include "platform/Base.h"'
  put platform/Base.h '#pragma once'
  printf '%s\n' 'ost_library(ost_platform platform DEPENDS Threads::Threads)' \
    'ost_library(ost_framework framework DEPENDS ost_platform)' \
    'ost_library(ost_pages pages' '  DEPENDS ost_framework)' >"$tree/CMakeLists.txt"
  put platform/Build.cmake 'target_link_libraries(ost_platform PRIVATE PkgConfig::OST_LIBICAL)'
  put pages/Build.cmake 'add_executable(pagetool Tool.cpp)' 'target_link_libraries(pagetool PRIVATE ost_pages)'
  put platform/sound/Build.cmake 'add_library(ost_sound_module MODULE Sound.cpp)' \
    'target_link_libraries(ost_sound_module PRIVATE PkgConfig::OST_SDL2 Threads::Threads)'
}
links
expect 0 "every include points down"
links
put platform/sound/Build.cmake '# the module' 'add_library(ost_sound_module MODULE Sound.cpp)' \
  'target_link_libraries(ost_sound_module PRIVATE' '                      ost_framework)'
expect 1 "platform/sound/Build.cmake:3: ost_sound_module of platform/sound links ost_framework of framework, which is not below it"
links
put framework/CMakeLists.txt 'target_link_libraries(ost_framework PUBLIC ost_pages)'
expect 1 "framework/CMakeLists.txt:1: ost_framework of framework links ost_pages of pages, which is not below it"
links
printf '%s\n' 'ost_library(ost_platform platform DEPENDS Threads::Threads ost_framework)' \
  'ost_library(ost_framework framework DEPENDS ost_platform)' >"$tree/CMakeLists.txt"
expect 1 "CMakeLists.txt:1: ost_platform of platform links ost_framework of framework, which is not below it"

[ "$failures" -eq 0 ] && echo "check_layers: all cases pass"
exit "$failures"
