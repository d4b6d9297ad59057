#!/usr/bin/env bash
# Builds the Debian package and checks it with lintian (no error, no warning), installs it with
# dpkg into a scratch root, checks its layout, metadata and MIME type, starts the installed
# program with a list under Xvfb, then purges it: nothing may be left behind, not even the build
# stamp that the program wrote beside itself.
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
lintian --pedantic --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 \
  || { cat "$work/lintian.log" >&2; fail "lintian reports errors or warnings"; }

# A dpkg of its own in the scratch root; the maintainer scripts run outside it with DPKG_ROOT.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg_in_root() {
  local force=(--force-script-chrootless --force-depends)
  [ "$(id -u)" -eq 0 ] || force+=(--force-not-root)
  dpkg --root="$root" "${force[@]}" "$@" >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg $*"; }
}
dpkg_in_root --install "$deb"

program="$root/usr/lib/vexotodo"
share="$root/usr/share"
[ -x "$program/vexotodo" ] || fail "no program in lib/vexotodo"
[ -f "$program/classes.dat" ] || fail "no classes.dat beside the program"
[ "$(readlink "$root/usr/bin/vexotodo")" = "../lib/vexotodo/vexotodo" ] || fail "bin/vexotodo is not a link into lib/vexotodo"
"$root/usr/bin/vexotodo-export" "$share/doc/vexotodo/examples/sample-list.xml" --format ics --output "$work/sample.ics" \
  || fail "the installed vexotodo-export does not run"
grep -q "BEGIN:VTODO" "$work/sample.ics" || fail "the installed vexotodo-export wrote no to-do"
"$root/usr/bin/vexotodo-sync" --version >/dev/null || fail "the installed vexotodo-sync does not run"
for unit in vexotodo-sync.service vexotodo-sync.timer; do
  [ -f "$root/usr/lib/systemd/user/$unit" ] || fail "no systemd user unit $unit"
done
for page in vexotodo vexotodo-export vexotodo-sync; do
  [ -f "$share/man/man1/$page.1.gz" ] || fail "no manual page $page.1"
done

entry="$share/applications/org.vexotodo.VexoTODO.desktop"
desktop-file-validate "$entry" || fail "desktop entry invalid"
grep -qx 'Exec=vexotodo %f' "$entry" || fail "the desktop entry does not hand the file to the program"
grep -qx 'MimeType=application/x-vexotodo-list;' "$entry" || fail "the desktop entry declares no task list type"
grep -qx 'StartupWMClass=vexotodo' "$entry" || fail "the desktop entry names no window class"
appstreamcli validate --no-net "$share/metainfo/org.vexotodo.VexoTODO.metainfo.xml" >/dev/null || fail "AppStream metadata invalid"
[ -f "$share/icons/hicolor/scalable/apps/org.vexotodo.VexoTODO.svg" ] || fail "no scalable icon"
for size in 16 22 24 32 48 64 128 256; do
  icon="$share/icons/hicolor/${size}x${size}/apps/org.vexotodo.VexoTODO.png"
  file -b "$icon" | grep -q "PNG image data, $size x $size," || fail "no $size x $size icon"
done

# The MIME type as a desktop sees it once its database is rebuilt: a list by its root element,
# any other XML file still generic XML.
mime="$work/mime-root/mime"
mkdir -p "$mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$share/mime/packages/org.vexotodo.VexoTODO.xml" "$mime/packages/"
update-mime-database "$mime" >"$work/mime.log" 2>&1 || { cat "$work/mime.log" >&2; fail "update-mime-database failed"; }
mime_type() {
  XDG_DATA_HOME="$work/no-data" XDG_DATA_DIRS="$work/mime-root" gio info -a standard::content-type "$1" \
    | sed -n 's/^ *standard::content-type: //p'
}
mkdir -p "$work/lists"
list="$work/lists/sample-list.xml"
cp "$share/doc/vexotodo/examples/sample-list.xml" "$list"
printf '<?xml version="1.0"?>\n<VexoTaskList Version="V1.1"><Title>t</Title></VexoTaskList>\n' >"$work/lists/no-suffix"
printf '<?xml version="1.0"?>\n<catalog/>\n' >"$work/lists/other.xml"
[ "$(mime_type "$list")" = application/x-vexotodo-list ] || fail "a task list is not recognised: $(mime_type "$list")"
[ "$(mime_type "$work/lists/no-suffix")" = application/x-vexotodo-list ] || fail "a task list without .xml is not recognised"
[ "$(mime_type "$work/lists/other.xml")" = application/xml ] || fail "other XML is taken for a task list"

"$here/smoke.sh" "$root/usr/bin/vexotodo" "" "$program" "$list"
if [ "$(id -u)" -eq 0 ]; then
  [ -f "$program/mdCompDateValue.h" ] || fail "the installed program, run as root, wrote no build stamp"
fi

size="$(du -k "$deb" | cut -f1) KiB packed, $(du -sk "$root/usr" | cut -f1) KiB installed"
dpkg_in_root --purge vexotodo
left=$(cd "$root" && find . -mindepth 1 -path ./var -prune -o -print)
[ -z "$left" ] || fail "purge left behind: $left"
echo "package: $(basename "$deb"), $size; lintian clean; purge leaves nothing"
