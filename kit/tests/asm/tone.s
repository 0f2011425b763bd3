| A test replay: a 32-byte sine on Paula's channel 0, looping.
|   D0 bits 0..7 pick the note: 1 plays period 252 (3,546,895 / (252 * 32)
|   = 439.8 Hz), 2 plays period 126 (879.7 Hz).
|   D0 bit 8 makes every play call raise the period by 4 (a falling sweep),
|   so each pass sounds different from the one before.
| Entry points: init at +0, play at +8. Position independent.

        .text
        .globl  start
start:
        bra.w   init            | +0
        .word   0, 0
        bra.w   play            | +8

init:
        lea     state(%pc), %a1
        move.l  %d0, (%a1)
        clr.l   6(%a1)
        move.w  #252, %d2
        cmp.b   #2, %d0
        bne.s   1f
        move.w  #126, %d2
1:      move.w  %d2, 4(%a1)
        lea     0xdff000, %a2
        move.w  #0x000f, 0x96(%a2)      | DMACON: all audio off
        lea     sine(%pc), %a3
        move.l  %a3, 0xa0(%a2)          | AUD0LCH/LCL
        move.w  #16, 0xa4(%a2)          | AUD0LEN, words
        move.w  %d2, 0xa6(%a2)          | AUD0PER
        move.w  #64, 0xa8(%a2)          | AUD0VOL
        move.w  #0x8201, 0x96(%a2)      | DMACON: master and channel 0 on
        rts

play:
        lea     state(%pc), %a1
        addq.l  #1, 6(%a1)              | passes played
        btst    #0, 2(%a1)              | bit 8 of the D0 we were given
        beq.s   2f
        addq.w  #4, 4(%a1)
        move.w  4(%a1), 0xdff0a6
2:      rts

        .even
state:  .long   0                       | D0 at init
        .word   0                       | period
        .long   0                       | passes
sine:   .byte   0, 20, 38, 56, 71, 83, 92, 98, 100, 98, 92, 83, 71, 56, 38, 20
        .byte   0, -20, -38, -56, -71, -83, -92, -98, -100, -98, -92, -83, -71, -56, -38, -20
