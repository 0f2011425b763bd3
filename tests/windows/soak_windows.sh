#!/usr/bin/env bash
# The soak (tests/e2e/soak.sh says what it checks) on the Windows edition under Wine,
# in a fresh Wine prefix inside the Windows build; the memory measured is that of the
# veldrune.exe process.
#   soak_windows.sh SECONDS WINDOWS_BUILD NATIVE_BUILD
set -u
seconds=${1:?usage: soak_windows.sh SECONDS WINDOWS_BUILD NATIVE_BUILD}
win_build=$(cd "${2:?usage: soak_windows.sh SECONDS WINDOWS_BUILD NATIVE_BUILD}" && pwd) || exit 1
native_build=$(cd "${3:?usage: soak_windows.sh SECONDS WINDOWS_BUILD NATIVE_BUILD}" && pwd) || exit 1
exe="$win_build/veldrune.exe"
[ -f "$exe" ] || { echo "FAIL: no $exe (make windows builds it)"; exit 1; }
command -v wine >/dev/null || { echo "FAIL: wine is not installed"; exit 1; }
export WINEPREFIX="$win_build/wineprefix-soak" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
# The prefix is made before the soak starts, so the program's start is its own.
wine wineboot --init >/dev/null 2>&1
wineserver -w
wrapper=$(mktemp /tmp/veldrune-wine.XXXXXX)
trap 'wineserver -k 2>/dev/null; rm -f "$wrapper"' EXIT
printf '#!/bin/sh\nexec wine "%s" "$@"\n' "$exe" >"$wrapper"
chmod +x "$wrapper"
E2E_WINDOW_SECONDS=60 SOAK_PROCESS=veldrune.exe bash "$(dirname "$0")/../e2e/soak.sh" "$seconds" "$wrapper" "$native_build"
