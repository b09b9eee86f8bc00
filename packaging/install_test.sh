#!/usr/bin/env bash
# Installs the build into a scratch folder as a package would (prefix /usr,
# DESTDIR), then checks the installed files: the program, the desktop entry,
# the metainfo, the icon in every hicolor size at that size, the manual pages
# of both programs and the pages they refer to, and that
# desktop-file-validate and appstreamcli accept what was installed.
# Usage: install_test.sh BUILD-DIR APP-ID DESKTOP-FILE-VALIDATE APPSTREAMCLI
set -euo pipefail
build=$1 app_id=$2 desktop_file_validate=$3 appstreamcli=$4
dest=$(mktemp -d "${TMPDIR:-/tmp}/dalvex-install.XXXXXX")
trap 'rm -rf "$dest"' EXIT

DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
echo "installed:"
(cd "$dest" && find . -type f -o -type l | sort | sed 's/^\./  /')

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[[ -x $dest/usr/bin/dalvex ]] || fail "usr/bin/dalvex missing or not executable"
desktop=$dest/usr/share/applications/$app_id.desktop
metainfo=$dest/usr/share/metainfo/$app_id.metainfo.xml
[[ -f $desktop ]] || fail "desktop entry missing"
[[ -f $metainfo ]] || fail "metainfo missing"
grep -qx "StartupWMClass=Dalvex" "$desktop" || fail "desktop entry lacks StartupWMClass=Dalvex"
grep -qx "Icon=$app_id" "$desktop" || fail "desktop entry's Icon is not $app_id"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }
for size in 16 22 24 32 48 64 128 256; do
  icon=$dest/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  if [[ ! -f $icon ]]; then
    fail "icon ${size}x${size} missing"
  elif [[ $(png_size "$icon") != "${size}x${size}" ]]; then
    fail "icon ${size}x${size} is $(png_size "$icon")"
  fi
done
[[ -f $dest/usr/share/icons/hicolor/scalable/apps/$app_id.svg ]] || fail "scalable icon missing"

# Each program's manual page, titled for it, where man looks for section 1.
man1=$dest/usr/share/man/man1
for program in dalvex dalvex-cli; do
  page=$man1/$program.1
  if [[ ! -f $page ]]; then
    fail "manual page $program.1 missing"
  elif ! grep -q "^\.TH ${program^^} 1 " "$page"; then
    fail "manual page $program.1 is not titled ${program^^}(1)"
  fi
done
# Every page of ours a manual page refers to (".BR dalvex\-cli (1)") is
# installed too.
for page in "$man1"/*.1; do
  [[ -f $page ]] || continue
  while read -r name section; do
    [[ -f $dest/usr/share/man/man$section/$name.$section ]] ||
      fail "$(basename "$page") refers to $name($section), which is not installed"
  done < <(sed 's/\\-/-/g' "$page" | sed -n 's/^\.BR \(dalvex[a-z-]*\) (\([1-8]\)).*/\1 \2/p')
done

"$desktop_file_validate" "$desktop" || fail "desktop-file-validate rejected the desktop entry"
"$appstreamcli" validate --no-net "$metainfo" || fail "appstreamcli rejected the metainfo"
# The metainfo's launchable must name the installed desktop entry, and the
# entry's icon must be found in the tree.
"$appstreamcli" validate-tree --no-net "$dest" || fail "appstreamcli rejected the installed tree"

((failures == 0)) && echo "install ok"
exit $((failures > 0))
