| A test tune for the Atari ST in the SNDH layout, with a timer effect.
|   Sub-tune 1: a "digi-drum" played from timer A: the interrupt, set up
|   through Xbtimer with the prescaler / 4 and data 246 (2,497.56 Hz), flips
|   channel A's volume between 0 and 15 with the mixer closed, so the chip
|   plays a square wave of half that rate, 1,248.78 Hz.
|   Sub-tune 2: channel B's tone at period 284 (440.1 Hz), no timer.
| Entry points: init at +0, exit at +4, play at +8.

        .text
        .globl  start
start:
        bra.w   init            | +0
        bra.w   exit            | +4
        bra.w   play            | +8
        .ascii  "SNDH"
        .ascii  "TITLTimer probe\0"
        .ascii  "COMMKit Tests\0"
        .ascii  "YEAR2026\0"
        .ascii  "##02"
        .ascii  "!V50\0"
        .ascii  "TIME"
        .word   3, 2
        .ascii  "HDNS"
        .even

init:
        lea     0xffff8800, %a0
        move.b  #7, (%a0)
        move.b  #0x3f, 2(%a0)           | mixer: no tone, no noise
        cmp.w   #2, %d0
        beq.s   tone
        move.b  #8, (%a0)
        move.b  #0, 2(%a0)
        pea     drum(%pc)               | vector
        move.w  #246, -(%sp)            | data
        move.w  #1, -(%sp)              | control: delay mode, / 4
        move.w  #0, -(%sp)              | timer A
        move.w  #31, -(%sp)             | Xbtimer
        trap    #14
        lea     12(%sp), %sp
        rts
tone:
        move.b  #2, (%a0)
        move.b  #284 & 0xff, 2(%a0)
        move.b  #3, (%a0)
        move.b  #284 >> 8, 2(%a0)
        move.b  #9, (%a0)
        move.b  #15, 2(%a0)
        move.b  #7, (%a0)
        move.b  #0x3d, 2(%a0)           | mixer: channel B's tone
        rts

exit:
play:
        rts

drum:
        movem.l %a0-%a1, -(%sp)
        lea     0xffff8800, %a0
        lea     level(%pc), %a1
        move.b  #8, (%a0)
        eor.b   #15, (%a1)
        move.b  (%a1), 2(%a0)
        movem.l (%sp)+, %a0-%a1
        bclr    #5, 0xfffffa0f          | ISRA: timer A's service ends
        rte

level:  .byte   0
        .even
