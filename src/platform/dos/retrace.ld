/* RETRACE.EXE: an MZ executable without relocations.
 *
 * File layout: the 32-byte MZ header, then the built-in blobs (each starting
 * on a paragraph, so each is addressed as segment:0), then the near group:
 * code, read-only data, data.  BSS and the stack follow the near group in
 * memory only; DOS provides them through e_minalloc.  The near group is one
 * 64 KB segment: CS = DS = SS.  Since the header gives CS and SS relative to
 * the load segment, DOS itself resolves the only segment values the program
 * needs; everything else (PSP, blobs) is computed from CS at run time.
 */
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_BYTES = 0x1000;
HEADER_BYTES = 0x20;
PARAGRAPH = 16;
PAGE = 512;

SECTIONS
{
  .header 0 : AT(0)
  {
    SHORT(0x5A4D)                                 /* e_magic "MZ" */
    SHORT(__file_bytes % PAGE)                    /* e_cblp: bytes in the last page */
    SHORT((__file_bytes + PAGE - 1) / PAGE)       /* e_cp: pages in the file */
    SHORT(0)                                      /* e_crlc: no relocations */
    SHORT(HEADER_BYTES / PARAGRAPH)               /* e_cparhdr */
    SHORT(__minalloc_paragraphs)                  /* e_minalloc: bss and stack */
    SHORT(0xFFFF)                                 /* e_maxalloc: DOS gives all it has; the entry gives the rest back */
    SHORT(__near_paragraph)                       /* e_ss, relative to the load segment */
    SHORT(__stack_top)                            /* e_sp */
    SHORT(0)                                      /* e_csum */
    SHORT(_start)                                 /* e_ip */
    SHORT(__near_paragraph)                       /* e_cs, relative to the load segment */
    SHORT(0x1C)                                   /* e_lfarlc */
    SHORT(0)                                      /* e_ovno */
    . = HEADER_BYTES;
  }

  /* Addresses here are offsets from the load segment. */
  .blobs 0 : AT(HEADER_BYTES)
  {
    __blob0_start = .; KEEP(*(.blob.0)) __blob0_end = .; . = ALIGN(PARAGRAPH);
    __blob1_start = .; KEEP(*(.blob.1)) __blob1_end = .; . = ALIGN(PARAGRAPH);
    __blob2_start = .; KEEP(*(.blob.2)) __blob2_end = .; . = ALIGN(PARAGRAPH);
    __blob3_start = .; KEEP(*(.blob.3)) __blob3_end = .; . = ALIGN(PARAGRAPH);
    __blob4_start = .; KEEP(*(.blob.4)) __blob4_end = .; . = ALIGN(PARAGRAPH);
    __blob5_start = .; KEEP(*(.blob.5)) __blob5_end = .; . = ALIGN(PARAGRAPH);
    __blob6_start = .; KEEP(*(.blob.6)) __blob6_end = .; . = ALIGN(PARAGRAPH);
    __blob7_start = .; KEEP(*(.blob.7)) __blob7_end = .; . = ALIGN(PARAGRAPH);
    __blobs_end = .;
  }
  __near_paragraph = __blobs_end / PARAGRAPH;

  /* Addresses from here on are offsets in the near group (CS = DS = SS). */
  /* In the file each section lies at HEADER_BYTES + __blobs_end + its offset. */
  .text 0 : AT(HEADER_BYTES + __blobs_end)
  {
    KEEP(*(.start))
    *(.text .text.*)
  }
  .rodata : AT(HEADER_BYTES + __blobs_end + ADDR(.rodata)) { *(.rodata .rodata.*) }
  .data : AT(HEADER_BYTES + __blobs_end + ADDR(.data))
  {
    *(.data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
    . = ALIGN(PARAGRAPH);
  }
  __near_file_end = .;
  .bss (NOLOAD) :
  {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(PARAGRAPH);
    __bss_end = .;
    . += STACK_BYTES;
    __stack_top = .;
  }

  __file_bytes = HEADER_BYTES + __blobs_end + __near_file_end;
  __minalloc_paragraphs = (__stack_top - __near_file_end) / PARAGRAPH;
  /* The program segment prefix, the blobs and the near group up to the stack top. */
  __image_paragraphs = 0x10 + __near_paragraph + __stack_top / PARAGRAPH;

  /* ESP must keep its upper half 0, and every offset must stay below 10000h. */
  ASSERT(__stack_top <= 0xFFF0, "the near group (code, data, bss, stack) passes 64 KB")
  ASSERT(__blob0_end - __blob0_start < 0x10000, "a blob passes 64 KB")
  ASSERT(__blob1_end - __blob1_start < 0x10000, "a blob passes 64 KB")
  ASSERT(__blob2_end - __blob2_start < 0x10000, "a blob passes 64 KB")
  ASSERT(__blob3_end - __blob3_start < 0x10000, "a blob passes 64 KB")
  ASSERT(__blob4_end - __blob4_start < 0x10000, "a blob passes 64 KB")
  ASSERT(__blob5_end - __blob5_start < 0x10000, "a blob passes 64 KB")

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) }
}
