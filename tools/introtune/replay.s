| The intro tune's replay routine: four Paula channels driven from the song data
| that introtune packs beside it (song.bin). Position independent: every access to
| our own code and data goes through the program counter or the a4/a5 bases.
|
|   +0 init   clears the state, silences Paula, starts at the first step
|   +4 stop   silences Paula
|   +8 play   one pass (1/50 s): rows, envelopes, arpeggios, vibrato, PWM, echo
|
| Registers in play: a4 = song data, a5 = our variables, a6 = Paula.

        .text
        .globl  start
start:
        bra.w   init
        bra.w   stop
        bra.w   play

| Paula
        .equ    PAULA, 0xdff000
        .equ    DMACON, 0x96
        .equ    AUD0, 0xa0
        .equ    AUDLC, 0
        .equ    AUDLEN, 4
        .equ    AUDPER, 6
        .equ    AUDVOL, 8
        .equ    MIN_PERIOD, 113

| Song header (words, offsets from the start of song.bin)
        .equ    SG_STEPS, 0
        .equ    SG_SEQ, 2
        .equ    SG_PATTERNS, 4
        .equ    SG_INSTRUMENTS, 6
        .equ    SG_WAVES, 8
        .equ    SG_PERIODS, 10
        .equ    SG_SINE, 12
        .equ    SG_SPEED_EVEN, 14
        .equ    SG_SPEED_ODD, 16
        .equ    SG_ECHO_DELAY, 18
        .equ    SG_ECHO_VOLUME, 20

| Instrument (16 bytes)
        .equ    IN_WAVE, 0
        .equ    IN_VOLUME, 1
        .equ    IN_DECAY, 2
        .equ    IN_SUSTAIN, 3
        .equ    IN_SWEEP, 4
        .equ    IN_VIB_DEPTH, 6
        .equ    IN_VIB_SPEED, 7
        .equ    IN_VIB_DELAY, 8
        .equ    IN_PWM_SPEED, 9
        .equ    IN_RELEASE, 10
        .equ    IN_TRANSPOSE, 11
        .equ    IN_SIZE, 16

| Sequence entries
        .equ    STEP_REST, 0xfe
        .equ    STEP_ECHO, 0xff
        .equ    ROWS, 16
        .equ    ROW_BYTES, 3
        .equ    KEY_OFF, 0x7f

| Channel state
        .equ    CH_PATTERN, 0           | long: pattern of this step, 0 = none
        .equ    CH_INSTRUMENT, 4        | long: instrument, 0 = none yet
        .equ    CH_NOTE, 8              | word: note index after transpose
        .equ    CH_ARP, 10              | word: arpeggio offsets x (high byte), y (low)
        .equ    CH_VOLUME, 12           | word: volume, 8.8 fixed
        .equ    CH_RELEASED, 14         | word: key released
        .equ    CH_AGE, 16              | word: passes since the note began
        .equ    CH_SWEEP, 18            | word: accumulated period sweep
        .equ    CH_VIB_PHASE, 20        | word
        .equ    CH_PWM_PHASE, 22        | word
        .equ    CH_WAVE, 24             | long: waveform start for DMA
        .equ    CH_WAVE_LEN, 28         | word: waveform length in words
        .equ    CH_TRIGGER, 30          | word: start DMA anew this pass
        .equ    CH_PERIOD, 32           | word: period out
        .equ    CH_OUT_VOLUME, 34       | word: volume out, 0..64
        .equ    CH_ECHO, 36             | word: this channel repeats channel 2
        .equ    CH_ARP_STEP, 38         | word: 0, 1, 2
        .equ    CH_PWM_BUFFER, 40       | 32 bytes of pulse, rewritten every pass
        .equ    CH_SIZE, 72

| Echo history of channel 2, one entry a pass
        .equ    HI_WAVE, 0
        .equ    HI_WAVE_LEN, 4
        .equ    HI_PERIOD, 6
        .equ    HI_VOLUME, 8
        .equ    HI_TRIGGER, 10
        .equ    HI_SIZE, 12
        .equ    HISTORY, 64

| Variables
        .equ    V_TICK, 0
        .equ    V_ROW, 2
        .equ    V_STEP, 4
        .equ    V_HISTORY_POS, 6
        .equ    V_CHANNELS, 8
        .equ    V_HISTORY, V_CHANNELS + 4 * CH_SIZE
        .equ    V_SIZE, V_HISTORY + HISTORY * HI_SIZE

init:
        movem.l %d0-%d7/%a0-%a6,-(%sp)
        lea     vars(%pc),%a5
        move.l  %a5,%a0
        move.w  #V_SIZE/2-1,%d0
1:      clr.w   (%a0)+
        dbf     %d0,1b
        bsr     silence
        lea     song(%pc),%a4
        bsr     load_step
        movem.l (%sp)+,%d0-%d7/%a0-%a6
        rts

stop:
        movem.l %d0-%d7/%a0-%a6,-(%sp)
        bsr     silence
        movem.l (%sp)+,%d0-%d7/%a0-%a6
        rts

silence:
        lea     PAULA,%a6
        move.w  #0x000f,DMACON(%a6)
        moveq   #0,%d0
        move.w  %d0,AUD0+0*16+AUDVOL(%a6)
        move.w  %d0,AUD0+1*16+AUDVOL(%a6)
        move.w  %d0,AUD0+2*16+AUDVOL(%a6)
        move.w  %d0,AUD0+3*16+AUDVOL(%a6)
        rts

| Sets each channel's pattern (or rest or echo) from the current sequence step.
load_step:
        move.w  V_STEP(%a5),%d0
        lsl.w   #2,%d0
        add.w   SG_SEQ(%a4),%d0
        lea     0(%a4,%d0.w),%a0
        lea     V_CHANNELS(%a5),%a1
        moveq   #3,%d7
1:      moveq   #0,%d0
        move.b  (%a0)+,%d0
        clr.l   CH_PATTERN(%a1)
        clr.w   CH_ECHO(%a1)
        cmp.w   #STEP_ECHO,%d0
        bne.s   2f
        move.w  #1,CH_ECHO(%a1)
        bra.s   3f
2:      cmp.w   #STEP_REST,%d0
        beq.s   3f
        add.w   %d0,%d0
        add.w   SG_PATTERNS(%a4),%d0
        move.w  0(%a4,%d0.w),%d0
        lea     0(%a4,%d0.w),%a2
        move.l  %a2,CH_PATTERN(%a1)
3:      lea     CH_SIZE(%a1),%a1
        dbf     %d7,1b
        rts

play:
        movem.l %d0-%d7/%a0-%a6,-(%sp)
        lea     vars(%pc),%a5
        lea     song(%pc),%a4
        lea     PAULA,%a6

        tst.w   V_TICK(%a5)
        bne.s   1f
        bsr     read_row
1:
        lea     V_CHANNELS(%a5),%a1
        moveq   #3,%d7
2:      tst.w   CH_ECHO(%a1)
        bne.s   3f
        bsr     update_channel
3:      lea     CH_SIZE(%a1),%a1
        dbf     %d7,2b

        bsr     echo

        bsr     write_paula
        bsr     advance
        movem.l (%sp)+,%d0-%d7/%a0-%a6
        rts

| New row: notes, instruments, arpeggios, key releases.
read_row:
        lea     V_CHANNELS(%a5),%a1
        moveq   #3,%d7
1:      move.l  CH_PATTERN(%a1),%d0
        beq     9f
        move.l  %d0,%a0
        move.w  V_ROW(%a5),%d0
        mulu    #ROW_BYTES,%d0
        add.w   %d0,%a0
        moveq   #0,%d2
        move.b  (%a0)+,%d2              | note
        moveq   #0,%d3
        move.b  (%a0)+,%d3              | instrument
        moveq   #0,%d4
        move.b  (%a0)+,%d4              | arpeggio
        tst.w   %d3
        beq.s   2f
        subq.w  #1,%d3
        lsl.w   #4,%d3
        add.w   SG_INSTRUMENTS(%a4),%d3
        lea     0(%a4,%d3.w),%a2
        move.l  %a2,CH_INSTRUMENT(%a1)
2:      tst.w   %d2
        beq     9f
        cmp.w   #KEY_OFF,%d2
        bne.s   3f
        move.w  #1,CH_RELEASED(%a1)
        bra     9f
3:      move.l  CH_INSTRUMENT(%a1),%d0
        beq     9f
        move.l  %d0,%a2
        subq.w  #1,%d2
        move.b  IN_TRANSPOSE(%a2),%d0
        ext.w   %d0
        add.w   %d0,%d2
        move.w  %d2,CH_NOTE(%a1)
        move.b  %d4,%d0
        and.w   #0x0f,%d0
        lsr.w   #4,%d4
        lsl.w   #8,%d4
        or.w    %d0,%d4
        move.w  %d4,CH_ARP(%a1)
        moveq   #0,%d0
        move.b  IN_VOLUME(%a2),%d0
        lsl.w   #8,%d0
        move.w  %d0,CH_VOLUME(%a1)
        clr.w   CH_RELEASED(%a1)
        clr.w   CH_AGE(%a1)
        clr.w   CH_SWEEP(%a1)
        clr.w   CH_VIB_PHASE(%a1)
        clr.w   CH_PWM_PHASE(%a1)
        clr.w   CH_ARP_STEP(%a1)
        move.w  #1,CH_TRIGGER(%a1)
        tst.b   IN_PWM_SPEED(%a2)
        beq.s   4f
        lea     CH_PWM_BUFFER(%a1),%a3
        move.l  %a3,CH_WAVE(%a1)
        move.w  #16,CH_WAVE_LEN(%a1)
        bra.s   9f
4:      moveq   #0,%d0
        move.b  IN_WAVE(%a2),%d0
        lsl.w   #2,%d0
        add.w   SG_WAVES(%a4),%d0
        lea     0(%a4,%d0.w),%a3
        move.w  (%a3)+,%d0
        lea     0(%a4,%d0.w),%a0
        move.l  %a0,CH_WAVE(%a1)
        move.w  (%a3),CH_WAVE_LEN(%a1)
9:      lea     CH_SIZE(%a1),%a1
        dbf     %d7,1b
        rts

| One pass of a channel's note: period and volume out, then the envelope steps.
| a1 = channel
update_channel:
        move.l  CH_INSTRUMENT(%a1),%d0
        bne.s   1f
        clr.w   CH_OUT_VOLUME(%a1)
        rts
1:      move.l  %d0,%a2
        move.w  CH_VOLUME(%a1),%d0
        lsr.w   #8,%d0
        move.w  %d0,CH_OUT_VOLUME(%a1)

        | arpeggio: the note, +x, +y in turn
        move.w  CH_NOTE(%a1),%d1
        move.w  CH_ARP_STEP(%a1),%d0
        beq.s   3f
        move.w  CH_ARP(%a1),%d2
        cmp.w   #1,%d0
        bne.s   2f
        lsr.w   #8,%d2
2:      and.w   #0xff,%d2
        add.w   %d2,%d1
3:      addq.w  #1,%d0
        cmp.w   #3,%d0
        bne.s   4f
        moveq   #0,%d0
4:      move.w  %d0,CH_ARP_STEP(%a1)
        tst.w   %d1
        bpl.s   5f
        moveq   #0,%d1
5:      cmp.w   #95,%d1
        ble.s   6f
        moveq   #95,%d1
6:      add.w   %d1,%d1
        add.w   SG_PERIODS(%a4),%d1
        move.w  0(%a4,%d1.w),%d1        | period

        | sweep
        add.w   CH_SWEEP(%a1),%d1
        move.w  IN_SWEEP(%a2),%d0
        add.w   %d0,CH_SWEEP(%a1)

        | vibrato, after its delay
        moveq   #0,%d0
        move.b  IN_VIB_DEPTH(%a2),%d0
        beq.s   7f
        moveq   #0,%d2
        move.b  IN_VIB_DELAY(%a2),%d2
        cmp.w   CH_AGE(%a1),%d2
        bgt.s   7f
        move.w  CH_VIB_PHASE(%a1),%d2
        and.w   #31,%d2
        add.w   SG_SINE(%a4),%d2
        move.b  0(%a4,%d2.w),%d2
        ext.w   %d2
        muls    %d0,%d2
        asr.l   #6,%d2
        add.w   %d2,%d1
        moveq   #0,%d0
        move.b  IN_VIB_SPEED(%a2),%d0
        add.w   %d0,CH_VIB_PHASE(%a1)
7:      cmp.w   #MIN_PERIOD,%d1
        bge.s   8f
        move.w  #MIN_PERIOD,%d1
8:      move.w  %d1,CH_PERIOD(%a1)

        | pulse width: a triangle sweep of the duty between 7 and 25 of 32
        moveq   #0,%d0
        move.b  IN_PWM_SPEED(%a2),%d0
        beq.s   12f
        add.w   CH_PWM_PHASE(%a1),%d0
        move.w  %d0,CH_PWM_PHASE(%a1)
        lsr.w   #2,%d0
        and.w   #63,%d0
        cmp.w   #32,%d0
        blt.s   9f
        neg.w   %d0
        add.w   #63,%d0                 | 0..31 and back
9:      cmp.w   #7,%d0
        bge.s   10f
        moveq   #7,%d0
10:     cmp.w   #25,%d0
        ble.s   17f
        moveq   #25,%d0                 | duty 7..25
17:
        | levels 5 * (32 - duty) and -5 * duty: the pulse carries no DC
        moveq   #32,%d4
        sub.w   %d0,%d4
        mulu    #5,%d4                  | high
        move.w  %d0,%d5
        mulu    #5,%d5
        neg.w   %d5                     | low
        lea     CH_PWM_BUFFER(%a1),%a3
        moveq   #31,%d2
        moveq   #0,%d3
11:     cmp.w   %d0,%d3
        blt.s   13f
        move.b  %d5,(%a3)+
        bra.s   18f
13:     move.b  %d4,(%a3)+
18:     addq.w  #1,%d3
        dbf     %d2,11b
12:
        | envelope for the next pass
        move.w  CH_VOLUME(%a1),%d0
        tst.w   CH_RELEASED(%a1)
        beq.s   14f
        moveq   #0,%d2
        move.b  IN_RELEASE(%a2),%d2
        lsl.w   #4,%d2
        sub.w   %d2,%d0
        bcc.s   16f
        moveq   #0,%d0
        bra.s   16f
14:     moveq   #0,%d3
        move.b  IN_SUSTAIN(%a2),%d3
        lsl.w   #8,%d3
        cmp.w   %d3,%d0
        bls.s   16f
        moveq   #0,%d2
        move.b  IN_DECAY(%a2),%d2
        lsl.w   #4,%d2
        sub.w   %d2,%d0
        bcs.s   15f
        cmp.w   %d3,%d0
        bcc.s   16f
15:     move.w  %d3,%d0
16:     move.w  %d0,CH_VOLUME(%a1)
        addq.w  #1,CH_AGE(%a1)
        rts

| Channel 2's pass goes into the history; channel 3, when it echoes, plays
| the entry from the echo delay ago at the echo volume.
echo:
        lea     V_CHANNELS+2*CH_SIZE(%a5),%a1
        move.w  V_HISTORY_POS(%a5),%d0
        move.w  %d0,%d1
        mulu    #HI_SIZE,%d1
        lea     V_HISTORY(%a5),%a0
        lea     0(%a0,%d1.w),%a2
        move.l  CH_WAVE(%a1),HI_WAVE(%a2)
        move.w  CH_WAVE_LEN(%a1),HI_WAVE_LEN(%a2)
        move.w  CH_PERIOD(%a1),HI_PERIOD(%a2)
        move.w  CH_OUT_VOLUME(%a1),HI_VOLUME(%a2)
        move.w  CH_TRIGGER(%a1),HI_TRIGGER(%a2)

        lea     CH_SIZE(%a1),%a1        | channel 3
        tst.w   CH_ECHO(%a1)
        beq.s   1f
        move.w  %d0,%d1
        sub.w   SG_ECHO_DELAY(%a4),%d1
        and.w   #HISTORY-1,%d1
        mulu    #HI_SIZE,%d1
        lea     0(%a0,%d1.w),%a2
        move.l  HI_WAVE(%a2),CH_WAVE(%a1)
        move.w  HI_WAVE_LEN(%a2),CH_WAVE_LEN(%a1)
        move.w  HI_PERIOD(%a2),CH_PERIOD(%a1)
        move.w  HI_TRIGGER(%a2),CH_TRIGGER(%a1)
        move.w  HI_VOLUME(%a2),%d1
        mulu    SG_ECHO_VOLUME(%a4),%d1
        lsr.w   #6,%d1
        move.w  %d1,CH_OUT_VOLUME(%a1)
        | a later note on channel 3 must not carry the echo's instrument
        clr.l   CH_INSTRUMENT(%a1)
1:      addq.w  #1,%d0
        and.w   #HISTORY-1,%d0
        move.w  %d0,V_HISTORY_POS(%a5)
        rts

| Channels whose note begins this pass restart their DMA at the new waveform;
| every channel gets its period and volume.
write_paula:
        lea     V_CHANNELS(%a5),%a1
        lea     AUD0(%a6),%a0
        moveq   #0,%d5                  | channels to start
        moveq   #0,%d6                  | channel bit
        moveq   #3,%d7
1:      tst.w   CH_TRIGGER(%a1)
        beq.s   2f
        tst.l   CH_WAVE(%a1)
        beq.s   2f
        bset    %d6,%d5
2:      lea     CH_SIZE(%a1),%a1
        addq.w  #1,%d6
        dbf     %d7,1b

        move.w  %d5,DMACON(%a6)         | stop them first

        lea     V_CHANNELS(%a5),%a1
        moveq   #0,%d6
        moveq   #3,%d7
3:      btst    %d6,%d5
        beq.s   4f
        move.l  CH_WAVE(%a1),AUDLC(%a0)
        move.w  CH_WAVE_LEN(%a1),AUDLEN(%a0)
4:      move.w  CH_PERIOD(%a1),%d0
        beq.s   5f
        move.w  %d0,AUDPER(%a0)
5:      move.w  CH_OUT_VOLUME(%a1),AUDVOL(%a0)
        clr.w   CH_TRIGGER(%a1)
        lea     CH_SIZE(%a1),%a1
        lea     16(%a0),%a0
        addq.w  #1,%d6
        dbf     %d7,3b

        tst.w   %d5
        beq.s   7f
        move.w  #300,%d0                | let the stopped channels settle
6:      dbf     %d0,6b
        or.w    #0x8200,%d5
        move.w  %d5,DMACON(%a6)
7:      rts

| Next pass: rows alternate between the even and odd speeds (a light swing).
advance:
        move.w  V_TICK(%a5),%d0
        addq.w  #1,%d0
        move.w  SG_SPEED_EVEN(%a4),%d1
        btst    #0,V_ROW+1(%a5)
        beq.s   1f
        move.w  SG_SPEED_ODD(%a4),%d1
1:      cmp.w   %d1,%d0
        bcs.s   3f
        moveq   #0,%d0
        move.w  V_ROW(%a5),%d1
        addq.w  #1,%d1
        cmp.w   #ROWS,%d1
        bcs.s   2f
        moveq   #0,%d1
        move.w  V_STEP(%a5),%d2
        addq.w  #1,%d2
        cmp.w   SG_STEPS(%a4),%d2
        bcs.s   4f
        moveq   #0,%d2
4:      move.w  %d2,V_STEP(%a5)
        move.w  %d1,V_ROW(%a5)
        move.w  %d0,V_TICK(%a5)
        bra     load_step
2:      move.w  %d1,V_ROW(%a5)
3:      move.w  %d0,V_TICK(%a5)
        rts

        .balign 2
song:
        .incbin "song.bin"
        .balign 2
vars:
        .space  V_SIZE
