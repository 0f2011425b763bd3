| A test replay for the A500's LED filter: channel 0 plays a square wave of
| 5,991 Hz (four bytes at period 148: 3,546,895 / (148 * 4)).
|   D0 bit 0: init switches the filter off (sets bit 1 of CIA-A's port A,
|   which dims the power light).
|   D0 bit 1: every play call flips that bit.
| Entry points: init at +0, play at +8. Position independent.

        .text
        .globl  start
start:
        bra.w   init            | +0
        .word   0, 0
        bra.w   play            | +8

init:
        lea     flags(%pc), %a1
        move.l  %d0, (%a1)
        lea     0xdff000, %a2
        lea     square(%pc), %a3
        move.l  %a3, 0xa0(%a2)          | AUD0LCH/LCL
        move.w  #2, 0xa4(%a2)           | AUD0LEN, words
        move.w  #148, 0xa6(%a2)         | AUD0PER
        move.w  #64, 0xa8(%a2)          | AUD0VOL
        move.w  #0x8201, 0x96(%a2)      | DMACON: master and channel 0 on
        btst    #0, %d0
        beq.s   1f
        bset    #1, 0xbfe001            | the light dims: filter off
1:      rts

play:
        move.l  flags(%pc), %d0
        btst    #1, %d0
        beq.s   2f
        bchg    #1, 0xbfe001
2:      rts

        .even
flags:  .long   0
square: .byte   100, 100, -100, -100
