| A test replay for the Atari ST that reads the sound chip's registers back,
| as replays do that write the envelope shape only when it changed (a write
| to R13 restarts the envelope). Init writes $FF to each of R0-R15 and reads
| it back; play asks for shape $1E on its first call and $0E on the others,
| and writes it when R13 reads back something else. In the longs at
| `results`:
|   +0..+15  (bytes) what R0-R15 read back after $FF was written
|   +16      the shape writes play made
| Entry points: init at +0, play at +8. Position independent.

        .text
        .globl  start
start:
        bra.w   init            | +0
        .word   0, 0
        bra.w   play            | +8
        .org    0x40
results: .long  0, 0, 0, 0, 0
calls:  .long   0

init:
        lea     results(%pc), %a6
        lea     0xffff8800.w, %a0
        moveq   #0, %d1
1:      move.b  %d1, (%a0)
        move.b  #0xff, 2(%a0)
        move.b  (%a0), (%a6)+
        addq.b  #1, %d1
        cmp.b   #16, %d1
        bne.s   1b
        move.b  #7, (%a0)               | the mixer closed again
        move.b  #0xff, 2(%a0)
        rts

play:
        lea     results(%pc), %a6
        lea     0xffff8800.w, %a0
        moveq   #0x0e, %d0
        tst.l   calls-results(%a6)
        bne.s   1f
        moveq   #0x1e, %d0
1:      addq.l  #1, calls-results(%a6)
        move.b  #13, (%a0)
        cmp.b   (%a0), %d0
        beq.s   2f
        move.b  %d0, 2(%a0)
        addq.l  #1, 16(%a6)
2:      rts
