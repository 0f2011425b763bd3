| A test replay for the Atari ST whose play call writes timer A's control
| register again and again with the mode the timer already runs in, as
| replays write their timers' settings each play call. Timer A: / 200, data
| 1 (200 MFP clocks, about 653 CPU cycles), started by init. Play writes
| mode 7 (/ 200) 400 times in a loop with interrupts open (10,400 cycles of
| its own, some 13,000 with the handlers') and leaves in the long at
| `results` the interrupts that came meanwhile: about 20 when the writes
| leave the running timer alone, none when each one starts its period anew.
| Entry points: init at +0, play at +8. Position independent.

        .text
        .globl  start
start:
        bra.w   init            | +0
        .word   0, 0
        bra.w   play            | +8
        .org    0x40
results: .long  0
count:  .long   0                       | timer A's interrupts, all along

| The MFP's registers from $FFFA00: IERA $07, ISRA $0F, IMRA $13, TACR $19,
| TADR $1F. Timer A is channel 13 (vector $134, bit 5 of the A registers).
init:
        lea     0xfffffa00, %a0
        clr.b   0x19(%a0)
        lea     timer_a(%pc), %a1
        move.l  %a1, 0x134
        move.b  #1, 0x1f(%a0)
        ori.b   #0x20, 0x07(%a0)        | enabled
        ori.b   #0x20, 0x13(%a0)        | unmasked
        move.b  #7, 0x19(%a0)           | / 200
        rts

play:
        lea     results(%pc), %a6
        lea     0xfffffa00, %a0
        move.l  count-results(%a6), %d1
        move.w  #399, %d0
1:      move.b  #7, 0x19(%a0)           | 16 cycles, and 10 for the dbra
        dbra    %d0, 1b
        neg.l   %d1
        add.l   count-results(%a6), %d1
        move.l  %d1, (%a6)
        rts

timer_a:
        move.l  %a0, -(%sp)
        lea     count(%pc), %a0
        addq.l  #1, (%a0)
        move.l  (%sp)+, %a0
        bclr    #5, 0xfffffa0f.w
        rte
