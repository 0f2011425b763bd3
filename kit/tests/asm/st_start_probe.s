| A test tune for the Atari ST in the SNDH layout that looks at the machine as
| init finds it, and leaves what it saw in the longs at `results`:
|   +0   R7, the mixer and port directions, as the sound chip reads it back
|   +4   the long at $000000 and +8 the long at $000004: on an ST the first
|        eight bytes of the ROM answer there (the reset SSP and PC)
|   +12  the word at $000000 read as two bytes
| Entry points: init at +0, exit at +4, play at +8.

        .text
        .globl  start
start:
        bra.w   init            | +0
        bra.w   exit            | +4
        bra.w   play            | +8
        .ascii  "SNDH"
        .ascii  "TITLStart probe\0"
        .ascii  "COMMKit Tests\0"
        .ascii  "##01"
        .ascii  "!V50\0"
        .ascii  "HDNS"
        .even

        .org    0x40
results: .long  0, 0, 0, 0

init:
        lea     results(%pc), %a6
        moveq   #0, %d1
        move.b  #7, 0xffff8800.w
        move.b  0xffff8800.w, %d1
        move.l  %d1, (%a6)
        move.l  0.w, 4(%a6)
        move.l  4.w, 8(%a6)
        moveq   #0, %d1
        move.b  0.w, %d1
        lsl.w   #8, %d1
        move.b  1.w, %d1
        move.l  %d1, 12(%a6)
exit:
play:
        rts
