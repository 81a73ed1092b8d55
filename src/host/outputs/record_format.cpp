// The containers and codecs --record knows, by extension, and the picture
// filter and colour tags every recording gets.
#include "host/outputs/record_format.h"

#include <algorithm>
#include <cctype>
#include <numeric>

#include "pc/clock.h"

namespace host {

namespace {

// 25,175,000 / 359,200 Hz in lowest terms: a track timescale of the
// numerator gives every frame the same whole number of ticks.
constexpr uint64_t kFrameRateNumerator = pc::kDotClockHz / std::gcd(pc::kDotClockHz, pc::kDotsPerFrame);

// H.264 and AAC for MP4 (AAC knows a fixed set of rates: the card's 49,716 Hz
// is resampled to 48 kHz); H.264 and lossless FLAC at the card's own rate for
// Matroska; VP9 and Opus (48 kHz, its only rate) for WebM.
const RecordFormat kFormats[] = {
    {".mp4",
     "mp4",
     {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18"},
     {"-c:a", "aac", "-b:a", "192k", "-ar", "48000"},
     {"-movflags", "+faststart", "-video_track_timescale", std::to_string(kFrameRateNumerator)}},
    {".mkv", "matroska", {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18"}, {"-c:a", "flac"}, {}},
    {".webm",
     "webm",
     {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1", "-crf", "24", "-b:v", "0"},
     {"-c:a", "libopus", "-b:a", "160k", "-ar", "48000"},
     {}},
};

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

}  // namespace

const RecordFormat* record_format(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
    const std::string extension = lower(path.substr(dot));
    for (const RecordFormat& f : kFormats)
        if (f.extension == extension) return &f;
    return nullptr;
}

std::string record_extensions() { return ".mp4, .mkv or .webm"; }

bool parse_record_size(const std::string& text, RecordSize& size) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    auto side = [](const std::string& digits, int& out) {
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
            return false;
        out = std::stoi(digits);
        return out >= 2 && out <= kMaxRecordSide && out % 2 == 0;
    };
    RecordSize parsed;
    if (!side(text.substr(0, x), parsed.width) || !side(text.substr(x + 1), parsed.height)) return false;
    size = parsed;
    return true;
}

std::vector<std::string> record_picture_filter(RecordSize size) {
    return {"-vf", "scale=" + std::to_string(size.width) + ":" + std::to_string(size.height) +
                       ":flags=neighbor:out_color_matrix=bt709:out_range=tv,format=yuv420p"};
}

std::vector<std::string> record_colour_tags() {
    return {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"};
}

}  // namespace host
