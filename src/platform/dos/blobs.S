// The built-in files, each in a section of its own; the linker script puts
// them on paragraph boundaries before the near group, in hw::blob order.
// The build passes the assets folder with -I.
        .section .blob.0, "a"
        .incbin "logo.tga"
        .section .blob.1, "a"
        .incbin "bigfont.tga"
        .section .blob.2, "a"
        .incbin "smallfont.tga"
        .section .blob.3, "a"
        .incbin "scroll.txt"
        .section .blob.4, "a"
        .incbin "pages.txt"
        .section .blob.5, "a"
        .incbin "music.hsc"
        .section .blob.6, "a"
        .incbin "emblem.bin"
        .section .blob.7, "a"
        .incbin "colours.bin"
