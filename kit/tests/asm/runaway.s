| A test replay that runs away: it plays tone.s's note (period 252, 439.8 Hz)
| on channel 0 for as many passes as D0 gives at init, then its play routine
| loops for ever. D0 = 0 runs away in the first pass.
| Entry points: init at +0, play at +8. Position independent.

        .text
        .globl  start
start:
        bra.w   init            | +0
        .word   0, 0
        bra.w   play            | +8

init:
        lea     left(%pc), %a1
        move.w  %d0, (%a1)              | passes that return
        lea     0xdff000, %a2
        lea     sine(%pc), %a3
        move.l  %a3, 0xa0(%a2)          | AUD0LCH/LCL
        move.w  #16, 0xa4(%a2)          | AUD0LEN, words
        move.w  #252, 0xa6(%a2)         | AUD0PER
        move.w  #64, 0xa8(%a2)          | AUD0VOL
        move.w  #0x8201, 0x96(%a2)      | DMACON: master and channel 0 on
        rts

play:
        lea     left(%pc), %a1
        subq.w  #1, (%a1)
        bcs.s   1f                      | none left: run away
        rts
1:      bra.s   1b

        .even
left:   .word   0
sine:   .byte   0, 20, 38, 56, 71, 83, 92, 98, 100, 98, 92, 83, 71, 56, 38, 20
        .byte   0, -20, -38, -56, -71, -83, -92, -98, -100, -98, -92, -83, -71, -56, -38, -20
