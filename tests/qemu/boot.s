# A boot sector that runs RETRACE.EXE on a PC without DOS (QEMU's, in the
# tests): the EXE lies on the floppy right after this sector, raw, and the
# command tail in this sector's last bytes (as DOS keeps it at PSP:80h: its
# length, the text, 0Dh; the image maker writes it).  The sector reads the
# EXE to segment 2000h with the BIOS (INT 13h), applies its relocations,
# builds a program segment prefix right below the load module, points INT 21h
# at the few DOS functions the program calls, and jumps to the MZ entry.
#
# The DOS functions: 09h print a '$'-terminated string (to the debug console
# at port E9h), 0Ch flush the keyboard buffer (AL = 0: read nothing), 25h set
# and 35h get an interrupt vector, 4Ah resize the memory block (all memory is
# the program's: nothing to do), 4Ch terminate (the return code to the exit
# device at port 501h, which ends the emulator with (code << 1) | 1).
# These are the functions RETRACE.EXE and RETRDIAG.EXE call (src/program/control,
# src/platform/dos); any other returns at once with the carry clear.
        .code16
        .section .text
        .globl  _start

FILE_SEGMENT    = 0x2000    # where the EXE file is read to
SECTORS_PER_TRACK = 18    # a 1.44 MB floppy: 18 sectors, 2 heads
DEBUG_CONSOLE   = 0xE9
EXIT_DEVICE     = 0x501
TAIL_FIELD      = 0x180    # the command tail, 128 bytes before 55AAh
# The MZ header's fields.
E_CP            = 0x04
E_CRLC          = 0x06
E_CPARHDR       = 0x08
E_SS            = 0x0E
E_SP            = 0x10
E_IP            = 0x14
E_CS            = 0x16
E_LFARLC        = 0x18

_start:
        # Linked at 0:7C00h; some BIOSes enter at 07C0:0000.
        ljmp    $0, $1f
1:      cli
        xorw    %ax, %ax
        movw    %ax, %ds
        movw    %ax, %ss
        movw    $0x7C00, %sp
        sti
        cld
        movb    %dl, boot_drive
        movw    $dos_services, 0x21 * 4
        movw    %ax, 0x21 * 4 + 2

        # The header's sector first, for the number of 512-byte pages.
        movw    $FILE_SEGMENT, %ax
        movw    %ax, %es
        movw    $1, %si    # LBA of the file's first sector
        call    read_sector
        movw    %es:E_CP, %di    # sectors to read in all
1:      decw    %di
        jz      2f
        movw    %es, %ax
        addw    $0x20, %ax
        movw    %ax, %es
        incw    %si
        call    read_sector
        jmp     1b

        # The load module starts e_cparhdr paragraphs into the file.
2:      movw    $FILE_SEGMENT, %ax
        movw    %ax, %ds
        movw    %ax, %bp
        addw    E_CPARHDR, %bp    # BP = the load segment
        movw    E_CRLC, %cx
        movw    E_LFARLC, %si
        jcxz    4f
3:      lodsw    # a relocation: offset, then segment
        movw    %ax, %bx
        lodsw
        addw    %bp, %ax
        movw    %ax, %es
        addw    %bp, %es:(%bx)
        loop    3b
4:    # The entry's registers, before the PSP may cover the header.
        movw    E_SS, %ax
        addw    %bp, %ax
        movw    %ax, %ss
        movw    E_SP, %sp
        movw    E_CS, %ax
        addw    %bp, %ax
        pushw   %ax
        pushw   E_IP

        # The PSP: 256 bytes below the load module, INT 20h at 0, the top
        # of memory at 2, the tail at 80h.
        leaw    -0x10(%bp), %ax
        movw    %ax, %es
        xorw    %di, %di
        xorw    %ax, %ax
        movw    $0x80, %cx
        rep stosw
        movw    $0x20CD, %es:0
        movw    $0xA000, %es:2
        xorw    %ax, %ax
        movw    %ax, %ds
        movw    $tail, %si
        movw    $0x80, %di
        movw    $0x40, %cx
        rep movsw
        movw    %es, %ax
        movw    %ax, %ds
        lret    # DS = ES = PSP, as DOS enters an EXE

# Reads sector SI (LBA) to ES:0.
read_sector:
        pushw   %es
        movw    %si, %ax
        xorw    %dx, %dx
        movw    $SECTORS_PER_TRACK, %cx
        divw    %cx    # AX = track, DX = sector - 1
        movb    %dl, %cl
        incb    %cl
        movb    %al, %dh
        andb    $1, %dh    # head
        shrw    $1, %ax
        movb    %al, %ch    # cylinder
        xorw    %bx, %bx
        movb    %cs:boot_drive, %dl
        movw    $0x0201, %ax
        int     $0x13
        popw    %es
        jc      read_sector
        ret

dos_services:
        cmpb    $0x09, %ah
        je      print_string
        cmpb    $0x4C, %ah
        je      terminate
        cmpb    $0x35, %ah
        je      get_vector
        cmpb    $0x25, %ah
        je      set_vector
        cmpb    $0x0C, %ah
        je      flush_keyboard
        # 4Ah and anything else: done, carry clear.
        pushw   %bp
        movw    %sp, %bp
        andb    $0xFE, 6(%bp)
        popw    %bp
        iret

print_string:
        pushw   %ax
        pushw   %si
        movw    %dx, %si
1:      lodsb
        cmpb    $'$', %al
        je      2f
        outb    %al, $DEBUG_CONSOLE
        jmp     1b
2:      popw    %si
        popw    %ax
        iret

terminate:
        # After the program's output, for the tests: a NUL, then the video
        # mode the BIOS holds (0040:0049h), then the return code.
        movb    %al, %ah
        xorb    %al, %al
        outb    %al, $DEBUG_CONSOLE
        pushw   $0x40
        popw    %ds
        movb    0x49, %al
        outb    %al, $DEBUG_CONSOLE
        movb    %ah, %al
        movw    $EXIT_DEVICE, %dx
        outb    %al, %dx
1:      cli
        hlt
        jmp     1b

get_vector:
        pushw   %ds
        xorw    %bx, %bx
        movw    %bx, %ds
        movb    %al, %bl
        shlw    $2, %bx
        lesw    (%bx), %bx
        popw    %ds
        iret

set_vector:
        pushw   %es
        pushw   %bx
        xorw    %bx, %bx
        movw    %bx, %es
        movb    %al, %bl
        shlw    $2, %bx
        movw    %dx, %es:(%bx)
        movw    %ds, %es:2(%bx)
        popw    %bx
        popw    %es
        iret

flush_keyboard:
        pushw   %ax
1:      movb    $0x01, %ah
        int     $0x16
        jz      2f
        xorb    %ah, %ah
        int     $0x16
        jmp     1b
2:      popw    %ax
        iret

boot_drive:
        .byte   0

        .org    TAIL_FIELD
tail:   .byte   1, ' ', 0x0D    # the default tail: one blank
        .org    0x1FE
        .byte   0x55, 0xAA
