| A test replay whose note starts in the middle of the first pass: play
| spends about 70,950 cycles (half of a 141,875-cycle pass) in a delay loop
| before it switches channel 0's DMA on. Channel 0 plays a steady byte of 100.
| Entry points: init at +0, play at +8. Position independent.

        .text
        .globl  start
start:
        bra.w   init            | +0
        .word   0, 0
        bra.w   play            | +8

init:
        lea     0xdff000, %a2
        lea     level(%pc), %a3
        move.l  %a3, 0xa0(%a2)          | AUD0LCH/LCL
        move.w  #1, 0xa4(%a2)           | AUD0LEN
        move.w  #200, 0xa6(%a2)         | AUD0PER
        move.w  #64, 0xa8(%a2)          | AUD0VOL
        rts

play:
        lea     started(%pc), %a1
        tst.w   (%a1)
        bne.s   2f
        move.w  #1, (%a1)
        move.w  #7092, %d1              | 7,093 turns of 10 cycles
1:      dbf     %d1, 1b
        move.w  #0x8201, 0xdff096       | DMACON: master and channel 0 on
2:      rts

        .even
started: .word  0
level:  .byte   100, 100
