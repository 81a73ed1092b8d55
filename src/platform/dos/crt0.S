// Start-up code of RETRACE.EXE.
//
// DOS enters at CS:IP from the MZ header with ES = DS = PSP and SS:SP from the
// header (SS = CS, the near group).  The compiled program expects DS = ES = SS,
// the upper half of ESP zero, the direction flag clear and a zeroed BSS
// (DOS does not clear the e_minalloc area).
//
// Everything after the CPU check uses 32-bit registers, which an 8086 or a
// 286 does not have (it would fault or hang on the first one): the check comes
// first and is written in instructions those CPUs run.
        .code16
        .section .start, "ax"
        .globl  _start
_start:
        // FLAGS bits 12-15: an 8086 always reads them as 1s, a 286 in real
        // mode always as 0s; a 386 keeps what is written.  Set them and read
        // back (bits 12-14 survive only on a 386), then clear them and read
        // back (bit 15 clear and 12-14 clear: not an 8086).
        pushf
        pushf
        popw    %ax
        orw     $0x7000, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        testw   $0x7000, %ax
        jz      wrong_machine
        andw    $0x0FFF, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        testw   $0xF000, %ax
        jnz     wrong_machine
        popf

        movw    %es, %ax
        movw    %cs, %bx
        movw    %bx, %ds
        movw    %bx, %es
        movw    %ax, retrace_psp
        cli
        movw    %bx, %ss
        movl    $__stack_top, %esp
        sti
        cld

        // 32-bit immediates: an oversized near group then fails the link on
        // the script's size check rather than on a truncated relocation.
        movl    $__bss_start, %edi
        movl    $__bss_end, %ecx
        subl    %edi, %ecx
        xorb    %al, %al
        rep stosb
        // retrace_psp lives in .data, so the clear above left it alone.

        movl    $__init_array_start, %esi
1:      cmpl    $__init_array_end, %esi
        jae     2f
        calll   *(%esi)
        addl    $4, %esi
        jmp     1b
2:
        calll   _Z13program_entryv
        // program_entry ends the program through DOS; it never comes back.
3:      hlt
        jmp     3b

        // Not a 386: the program's one line for a machine it cannot run on
        // (retrace_machine_message, '$'-terminated) and exit code 1.
wrong_machine:
        popf
        movw    %cs, %ax
        movw    %ax, %ds
        movw    $retrace_machine_message, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21

        .data
        .globl  retrace_psp
        .p2align 1
retrace_psp:
        .word   0
