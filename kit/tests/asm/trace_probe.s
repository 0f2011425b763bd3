| A test tune for the Atari STE in the SNDH layout whose sound-register writes
| are few and easy to time by hand: the expected trace of sc68render --trace is
| kit/tests/trace_probe.expected (the cycles worked out there).
|   init: R7 = $3E (channel A's tone), then the DMA sound's mode word ($81).
|   play: R8 = the number of the call (1, 2, 3), then the DMA control byte 0.
| Three play calls (FRMS 3), on the vertical blank at 50 Hz.
| Entry points: init at +0, exit at +4, play at +8.

        .text
        .globl  start
start:
        bra.w   init            | +0
        bra.w   exit            | +4
        bra.w   play            | +8
        .ascii  "SNDH"
        .ascii  "TITLTrace probe\0"
        .ascii  "COMMKit Tests\0"
        .ascii  "##01"
        .ascii  "!V50\0"
        .ascii  "FRMS"
        .long   3
        .ascii  "HDNS"
        .even

init:
        move.b  #7, 0xffff8800.w        | select R7
        move.b  #0x3e, 0xffff8802.w     | mixer: channel A's tone
        move.w  #0x0081, 0xffff8920.w   | DMA sound mode
        rts
exit:
        rts
play:
        lea     count(%pc), %a0
        addq.b  #1, (%a0)
        move.b  #8, 0xffff8800.w        | select R8
        move.b  (%a0), 0xffff8802.w     | the call's number
        move.b  #0, 0xffff8901.w        | DMA control: stopped
        rts

count:  .byte   0
        .even
