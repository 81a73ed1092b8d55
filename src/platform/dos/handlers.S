// Entry stubs for the program's interrupt handlers.
//
// Compiled code assumes DS = ES = SS (near group), the upper half of ESP zero
// and DF = 0, and it uses the 32-bit registers, FS and GS freely.  A stub
// therefore saves all of them on the interrupted stack, switches to a stack of
// its own inside the near group, calls the C++ handler held in its slot and
// puts everything back before IRET restores IP, CS and the flags.  Interrupts
// stay disabled throughout, as the CPU left them on entry.
//
// Each stub has its own stack, so a software interrupt raised by one handler
// into another cannot overwrite a stack in use.
        .code16
        .set    STUB_STACK_BYTES, 512

        .macro  stub n
        .text
retrace_stub_\n:
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        pushw   %cs
        popw    %ds
        movw    %ss, saved_ss_\n
        movl    %esp, saved_esp_\n
        movw    %ds, %ax
        movw    %ax, %es
        movw    %ax, %ss
        movl    $stack_\n + STUB_STACK_BYTES, %esp
        cld
        calll   *retrace_handler_slots + 4 * \n
        movw    saved_ss_\n, %ss
        movl    saved_esp_\n, %esp
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
        iretw

        .bss
        .p2align 4
stack_\n:
        .space  STUB_STACK_BYTES
saved_esp_\n:
        .long   0
saved_ss_\n:
        .word   0
        .endm

        stub    0
        stub    1
        stub    2
        stub    3

        .section .rodata
        .globl  retrace_stub_offsets
        .p2align 1
retrace_stub_offsets:
        .word   retrace_stub_0, retrace_stub_1, retrace_stub_2, retrace_stub_3

        .bss
        .globl  retrace_handler_slots
        .p2align 2
retrace_handler_slots:
        .space  4 * 4
