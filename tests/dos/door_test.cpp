// DOORTEST.EXE: the DOS door checked on the machine it is for.
//
// Linked like RETRACE.EXE (same start-up, stubs, blobs and linker script) but
// with this program_entry in place of the intro.  Each check prints one line,
// "<name> ok" or "<name> FAIL <detail>", and the blobs are described by size
// and checksum for the test to compare with the asset files.
#include "platform/hw.h"

namespace {

constexpr uint8_t kDosInterrupt = 0x21;
constexpr uint8_t kDosPrintString = 0x09;
constexpr uint8_t kDosOpenFile = 0x3D;
constexpr uint8_t kDosGetVector = 0x35;
constexpr uint8_t kDosTerminate = 0x4C;
constexpr uint16_t kDosFileNotFound = 2;
// A vector nobody uses while the test runs (F1h-FFh: once BASIC's).
constexpr uint8_t kTestVector = 0xF1;

char line[96];
uint8_t length;

void put(const char* s) {
    while (*s) line[length++] = *s++;
}

void put_hex(uint32_t v, uint8_t digits) {
    for (int8_t d = int8_t(digits - 1); d >= 0; --d) {
        const uint8_t n = uint8_t((v >> (4 * d)) & 0xF);
        line[length++] = char(n < 10 ? '0' + n : 'A' + n - 10);
    }
}

void end_line() {
    put("\r\n$");
    hw::regs r{};
    const hw::far_ptr text = hw::near_address(line, sizeof line);
    r.set_ah(kDosPrintString);
    r.dx = text.offset;
    r.ds = text.segment;
    r.es = text.segment;
    hw::interrupt(kDosInterrupt, r);
    length = 0;
}

void result(const char* name, bool ok, const char* detail = "") {
    put(name);
    put(ok ? " ok" : " FAIL ");
    if (!ok) put(detail);
    end_line();
}

// ---------------------------------------------------------------- block routines
uint8_t Area[64];
uint8_t Expected[64];

void fill_pattern() {
    for (uint8_t i = 0; i < sizeof Area; ++i) Area[i] = Expected[i] = uint8_t(i * 7 + 1);
}

bool area_as_expected() {
    for (uint8_t i = 0; i < sizeof Area; ++i)
        if (Area[i] != Expected[i]) return false;
    return true;
}

extern "C" void* memmove(void*, const void*, uint32_t);
extern "C" void* memset(void*, int, uint32_t);
extern "C" int memcmp(const void*, const void*, uint32_t);

void check_block_routines() {
    bool moves = true, sets = true;
    // Every length 0-13 at every source/destination distance -5..5, both
    // directions of overlap included; the reference moves through a copy.
    for (uint8_t n = 0; n <= 13; ++n) {
        for (int8_t shift = -5; shift <= 5; ++shift) {
            fill_pattern();
            const uint8_t from = 20, to = uint8_t(20 + shift);
            uint8_t copy[16];
            for (uint8_t i = 0; i < n; ++i) copy[i] = Expected[from + i];
            for (uint8_t i = 0; i < n; ++i) Expected[to + i] = copy[i];
            memmove(Area + to, Area + from, n);
            moves = moves && area_as_expected();
        }
        fill_pattern();
        for (uint8_t i = 0; i < n; ++i) Expected[3 + i] = 0xA5;
        memset(Area + 3, 0xA5, n);
        sets = sets && area_as_expected();
    }
    result("memmove", moves);
    result("memset", sets);
    fill_pattern();
    const bool compares = memcmp(Area, Expected, sizeof Area) == 0 &&
                          (Expected[9] = 0xFF, memcmp(Area, Expected, sizeof Area) < 0) &&
                          memcmp(Expected, Area, sizeof Area) > 0;
    result("memcmp", compares);

    // hw::move_block in each unit, overlapping either way by any number of
    // bytes; DF must be clear afterwards.
    bool blocks = true;
    const hw::block_unit units[] = {hw::block_unit::byte, hw::block_unit::word, hw::block_unit::dword};
    for (hw::block_unit unit : units) {
        for (uint8_t count = 0; count <= 5; ++count) {
            for (int8_t shift = -9; shift <= 9; ++shift) {
                fill_pattern();
                const uint8_t from = 24, to = uint8_t(24 + shift), bytes = uint8_t(count * uint8_t(unit));
                uint8_t copy[20];
                for (uint8_t i = 0; i < bytes; ++i) copy[i] = Expected[from + i];
                for (uint8_t i = 0; i < bytes; ++i) Expected[to + i] = copy[i];
                hw::move_block(Area + to, Area + from, count, unit);
                uint32_t flags;
                asm volatile("pushfl\n\tpopl %0" : "=r"(flags));
                constexpr uint32_t kDirectionFlag = 1u << 10;
                blocks = blocks && area_as_expected() && (flags & kDirectionFlag) == 0;
            }
        }
    }
    result("move-block", blocks);
}

// ---------------------------------------------------------------- far memory
void check_far_memory() {
    // The PSP's first word is INT 20h (CD 20), and far reads agree with a
    // far copy.
    const hw::far_ptr psp{0, hw::psp_segment()};
    uint8_t copy[8];
    hw::far_copy_in(copy, psp, 0, sizeof copy);
    bool ok = hw::far_read16(psp, 0) == 0x20CD;
    for (uint8_t i = 0; i < sizeof copy; ++i) ok = ok && copy[i] == hw::far_read8(psp, i);
    result("far-read", ok);

    hw::far_write16(psp, 0x5C, 0xBEEF);  // the first FCB: ours to use
    hw::far_write8(psp, 0x5E, 0x42);
    result("far-write",
           hw::far_read8(psp, 0x5C) == 0xEF && hw::far_read8(psp, 0x5D) == 0xBE && hw::far_read16(psp, 0x5D) == 0x42BE);

    // The near group follows the PSP and the blobs: code segment and the
    // kept paragraphs must cover it.
    const uint16_t end = uint16_t(hw::psp_segment() + hw::image_paragraphs());
    result("image-paragraphs", hw::code_segment() > hw::psp_segment() && end > hw::code_segment());
    const hw::far_ptr near = hw::near_address(line, sizeof line);
    result("near-address", near.segment == hw::code_segment() && near.offset == uint16_t(uint32_t(line)));
}

// ---------------------------------------------------------------- interrupts
void check_interrupt_results() {
    // DOS open of a file that is not there: carry set, AX = 2.
    static const char missing[] = "NOSUCH.$$$";
    hw::regs r{};
    const hw::far_ptr name = hw::near_address(missing, sizeof missing);
    r.set_ah(kDosOpenFile);
    r.ds = name.segment;
    r.dx = name.offset;
    r.es = name.segment;
    hw::interrupt(kDosInterrupt, r);
    result("int-carry-set", r.carry && r.ax == kDosFileNotFound);

    // Get vector 21h: carry clear, ES:BX = the table entry.
    r = hw::regs{};
    r.ax = uint16_t(kDosGetVector << 8 | kDosInterrupt);
    r.ds = r.es = hw::code_segment();
    hw::interrupt(kDosInterrupt, r);
    const hw::far_ptr table{uint16_t(4 * kDosInterrupt), 0};
    result("int-registers-out", !r.carry && r.bx == hw::far_read16(table, 0) && r.es == hw::far_read16(table, 2));
}

volatile uint8_t handler_calls;
void counting_handler() {
    // Compiled code here uses registers freely; the stub must hide that.
    uint32_t x = handler_calls;
    for (uint8_t i = 0; i < 10; ++i) x = x * 33 + i;
    handler_calls = uint8_t(handler_calls + 1 + (x & 0));
}
void other_handler() {}

struct machine_state {
    uint32_t eax, ebx, ecx, edx, esi, edi, ebp;  // 0-24
    uint32_t esp_start, esp;                     // 28, 32
    uint16_t fs, gs, flags;                      // 36, 38, 40
};

// Loads known values into every register, raises the test vector, and
// records what the registers hold afterwards.
void raise_test_vector(machine_state& after) {
    asm volatile(
        "movl %%esp, 28(%%edi)\n\t"
        "pushal\n\t"
        "pushw %%ds\n\tpushw %%es\n\tpushw %%fs\n\tpushw %%gs\n\t"
        "pushl %%edi\n\t"  // where `after` is
        "movw $0x1234, %%ax\n\tmovw %%ax, %%fs\n\tmovw $0x5678, %%ax\n\tmovw %%ax, %%gs\n\t"
        "movl $0x11112222, %%eax\n\tmovl $0x33334444, %%ebx\n\tmovl $0x55556666, %%ecx\n\t"
        "movl $0x77778888, %%edx\n\tmovl $0x9999AAAA, %%esi\n\tmovl $0xBBBBCCCC, %%edi\n\t"
        "movl $0xDDDDEEEE, %%ebp\n\t"
        "stc\n\tstd\n\t"
        "int $0xF1\n\t"
        "pushfw\n\t"
        "cld\n\t"
        "pushl %%edi\n\t"
        "movl 6(%%esp), %%edi\n\t"  // `after`, under the flags and EDI
        "movl %%eax, 0(%%edi)\n\tmovl %%ebx, 4(%%edi)\n\tmovl %%ecx, 8(%%edi)\n\t"
        "movl %%edx, 12(%%edi)\n\tmovl %%esi, 16(%%edi)\n\tpopl %%eax\n\tmovl %%eax, 20(%%edi)\n\t"
        "movl %%ebp, 24(%%edi)\n\tmovl %%esp, 32(%%edi)\n\t"
        "movw %%fs, 36(%%edi)\n\tmovw %%gs, 38(%%edi)\n\t"
        "popw %%ax\n\tmovw %%ax, 40(%%edi)\n\t"
        "popl %%edi\n\t"
        "popw %%gs\n\tpopw %%fs\n\tpopw %%es\n\tpopw %%ds\n\t"
        "popal"
        :
        : "D"(&after)
        : "memory", "cc");
}

void check_handlers() {
    const hw::far_ptr a = hw::handler_address(counting_handler);
    const hw::far_ptr b = hw::handler_address(other_handler);
    const hw::far_ptr a_again = hw::handler_address(counting_handler);
    result("stub-per-handler", a.segment == hw::code_segment() && a.offset == a_again.offset && a.offset != b.offset);

    const hw::far_ptr entry{uint16_t(4 * kTestVector), 0};
    const uint16_t saved_offset = hw::far_read16(entry, 0), saved_segment = hw::far_read16(entry, 2);
    hw::disable_interrupts();
    hw::far_write16(entry, 0, a.offset);
    hw::far_write16(entry, 2, a.segment);
    hw::enable_interrupts();

    machine_state after{};
    raise_test_vector(after);
    hw::disable_interrupts();
    hw::far_write16(entry, 0, saved_offset);
    hw::far_write16(entry, 2, saved_segment);
    hw::enable_interrupts();

    result("stub-calls-handler", handler_calls == 1);
    const bool registers = after.eax == 0x11112222 && after.ebx == 0x33334444 && after.ecx == 0x55556666 &&
                           after.edx == 0x77778888 && after.esi == 0x9999AAAA && after.edi == 0xBBBBCCCC &&
                           after.ebp == 0xDDDDEEEE;
    if (!registers) {
        put("stub-keeps-registers FAIL");
        const uint32_t values[] = {after.eax, after.ebx, after.ecx, after.edx, after.esi, after.edi, after.ebp};
        for (uint32_t v : values) {
            put(" ");
            put_hex(v, 8);
        }
        end_line();
    } else {
        result("stub-keeps-registers", true);
    }
    result("stub-keeps-segments", after.fs == 0x1234 && after.gs == 0x5678);
    // CF (bit 0) and DF (bit 10) as set before the INT; IRET restores them.
    result("stub-keeps-flags", (after.flags & 0x0401) == 0x0401);
    // The stack is back where it was: after the INT the block's own saves
    // (PUSHAD, four segments, `after`, the flags) are all that is on it.
    result("stub-keeps-stack", after.esp_start - after.esp == 32 + 8 + 4 + 2);
}

// ---------------------------------------------------------------- blobs
void describe_blobs() {
    for (uint8_t b = 0; b <= uint8_t(hw::blob::ColourTables); ++b) {  // every blob, the colours last
        const hw::far_ptr p = hw::blob_address(hw::blob(b));
        const uint16_t size = hw::blob_size(hw::blob(b));
        uint16_t sum = 0;
        for (uint16_t i = 0; i < size; ++i) sum = uint16_t(sum * 31 + hw::far_read8(p, i));
        put("blob ");
        put_hex(b, 1);
        put(" ");
        put_hex(size, 4);
        put(" ");
        put_hex(sum, 4);
        put(p.offset == 0 ? "" : " not-at-offset-0");
        end_line();
    }
}

}  // namespace

// What the start-up code prints on a CPU older than the 386.
extern "C" const char retrace_machine_message[] = "DOORTEST needs a 386\r\n$";

void program_entry() {
    check_block_routines();
    check_far_memory();
    check_interrupt_results();
    check_handlers();
    describe_blobs();
    hw::regs r{};
    r.ax = uint16_t(kDosTerminate << 8);
    hw::interrupt(kDosInterrupt, r);
    for (;;) {
    }
}
