| A test tune for the Atari ST in the SNDH layout that asks of the machine
| what real replays ask of an ST or STE with its system in memory. Init, by
| the sub-tune in D0, leaves its findings in the longs at `results`:
|   1  the cookie jar: _SND's and _MCH's values (-1 for no jar or no such
|      cookie), then the shifter's sync mode byte
|   2  memory: Malloc(-1), Malloc(100000), then Mfree of that block twice,
|      then Mxalloc(5000, ST RAM); Supexec's routine leaves its SR
|   3  interrupts during init: waits for _frclock to move on by 5 blanks and
|      for 20 interrupts of its own timer A (/ 200, data 123: 100 Hz), then
|      sends one Microwire word and waits for it to go out as STE replays
|      do; leaves the blanks, _hz_200's advance and the timer's count
|   4  an STE-only replay: when _SND says DMA sound, a looping frame of a
|      square wave at 12,517 Hz mono (391 Hz) starts; without it, nothing
| Play counts its calls in the long at `calls`.
| Entry points: init at +0, exit at +4, play at +8.

        .text
        .globl  start
start:
        bra.w   init            | +0
        bra.w   exit            | +4
        bra.w   play            | +8
        .ascii  "SNDH"
        .ascii  "TITLSystem probe\0"
        .ascii  "COMMKit Tests\0"
        .ascii  "##04"
        .ascii  "TC50\0"
        .ascii  "HDNS"
        .even

        .org    0x40
results: .long  0, 0, 0, 0, 0, 0, 0, 0
calls:  .long   0
ticks:  .long   0

init:
        lea     results(%pc), %a6
        cmp.w   #1, %d0
        beq     jar
        cmp.w   #2, %d0
        beq     memory
        cmp.w   #3, %d0
        beq     waits
        bra     dma

| d1 = the cookie's name; d0 = its value, or -1
cookie:
        moveq   #-1, %d0
        move.l  0x5a0.w, %d2
        beq.s   2f
        movea.l %d2, %a0
1:      tst.l   (%a0)
        beq.s   2f
        cmp.l   (%a0), %d1
        addq.l  #8, %a0
        bne.s   1b
        move.l  -4(%a0), %d0
2:      rts

jar:
        move.l  #0x5f534e44, %d1        | "_SND"
        bsr.s   cookie
        move.l  %d0, (%a6)+
        move.l  #0x5f4d4348, %d1        | "_MCH"
        bsr.s   cookie
        move.l  %d0, (%a6)+
        moveq   #0, %d0
        move.b  0xffff820a.w, %d0
        move.l  %d0, (%a6)+
        rts

memory:
        move.l  #-1, -(%sp)
        move.w  #0x48, -(%sp)           | Malloc(-1)
        trap    #1
        addq.l  #6, %sp
        move.l  %d0, (%a6)+
        move.l  #100000, -(%sp)
        move.w  #0x48, -(%sp)           | Malloc(100000)
        trap    #1
        addq.l  #6, %sp
        move.l  %d0, (%a6)+
        movea.l %d0, %a5
        move.l  #100000/4-1, %d1        | the block is written through
1:      move.l  %d1, (%a5)+
        subq.l  #1, %d1
        bpl.s   1b
        move.l  -4(%a6), -(%sp)
        move.w  #0x49, -(%sp)           | Mfree
        trap    #1
        addq.l  #6, %sp
        move.l  %d0, (%a6)+
        move.l  -8(%a6), -(%sp)
        move.w  #0x49, -(%sp)           | Mfree again: not a block any more
        trap    #1
        addq.l  #6, %sp
        move.l  %d0, (%a6)+
        clr.w   -(%sp)                  | ST RAM
        move.l  #5000, -(%sp)
        move.w  #0x44, -(%sp)           | Mxalloc
        trap    #1
        addq.l  #8, %sp
        move.l  %d0, (%a6)+
        pea     super(%pc)
        move.w  #38, -(%sp)             | Supexec
        trap    #14
        addq.l  #6, %sp
        rts
super:
        moveq   #0, %d0
        move.w  %sr, %d0
        move.l  %d0, (%a6)+
        rts

waits:
        move.l  0x466.w, %d6            | _frclock
        move.l  0x4ba.w, %d5            | _hz_200
        pea     timer(%pc)
        move.w  #123, -(%sp)
        move.w  #7, -(%sp)              | / 200
        clr.w   -(%sp)                  | timer A
        move.w  #31, -(%sp)             | Xbtimer
        trap    #14
        lea     12(%sp), %sp
        move.w  #0x2300, %sr
        lea     ticks(%pc), %a0
1:      cmp.l   #20, (%a0)
        blo.s   1b
        move.l  0x466.w, %d0
        sub.l   %d6, %d0
        cmp.l   #5, %d0
        blo.s   1b
        move.l  %d0, (%a6)+
        move.l  0x4ba.w, %d0
        sub.l   %d5, %d0
        move.l  %d0, (%a6)+
        move.l  (%a0), (%a6)+
        bclr    #5, 0xfffffa07.w        | timer A off
        move.w  #0x07ff, 0xffff8924.w   | master volume 0 dB, sent over Microwire
        move.w  #0x04e8, 0xffff8922.w
2:      cmp.w   #0x07ff, 0xffff8924.w   | it starts going out
        beq.s   2b
3:      cmp.w   #0x07ff, 0xffff8924.w   | and is gone
        bne.s   3b
        move.l  #1, (%a6)+
        rts
timer:
        move.l  %a0, -(%sp)
        lea     ticks(%pc), %a0
        addq.l  #1, (%a0)
        move.l  (%sp)+, %a0
        bclr    #5, 0xfffffa0f.w        | end of interrupt
        rte

dma:
        move.l  #0x5f534e44, %d1        | "_SND"
        bsr     cookie
        tst.l   %d0
        bmi.s   9f
        btst    #1, %d0
        beq.s   9f
        lea     frame(%pc), %a0
        move.l  %a0, %d0
        lea     0xffff8900.w, %a1
        clr.b   1(%a1)
        movep.l %d0, 1(%a1)             | start: bytes at 3, 5, 7
        add.l   #32, %d0
        movep.l %d0, 0xd(%a1)           | end: bytes at $f, $11, $13
        move.b  #0x81, 0x21(%a1)        | 12,517 Hz, mono
        move.b  #3, 1(%a1)              | play, loop
9:      rts

exit:
play:
        lea     calls(%pc), %a0
        addq.l  #1, (%a0)
        rts

frame:
        .byte   100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100
        .byte   -100, -100, -100, -100, -100, -100, -100, -100, -100, -100, -100, -100, -100, -100, -100, -100
