// What `--record FILE` writes, chosen by FILE's extension: the container and
// the codecs that fit it. Every picture is converted to Y'CbCr with the
// BT.709 matrix at TV range and tagged so (matrix, primaries, transfer,
// range), so a player turns it back into the DAC's colours.
#pragma once

#include <string>
#include <vector>

namespace host {

struct RecordFormat {
    std::string extension;                 // ".mp4"
    std::string muxer;                     // ffmpeg's name of the container
    std::vector<std::string> video_codec;  // encoder and its settings
    std::vector<std::string> audio_codec;
    std::vector<std::string> muxer_options;
};

// The format for `path`, or null when its extension names none (the
// message then lists the ones there are).
const RecordFormat* record_format(const std::string& path);
std::string record_extensions();  // ".mp4, .mkv or .webm"

// The recorded picture's size: by default 320 x 400 made 1600 x 1200 (5 x 3
// copies of each pixel, whole pixels at 4:3); --record-size WxH asks for
// another, even on both sides (4:2:0 colour takes 2 x 2 pixels at a time).
struct RecordSize {
    int width = 1600;
    int height = 1200;
    bool operator==(const RecordSize&) const = default;
};
constexpr int kMaxRecordSide = 8192;
// "WxH" with each side even, 2 to kMaxRecordSide; false otherwise.
bool parse_record_size(const std::string& text, RecordSize& size);

// The encoder's picture: the frame scaled to `size` with nearest neighbour,
// converted with the BT.709 matrix at TV range.
std::vector<std::string> record_picture_filter(RecordSize size);
// The tags that say so; given to the encoder (for the codec's own header)
// and to the muxer (for the container's: VP9 carries only the matrix).
std::vector<std::string> record_colour_tags();

}  // namespace host
