| A test replay for the Atari ST that watches when timer B's interrupts
| come while timer A runs as fast as it can with its interrupt off (sub-tune
| 1) and while timer A is stopped (sub-tune 2): a timer nobody hears must
| not move another's interrupts. Timer D runs free at / 4 as the clock the
| interrupts read. Init leaves at `results`:
|   +0   the polls _hz_200 took to come back after init cleared it: the
|        system writes it at the end of every slice of the CPU's time, and
|        timer A's timeouts end one every 4 MFP clocks
|   +4   64 bytes: timer D's count read at each of timer B's first 64
|        interrupts
| Entry points: init at +0, play at +8. Position independent.

        .text
        .globl  start
start:
        bra.w   init            | +0
        .word   0, 0
        bra.w   play            | +8
        .org    0x40
results: .long  0
stamps: .space  64
stampsEnd:
next:   .long   0

| The MFP's registers from $FFFA00: IERA $07, ISRA $0F, IMRA $13, TACR $19,
| TBCR $1B, TCDCR $1D, TADR $1F, TBDR $21, TDDR $25. Timer B's vector is
| $40 + 8 = $48 (address $120) with the vector register at $48.
init:
        lea     0xfffffa00, %a0
        lea     stamps(%pc), %a1
        lea     next(%pc), %a2
        move.l  %a1, (%a2)
        clr.b   0x25(%a0)               | timer D: data 0 (256)
        move.b  #1, 0x1d(%a0)           | / 4
        moveq   #2, %d3                 | 1 for sub-tune 1, 0 for 2, in the same cycles
        sub.w   %d0, %d3
        move.b  %d3, 0x1f(%a0)          | timer A: data 1
        move.b  %d3, 0x19(%a0)          | / 4 (or stopped), its channel left disabled
        lea     stamp(%pc), %a1
        move.l  %a1, 0x120.w
        move.b  #100, 0x21(%a0)         | timer B: data 100
        move.b  #2, 0x1b(%a0)           | / 10: every 1,000 MFP clocks
        bset    #0, 0x07(%a0)           | enabled
        bset    #0, 0x13(%a0)           | unmasked
        lea     stampsEnd(%pc), %a1
3:      cmpa.l  (%a2), %a1              | until 64 interrupts were stamped
        bne.s   3b
        bclr    #0, 0x07(%a0)
        clr.b   0x1b(%a0)

4:      tst.l   0x4ba.w                 | the count under way (0 until 5 ms in)
        beq.s   4b
        clr.l   0x4ba.w
        moveq   #0, %d1
2:      addq.l  #1, %d1
        tst.l   0x4ba.w
        beq.s   2b
        lea     results(%pc), %a1
        move.l  %d1, (%a1)
        clr.b   0x19(%a0)
        rts

stamp:
        movem.l %a0-%a2, -(%sp)
        lea     next(%pc), %a2
        movea.l (%a2), %a0
        lea     stampsEnd(%pc), %a1
        cmpa.l  %a1, %a0
        bhs.s   1f
        move.b  0xfffffa25, (%a0)+
        move.l  %a0, (%a2)
1:      bclr    #0, 0xfffffa0f          | end of interrupt
        movem.l (%sp)+, %a0-%a2
        rte

play:
        rts
