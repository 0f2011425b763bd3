| A test replay that writes its sound chip's registers and makes no sound:
| with D0 = 2 (a file's second track) the YM-2149's mixer and volumes are
| all off, on the ST; otherwise Paula's channel 0 plays a sample of zeros. Each play
| call writes the registers again. A render of it is digital silence.
| Entry points: init at +0, play at +8. Position independent.

        .text
        .globl  start
start:
        bra.w   init            | +0
        .word   0, 0
        bra.w   play            | +8

init:
        lea     machine(%pc), %a1
        move.w  %d0, (%a1)
play:
        move.w  machine(%pc), %d0
        cmp.w   #2, %d0
        beq.s   st
        lea     0xdff000, %a2
        lea     zeros(%pc), %a3
        move.l  %a3, 0xa0(%a2)          | AUD0LCH/LCL
        move.w  #4, 0xa4(%a2)           | AUD0LEN, words
        move.w  #200, 0xa6(%a2)         | AUD0PER
        move.w  #64, 0xa8(%a2)          | AUD0VOL
        move.w  #0x8001, 0x96(%a2)      | DMACON: channel 0 on
        rts
st:
        lea     0xffff8800, %a0
        move.b  #7, (%a0)               | the mixer: everything off
        move.b  #0x3f, 2(%a0)
        moveq   #8, %d1
1:      move.b  %d1, (%a0)              | volumes 8, 9, 10: 0
        move.b  #0, 2(%a0)
        addq.b  #1, %d1
        cmp.b   #11, %d1
        bne.s   1b
        rts

        .even
machine: .word  0
zeros:  .long   0, 0
