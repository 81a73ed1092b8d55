// Checks a WAV file as our writer makes it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "subprocess.h"

inline uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// Its header describes exactly the bytes that follow. Returns the number of
// sample frames.
inline uint32_t check_wav(const std::string& path) {
    const std::string b = read_file(path);
    EXPECT_GE(b.size(), 44u) << path;
    if (b.size() < 44) return 0;
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(b, 4), b.size() - 8);
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(b, 24), 49'716u);
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(le32(b, 40), b.size() - 44);
    return le32(b, 40) / 4;
}
