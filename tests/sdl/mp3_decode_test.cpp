// MP3 decoding for the mixer: whole file, converted, with LAME's encoder
// delay and padding cut off (a loop must not have a gap).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "backend/sdl/mp3_decode.h"

namespace {

std::vector<char> read_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// tests/sdl/data/beep.mp3: 0.3 s of an 880 Hz tone, 22050 Hz mono, LAME at
// 64 kbit/s (at 32 kbit/s the frames are too small for LAME's gapless tag).
std::string beep_path() {
    const std::string source = __FILE__;
    return source.substr(0, source.rfind('/')) + "/data/beep.mp3";
}

TEST(Mp3Decode, GivesTheWholeSoundInTheMixersFormatWithoutEncoderPadding) {
    const std::vector<char> bytes = read_bytes(beep_path());
    ASSERT_FALSE(bytes.empty());
    std::vector<Uint8> pcm;
    ASSERT_TRUE(sdl_backend::decode_mp3(bytes, sdl_backend::PcmFormat{44100, AUDIO_S16SYS, 2}, &pcm));
    const std::size_t frames = pcm.size() / 4;
    // 0.3 s at 44100 Hz; untrimmed, LAME's delay and padding add about 1700
    // source samples (77 ms).
    EXPECT_NEAR(static_cast<double>(frames), 13230.0, 40.0);
    const Sint16* samples = reinterpret_cast<const Sint16*>(pcm.data());
    int loudest = 0;
    for (std::size_t i = 0; i < pcm.size() / 2; ++i)
        loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
    EXPECT_GT(loudest, 4000) << "the tone, not silence";
}

TEST(Mp3Decode, RefusesBytesThatAreNoMp3) {
    std::vector<Uint8> pcm;
    const std::vector<char> text(4000, 'x');
    EXPECT_FALSE(sdl_backend::decode_mp3(text, sdl_backend::PcmFormat{}, &pcm));
    EXPECT_TRUE(pcm.empty());
    EXPECT_FALSE(sdl_backend::decode_mp3({}, sdl_backend::PcmFormat{}, &pcm));
}

}  // namespace
