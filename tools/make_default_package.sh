#!/usr/bin/env bash
# Makes the desktop program file: the bare program with the default package appended. The package
# holds the sample calendar project ("pwttool sample") with its English language file
# (lang/Kalender.pwt.ENU: the month and weekday names, the page names and the holidays), the twelve
# nature photographs of the mate-backgrounds package scaled to at most 2560 pixels wide, and a
# picture list of them ("qvstool create") that names them as package entries ("|Aqua.jpg"), and the
# program's default settings file "Plenwick.cfg" ("pwttool defaults"), so the program needs no other
# file.
#
#   make_default_package.sh BARE OUT PKGTOOL PWTTOOL IMGTOOL WORKDIR [QVSTOOL]
#
# When a tool cannot make its part yet, OUT is the bare program (it then needs -p and -t) and the
# reason is printed; the build goes on.
set -euo pipefail

bare=$1 out=$2 pkgtool=$3 pwttool=$4 imgtool=$5 work=$6 qvstool=${7:-}
languages=$(cd "$(dirname "$0")/../lang" && pwd)
photos=/usr/share/backgrounds/mate/nature
max_width=2560

bare_only() {
  echo "make_default_package: $1; plenwick is built without its default package" >&2
  cp -f "$bare" "$out.tmp"
  mv -f "$out.tmp" "$out"
  exit 0
}

rm -rf "$work"
mkdir -p "$work"
cd "$work"

[ -d "$photos" ] || bare_only "$photos is missing (Debian package mate-backgrounds)"
[ -n "$qvstool" ] || bare_only "qvstool is not built"
"$pwttool" sample Kalender.pwt >/dev/null 2>&1 || bare_only "pwttool sample is not available"
"$pwttool" defaults Plenwick.cfg >/dev/null 2>&1 || bare_only "pwttool defaults is not available"
cp "$languages/Kalender.pwt.ENU" Kalender.pwt.ENU

pictures=()
for photo in "$photos"/*.jpg; do
  name=$(basename "$photo")
  width=$(python3 -c 'import struct,sys
d=open(sys.argv[1],"rb").read(); i=2
while i < len(d):
    m=d[i+1]; n=struct.unpack(">H", d[i+2:i+4])[0]
    if m in (0xC0,0xC1,0xC2): print(struct.unpack(">H", d[i+7:i+9])[0]); break
    i += 2 + n' "$photo")
  if [ "$width" -gt "$max_width" ]; then
    "$imgtool" scale "$photo" "$name" "${max_width}x${max_width}" >/dev/null
  else
    cp "$photo" "$name"
  fi
  pictures+=("$name")
done
[ ${#pictures[@]} -eq 12 ] || bare_only "expected 12 photographs in $photos, found ${#pictures[@]}"

# The list names its pictures as package entries.
"$qvstool" create Bilder.qvs $(printf '|%s ' "${pictures[@]}") >/dev/null || bare_only "qvstool create failed"

cp -f "$bare" "$out.tmp"
"$pkgtool" append "$out.tmp" Kalender.pwt Kalender.pwt.ENU Bilder.qvs Plenwick.cfg "${pictures[@]}"
mv -f "$out.tmp" "$out"
