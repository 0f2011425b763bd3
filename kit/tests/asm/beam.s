| A test replay that records the beam: each play call stores VPOSR:VHPOSR,
| read by its first instruction, in a table of 1,024 longs at +$100 (the
| count of calls at +$FC).
| Entry points: init at +0, play at +8. Position independent.

        .text
        .globl  start
start:
        bra.w   init            | +0
        .word   0, 0
        bra.w   play            | +8

init:
        rts

play:
        move.l  0xdff004, %d0           | VPOSR and VHPOSR
        lea     count(%pc), %a1
        move.w  (%a1), %d1
        addq.w  #1, (%a1)
        and.w   #1023, %d1
        lsl.w   #2, %d1
        lea     table(%pc), %a2
        move.l  %d0, 0(%a2, %d1.w)
        rts

        .org    0xfc
count:  .word   0
        .word   0
table:  .space  4096
