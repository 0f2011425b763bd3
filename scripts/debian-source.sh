#!/usr/bin/env bash
# Fetches one of Debian's source packages and unpacks it, Debian's patches applied.
#
#   scripts/debian-source.sh PACKAGE VERSION DOWNLOADS DEST
#
# The package's files are kept in DOWNLOADS (fetched only once); DEST is replaced by
# the unpacked tree. Only the package's own files from the archive are accepted: its
# .dsc and its upstream and Debian tarballs. apt needs a deb-src entry for the
# machine's release (bash scripts/setup.sh adds one).
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 PACKAGE VERSION DOWNLOADS DEST" >&2; exit 2; }
p=$1 v=$2 downloads=$3 dest=$4
die() { echo "debian-source: $*" >&2; exit 1; }

mkdir -p "$downloads"
dsc="$downloads/${p}_${v#*:}.dsc"
if [ ! -f "$dsc" ]; then
  uris=$(cd "$downloads" && apt-get source --print-uris -qq "$p=$v" | awk '{ print $2 }')
  [ -n "$uris" ] || die "apt lists no files for the source package $p $v (is there a deb-src entry? bash scripts/setup.sh adds one)"
  while read -r name; do
    [[ "$name" =~ ^${p}_[^/]+\.(dsc|orig\.tar\.(gz|xz|bz2)|orig-[a-z0-9-]+\.tar\.(gz|xz|bz2)|debian\.tar\.(gz|xz|bz2))$ ]] ||
      die "the source package $p would download $name, which is not a source package file"
  done <<<"$uris"
  (cd "$downloads" && apt-get source --download-only -qq "$p=$v" >/dev/null 2>&1) || die "apt-get source $p=$v failed"
fi
rm -rf "$dest"
dpkg-source --no-check -x "$dsc" "$dest" >/dev/null || die "dpkg-source could not unpack $dsc"
