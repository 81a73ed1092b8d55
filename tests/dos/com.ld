/* Our .COM tools: a flat image loaded at offset 100h of its segment. */
OUTPUT_ARCH(i386)
ENTRY(_start)
SECTIONS
{
  .text 0x100 : { KEEP(*(.start)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.* COMMON) __bss_end = .; }
  __stack_top = 0xFFFE;  /* DOS starts a .COM with SP at the top of its segment */
  ASSERT(__bss_end <= 0xF000, "a .COM must leave room for its stack")
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.init_array*) *(.fini_array*) }
}
