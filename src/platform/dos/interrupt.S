// INT n for the door: the registers of a hw::regs go in, the handler runs, and
// the registers and the carry flag come back out.
//
// The handler is reached through the vector table as INT would reach it: the
// flags are pushed, IF is cleared, and a far call goes to the table entry
// (0000:4n); the handler's IRET pops the flags again, with the carry that a
// DOS or BIOS function returns in them.
//
// extern "C" void retrace_interrupt(uint32_t vector, hw::regs* r);
// hw::regs: ax bx cx dx si di ds es (words at 0..14), carry (byte at 16).
        .code16
        .text
        .globl  retrace_interrupt
retrace_interrupt:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    20(%esp), %eax          // vector
        movl    24(%esp), %ebp          // regs (near, addressed through SS = DS)

        xorw    %bx, %bx
        movw    %bx, %fs
        movzbl  %al, %eax
        movl    %fs:(,%eax,4), %eax     // offset, segment of the entry

        pushw   %ds                     // our DS, back after the call
        pushl   %ebp
        pushl   %eax                    // the handler, on the stack: reentrant
        movw    0(%ebp), %ax
        movw    2(%ebp), %bx
        movw    4(%ebp), %cx
        movw    6(%ebp), %dx
        movw    8(%ebp), %si
        movw    10(%ebp), %di
        movw    14(%ebp), %es
        pushw   12(%ebp)
        popw    %ds
        pushfw
        cli
        lcallw  *2(%esp)                // SS-relative: past the pushed flags
        leal    4(%esp), %esp           // drop the handler, keep the carry
        popl    %ebp
        setc    16(%ebp)
        movw    %ax, 0(%ebp)
        movw    %bx, 2(%ebp)
        movw    %cx, 4(%ebp)
        movw    %dx, 6(%ebp)
        movw    %si, 8(%ebp)
        movw    %di, 10(%ebp)
        movw    %ds, 12(%ebp)
        movw    %es, 14(%ebp)
        popw    %ds
        pushw   %ds
        popw    %es
        // A real-mode handler moves SP only; keep the upper half of ESP zero
        // as compiled code relies on it, and leave the direction flag clear.
        movzwl  %sp, %esp
        cld
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl
