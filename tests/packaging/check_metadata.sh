#!/usr/bin/env bash
# The files a distribution validates, each with its own validator and no complaint:
#   check_metadata.sh appstream SOURCE_DIR   appstreamcli validate --no-net: no error or
#                                            warning; the id names the desktop entry; the
#                                            screenshots are the README's pictures
#   check_metadata.sh desktop SOURCE_DIR     desktop-file-validate: nothing to say
#   check_metadata.sh man SOURCE_DIR         man --warnings: nothing to say; whatis reads
#                                            its NAME line
set -u
mode=${1:?usage: check_metadata.sh appstream|desktop|man SOURCE_DIR}
source_dir=${2:?usage: check_metadata.sh appstream|desktop|man SOURCE_DIR}
packaging="$source_dir/packaging"
id=org.veldrune.Veldrune
fail() {
  echo "FAIL: $*"
  exit 1
}
need() {
  command -v "$1" >/dev/null 2>&1 || { echo "SKIP: $1 is not installed"; exit 77; }
}

case "$mode" in
  appstream)
    need appstreamcli
    need identify
    metainfo="$packaging/$id.metainfo.xml"
    out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1)
    status=$?
    echo "$out"
    [ $status -eq 0 ] || fail "appstreamcli validate ended with status $status"
    grep -qE '^[EW]: ' <<<"$out" && fail "appstreamcli reports errors or warnings"
    grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
      fail "the metainfo does not launch $id.desktop"
    [ -f "$packaging/$id.desktop" ] || fail "no desktop entry packaging/$id.desktop"
    grep -q '<content_rating type="oars-1.1"' "$metainfo" || fail "the metainfo has no OARS content rating"
    # The screenshots are the README's two pictures, at their real sizes, with captions.
    shots=$(grep -o '<image type="source" width="[0-9]*" height="[0-9]*">[^<]*</image>' "$metainfo")
    [ "$(grep -c . <<<"$shots")" = 2 ] || fail "the metainfo does not list two screenshots"
    [ "$(grep -c '<caption>.' "$metainfo")" = 2 ] || fail "each screenshot needs a caption"
    while read -r shot; do
      name=$(sed 's/.*\/\([^/<]*\)<\/image>$/\1/' <<<"$shot")
      size=$(sed 's/.*width="\([0-9]*\)" height="\([0-9]*\)".*/\1x\2/' <<<"$shot")
      grep -qF "(docs/$name)" "$source_dir/README.md" || fail "screenshot $name is not one of the README's pictures"
      [ "$(identify -format %wx%h "$source_dir/docs/$name")" = "$size" ] || fail "screenshot $name is not $size"
    done <<<"$shots"
    ;;
  desktop)
    need desktop-file-validate
    out=$(desktop-file-validate "$packaging/$id.desktop" 2>&1)
    status=$?
    [ $status -eq 0 ] && [ -z "$out" ] || { echo "$out"; fail "desktop-file-validate complains (status $status)"; }
    ;;
  man)
    need man
    need lexgrog
    out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$packaging/veldrune.6" 2>&1 >/dev/null)
    status=$?
    [ $status -eq 0 ] && [ -z "$out" ] || { echo "$out"; fail "man --warnings complains (status $status)"; }
    whatis=$(lexgrog "$packaging/veldrune.6" 2>&1)
    grep -q ': "veldrune - ' <<<"$whatis" || fail "whatis cannot read the NAME line: $whatis"
    ;;
  *)
    fail "unknown check $mode"
    ;;
esac
echo PASS
