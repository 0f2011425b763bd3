| A test replay for the Atari ST: one YM-2149 channel plays a square wave.
|   D0 bits 0..1 pick the channel (0..2), bits 4..15 its 12-bit period.
| The mixer lets only that channel's tone through, at full volume.
| Entry points: init at +0, play at +8. Position independent.

        .text
        .globl  start
start:
        bra.w   init            | +0
        .word   0, 0
        bra.w   play            | +8

init:
        move.l  %d0, %d1
        and.w   #3, %d1                 | the channel
        move.l  %d0, %d2
        lsr.w   #4, %d2                 | the period
        lea     0xffff8800, %a0
        move.b  #7, (%a0)               | the mixer: all off but this tone
        moveq   #0x3f, %d3
        bclr    %d1, %d3
        move.b  %d3, 2(%a0)
        move.w  %d1, %d3
        add.w   %d3, %d3
        move.b  %d3, (%a0)              | fine period
        move.b  %d2, 2(%a0)
        addq.b  #1, %d3
        lsr.w   #8, %d2
        move.b  %d3, (%a0)              | coarse period
        move.b  %d2, 2(%a0)
        move.b  %d1, %d3
        addq.b  #8, %d3
        move.b  %d3, (%a0)              | volume
        move.b  #15, 2(%a0)
        rts

play:
        rts
