#!/usr/bin/env bash
# sc68render on the ST test tunes: --info names the SC68 tune's tracks, lengths,
# machine and the YM, the SNDH header forms list their machine, timer and
# lengths, and the ICE-packed SNDH tune lists and renders exactly like the
# plain one.
# usage: test_sc68render_st.sh SC68RENDER CORPUS_DIR SCRATCH_DIR
set -u
render="$1" corpus="$2" scratch="$3"
mkdir -p "$scratch"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$render" --info "$corpus/st_song.sc68" >"$scratch/song.info" || fail "--info st_song.sc68"
grep -qx "track 1: Glacier Run by Kit Tests | Atari ST: YM-2149 | 0:07.680 (384 passes at 50 Hz)" "$scratch/song.info" &&
  grep -qx "track 2: Glacier Run (sting) by Kit Tests | Atari ST: YM-2149 | 0:01.920 (96 passes at 50 Hz)" "$scratch/song.info" &&
  [ "$(wc -l <"$scratch/song.info")" -eq 2 ] || fail "--info printed: $(cat "$scratch/song.info")"

"$render" --info "$corpus/st_timer.sndh" >"$scratch/plain.info" || fail "--info st_timer.sndh"
"$render" --info "$corpus/st_timer_ice.sndh" >"$scratch/packed.info" || fail "--info st_timer_ice.sndh"
grep -qx "track 1: Timer probe by Kit Tests | Atari STE: YM-2149 | vertical blank at 50 Hz | 0:03.000 (150 passes at 50 Hz)" "$scratch/plain.info" &&
  grep -qx "track 2: Timer probe by Kit Tests | Atari STE: YM-2149 | vertical blank at 50 Hz | 0:02.000 (100 passes at 50 Hz)" "$scratch/plain.info" ||
  fail "--info st_timer.sndh printed: $(cat "$scratch/plain.info")"

# The header forms in the corpus: DMA sound and timer C at 16 Hz from the tags
# with each sub-tune's FRMS length, a header without HDNS (plain and packed),
# "!#02HDNS".
"$render" --info "$corpus/sndh_dma_tc16.sndh" >"$scratch/dma.info" || fail "--info sndh_dma_tc16.sndh"
grep -qx "track 1: Timer probe by Kit Tests | Atari STE: YM-2149, DMA | timer C at 16 Hz | 0:10.000 (160 passes at 16 Hz)" "$scratch/dma.info" &&
  grep -qx "track 2: Timer probe by Kit Tests | Atari STE: YM-2149, DMA | timer C at 16 Hz | 0:03.000 (48 passes at 16 Hz)" "$scratch/dma.info" ||
  fail "--info sndh_dma_tc16.sndh printed: $(cat "$scratch/dma.info")"
"$render" --info "$corpus/sndh_no_hdns.sndh" >"$scratch/nohdns.info" || fail "--info sndh_no_hdns.sndh"
cmp -s "$scratch/plain.info" "$scratch/nohdns.info" || fail "the tune without HDNS lists as: $(cat "$scratch/nohdns.info")"
"$render" --info "$corpus/sndh_no_hdns_ice.sndh" >"$scratch/nohdns_ice.info" || fail "--info sndh_no_hdns_ice.sndh"
cmp -s "$scratch/plain.info" "$scratch/nohdns_ice.info" || fail "the packed tune without HDNS lists as: $(cat "$scratch/nohdns_ice.info")"
"$render" --info "$corpus/sndh_default_hdns.sndh" >"$scratch/default.info" || fail "--info sndh_default_hdns.sndh"
cmp -s "$scratch/plain.info" "$scratch/default.info" || fail "the tune with !#02HDNS lists as: $(cat "$scratch/default.info")"
cmp -s "$scratch/plain.info" "$scratch/packed.info" || fail "the packed tune lists as: $(cat "$scratch/packed.info")"
for track in 1 2; do
  "$render" "$corpus/st_timer.sndh" --track $track -o "$scratch/plain.wav" >/dev/null || fail "rendering st_timer.sndh"
  "$render" "$corpus/st_timer_ice.sndh" --track $track -o "$scratch/packed.wav" >/dev/null || fail "rendering st_timer_ice.sndh"
  [ "$(stat -c %s "$scratch/plain.wav")" -gt 100000 ] || fail "track $track rendered short"
  cmp -s "$scratch/plain.wav" "$scratch/packed.wav" || fail "track $track of the packed tune renders differently"
done
echo "sc68render on the ST tunes: all cases passed"
