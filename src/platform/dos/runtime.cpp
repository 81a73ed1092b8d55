// The four block routines that the compiler calls on its own (struct copies,
// array initialisation).  Near memory only: DS = ES.
#include <stdint.h>

extern "C" {

// Double words first, then the odd bytes.
void* memcpy(void* destination, const void* source, uint32_t count) {
    uint32_t di = uint32_t(destination), si = uint32_t(source), dwords = count >> 2, bytes = count & 3u;
    asm volatile("rep movsl\n\tmovl %3, %%ecx\n\trep movsb"
                 : "+D"(di), "+S"(si), "+c"(dwords), "+r"(bytes)
                 :
                 : "memory");
    return destination;
}

void* memset(void* destination, int value, uint32_t count) {
    const uint32_t pattern = uint8_t(value) * 0x01010101u;
    uint32_t di = uint32_t(destination), dwords = count >> 2, bytes = count & 3u;
    asm volatile("rep stosl\n\tmovl %2, %%ecx\n\trep stosb"
                 : "+D"(di), "+c"(dwords), "+r"(bytes)
                 : "a"(pattern)
                 : "memory");
    return destination;
}

void* memmove(void* destination, const void* source, uint32_t count) {
    uint8_t* d = static_cast<uint8_t*>(destination);
    const uint8_t* s = static_cast<const uint8_t*>(source);
    if (d <= s || d >= s + count) return memcpy(destination, source, count);
    // Overlapping with the destination above: copy downward, the odd bytes
    // at the top first, then double words (DF = 1 for the block only;
    // compiled code relies on DF = 0).
    uint32_t bytes = count & 3u, dwords = count >> 2;
    uint32_t di = uint32_t(d + count - 1), si = uint32_t(s + count - 1);
    asm volatile(
        "std\n\tmovl %3, %%ecx\n\trep movsb\n\t"
        "subl $3, %%esi\n\tsubl $3, %%edi\n\tmovl %2, %%ecx\n\trep movsl\n\tcld"
        : "+D"(di), "+S"(si), "+r"(dwords), "+r"(bytes)
        :
        : "ecx", "memory");
    return destination;
}

int memcmp(const void* a, const void* b, uint32_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(a);
    const uint8_t* q = static_cast<const uint8_t*>(b);
    for (uint32_t i = 0; i < count; ++i) {
        if (p[i] != q[i]) return p[i] < q[i] ? -1 : 1;
    }
    return 0;
}

}  // extern "C"
