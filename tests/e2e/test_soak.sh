#!/usr/bin/env bash
# Half a minute of the scripted reader of soak.sh against the real binary: every hotspot
# but exit, drags, wheel, keys, sound and tune bursts; then it must still answer, end
# with 0 on ESC, hold its memory, and its sound must not drop out. `make soak` runs
# the same for several minutes.
exec bash "$(dirname "$0")/soak.sh" 30 "${1:?usage: test_soak.sh BINARY BUILD_DIR}" "${2:?usage: test_soak.sh BINARY BUILD_DIR}"
