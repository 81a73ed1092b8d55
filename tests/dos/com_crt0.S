// Start-up of our small .COM tools (PROBE.COM, LAUNCH.COM): DOS loads a .COM
// at PSP:0100h with CS = DS = ES = SS and SP at the top of the segment.
// com_main's result becomes the return code.
        .code16
        .section .start, "ax"
        .globl  _start
_start:
        movzwl  %sp, %esp
        cld
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        calll   com_main
        movb    $0x4C, %ah              // terminate with return code AL
        int     $0x21
