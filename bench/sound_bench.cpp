// The cost of a run with sound against the OPL emulator alone.
//
//   sound_bench RETRACE [frames] [runs]
//
// Records `RETRACE --frames N --wav --dro` once, then, turn about, replays the
// DRO's register stream through AdPlug's CNemuopl at 49,716 Hz (as many
// samples as the WAV holds, each write at its millisecond) and times the whole
// process `RETRACE --frames N --wav`. Prints the best and median of each and
// their ratio; every timed run's WAV must equal the first one's.
#include <adplug/nemuopl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSampleHz = 49'716;
constexpr size_t kWavHeaderBytes = 44;
constexpr size_t kBytesPerFrame = 4;  // 16-bit stereo

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// One register write of a capture and the millisecond it happens at.
struct TimedWrite {
    uint32_t ms;
    uint8_t reg;
    uint8_t value;
};

// The writes of a DOSBox Raw OPL 2.0 file (one OPL2, interleaved pairs).
std::vector<TimedWrite> read_dro(const std::string& path) {
    const std::vector<uint8_t> d = read_file(path);
    auto u16 = [&](size_t at) { return uint32_t(d.at(at) | d.at(at + 1) << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (d.size() < 26 || std::memcmp(d.data(), "DBRAWOPL", 8) != 0 || u16(8) != 2)
        throw std::runtime_error(path + " is not a DRO 2.0 file");
    const uint32_t pairs = u32(12);
    const uint8_t short_delay = d.at(23), long_delay = d.at(24), codes = d.at(25);
    const size_t table = 26, first_pair = table + codes;
    if (d.size() < first_pair + 2 * size_t(pairs)) throw std::runtime_error(path + " is cut short");
    std::vector<TimedWrite> writes;
    uint32_t ms = 0;
    for (uint32_t i = 0; i < pairs; ++i) {
        const uint8_t code = d[first_pair + 2 * i], value = d[first_pair + 2 * i + 1];
        if (code == short_delay) {
            ms += value + 1u;
        } else if (code == long_delay) {
            ms += (value + 1u) * 256u;
        } else {
            if (code >= codes) throw std::runtime_error(path + ": register code out of the table");
            writes.push_back({ms, d[table + code], value});
        }
    }
    return writes;
}

// Nuked alone: the stream replayed into `samples` stereo frames. Returns a
// sum of the blocks' last samples, so the work cannot be left out.
int64_t replay(const std::vector<TimedWrite>& writes, uint64_t samples) {
    CNemuopl chip{int(kSampleHz)};
    chip.init();
    std::vector<short> buffer(2 * 4096);
    uint64_t made = 0;
    int64_t sum = 0;
    auto run = [&](uint64_t until) {
        while (made < until) {
            const int n = int(std::min<uint64_t>(until - made, 4096));
            chip.update(buffer.data(), n);
            sum += buffer[size_t(2 * n - 1)];
            made += uint64_t(n);
        }
    };
    for (const TimedWrite& w : writes) {
        run(std::min<uint64_t>(samples, uint64_t(w.ms) * kSampleHz / 1000));
        chip.write(w.reg, w.value);
    }
    run(samples);
    return sum;
}

// Runs argv to its end; throws unless it exits with 0.
void run_process(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot start " + args[0]);
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        std::perror(argv[0]);
        std::_Exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed");
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Times {
    std::vector<double> s;
    double best() const { return *std::min_element(s.begin(), s.end()); }
    double median() const {
        std::vector<double> t = s;
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: sound_bench RETRACE [frames] [runs]\n");
        return 2;
    }
    const std::string retrace = std::filesystem::absolute(argv[1]).string();
    const std::string frames = argc > 2 ? argv[2] : "10000";
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    try {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("sound_bench." + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const std::string first_wav = (dir / "first.wav").string(), dro = (dir / "first.dro").string();
        const std::string wav = (dir / "timed.wav").string();

        run_process({retrace, "--frames", frames, "--wav", first_wav, "--dro", dro});
        const std::vector<uint8_t> expected = read_file(first_wav);
        const uint64_t samples = (expected.size() - kWavHeaderBytes) / kBytesPerFrame;
        const std::vector<TimedWrite> writes = read_dro(dro);
        std::printf("%s frames: %zu register writes, %llu samples (%.1f s of sound)\n", frames.c_str(), writes.size(),
                    (unsigned long long)samples, double(samples) / kSampleHz);

        Times nuked, whole;
        int64_t check = 0;
        for (int i = 0; i < runs; ++i) {
            Clock::time_point start = Clock::now();
            check ^= replay(writes, samples);
            nuked.s.push_back(seconds_since(start));

            start = Clock::now();
            run_process({retrace, "--frames", frames, "--wav", wav});
            whole.s.push_back(seconds_since(start));
            if (read_file(wav) != expected) throw std::runtime_error("a timed run's WAV differs from the first");
        }
        std::filesystem::remove_all(dir);

        std::printf("Nuked OPL3 alone, replaying the DRO:   best %.3f s, median %.3f s (%d runs; %llx)\n", nuked.best(),
                    nuked.median(), runs, (unsigned long long)check & 0xFFFF);
        std::printf("retrace --frames %s --wav (process): best %.3f s, median %.3f s\n", frames.c_str(), whole.best(),
                    whole.median());
        std::printf("ratio: %.3f (best), %.3f (median); goal 0.6 or less\n", whole.best() / nuked.best(),
                    whole.median() / nuked.median());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sound_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
