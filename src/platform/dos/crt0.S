// Start-up code of RETRACE.EXE.
//
// DOS enters at CS:IP from the MZ header with ES = DS = PSP and SS:SP from the
// header (SS = CS, the near group).  The compiled program expects DS = ES = SS,
// the upper half of ESP zero, the direction flag clear and a zeroed BSS
// (DOS does not clear the e_minalloc area).
        .code16
        .section .start, "ax"
        .globl  _start
_start:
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

        .data
        .globl  retrace_psp
        .p2align 1
retrace_psp:
        .word   0
