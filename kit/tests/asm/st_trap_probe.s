| A test replay for the Atari ST whose play call divides by zero, then
| takes CHK and TRAPV, each with its vector as the system left it, and goes
| on. Each play call leaves in the longs at `results`:
|   0  D1 after 7 was divided by zero: still 7
|   1  D2 after CHK #5 took 9 as out of bounds: still 9
|   2  the play calls that reached their end
| and sets channel A's volume to 15.
| Entry points: init at +0, play at +8. Position independent.

        .text
        .globl  start
start:
        bra.w   init            | +0
        .word   0, 0
        bra.w   play            | +8
        .org    0x40
results: .long  0, 0, 0

init:
        rts

play:
        lea     results(%pc), %a6
        moveq   #7, %d1
        moveq   #0, %d0
        divu.w  %d0, %d1
        move.l  %d1, (%a6)
        moveq   #9, %d2
        chk.w   #5, %d2
        move.l  %d2, 4(%a6)
        move.w  #2, %ccr                | V set
        trapv
        addq.l  #1, 8(%a6)
        move.b  #8, 0xffff8800
        move.b  #15, 0xffff8802
        rts
