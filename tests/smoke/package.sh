#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root, checks its layout and metadata,
# and starts the installed program through its bin/ link under Xvfb.
#   package.sh BUILD_DIR
set -euo pipefail

build_dir=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

(cd "$build_dir" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/*.deb)
dpkg-deb --info "$deb" >/dev/null || fail "not a valid package"
root="$work/root"
dpkg -x "$deb" "$root"

program="$root/usr/lib/vexotodo"
[ -x "$program/vexotodo" ] || fail "no program in lib/vexotodo"
[ -f "$program/classes.dat" ] || fail "no classes.dat beside the program"
[ "$(readlink "$root/usr/bin/vexotodo")" = "../lib/vexotodo/vexotodo" ] || fail "bin/vexotodo is not a link into lib/vexotodo"
"$root/usr/bin/vexotodo-export" "$root/usr/share/doc/vexotodo/examples/sample-list.xml" --format ics --output "$work/sample.ics" \
  || fail "the installed vexotodo-export does not run"
grep -q "BEGIN:VTODO" "$work/sample.ics" || fail "the installed vexotodo-export wrote no to-do"
desktop-file-validate "$root/usr/share/applications/org.vexotodo.VexoTODO.desktop" || fail "desktop entry invalid"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.vexotodo.VexoTODO.metainfo.xml" >/dev/null || fail "AppStream metadata invalid"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/org.vexotodo.VexoTODO.svg" ] || fail "no scalable icon"

"$here/smoke.sh" "$root/usr/bin/vexotodo" "" "$program"
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB packed, $(du -sk "$root" | cut -f1) KiB installed"
