| A test replay for all four channels: the same 32-byte sine on each, at
| periods 320, 254, 202 and 160 (346.4, 436.4, 548.8 and 692.8 Hz).
| Each play call sets every channel's volume from a pass counter (a slow
| tremolo, so the output changes every pass) and then spends about 3,000
| cycles in a delay loop, as a real replay spends time on its patterns.
| Entry points: init at +0, play at +8. Position independent.

        .text
        .globl  start
start:
        bra.w   init            | +0
        .word   0, 0
        bra.w   play            | +8

init:
        lea     0xdff0a0, %a2           | AUD0LCH
        lea     sine(%pc), %a3
        lea     periods(%pc), %a4
        moveq   #3, %d1
1:      move.l  %a3, (%a2)              | AUDxLCH/LCL
        move.w  #16, 4(%a2)             | AUDxLEN
        move.w  (%a4)+, 6(%a2)          | AUDxPER
        move.b  #48, 9(%a2)             | AUDxVOL, written as a byte
        lea     16(%a2), %a2
        dbf     %d1, 1b
        move.w  #0x820f, 0xdff096       | DMACON: master and all four channels
        lea     passes(%pc), %a1
        clr.w   (%a1)
        rts

play:
        lea     passes(%pc), %a1
        addq.w  #1, (%a1)
        move.w  (%a1), %d0
        lsr.w   #2, %d0
        and.w   #15, %d0
        add.w   #40, %d0                | volume 40..55
        lea     0xdff0a8, %a2           | AUD0VOL
        moveq   #3, %d1
2:      move.w  %d0, (%a2)
        lea     16(%a2), %a2
        dbf     %d1, 2b
        move.w  #300, %d1
3:      dbf     %d1, 3b
        rts

        .even
passes: .word   0
periods:
        .word   320, 254, 202, 160
sine:   .byte   0, 20, 38, 56, 71, 83, 92, 98, 100, 98, 92, 83, 71, 56, 38, 20
        .byte   0, -20, -38, -56, -71, -83, -92, -98, -100, -98, -92, -83, -71, -56, -38, -20
