// MP3 bytes to PCM in the mixer's format, on any thread.
//
// SDL_mixer's own MP3 loading holds the mixer's lock for the whole decode
// (the sound in play stutters and every play call waits), so the sound
// module decodes with mpg123 itself, off the main thread, and hands the
// mixer finished PCM. mpg123 honours LAME's gapless header: a loop made from
// a LAME-encoded file plays without a gap.
#pragma once

#include <SDL.h>

#include <vector>

namespace sdl_backend {

// The mixer's output format (from Mix_QuerySpec).
struct PcmFormat {
    int rate = 44100;  // frames per second
    SDL_AudioFormat format = AUDIO_S16SYS;
    int channels = 2;
};

// Decodes a whole MP3 file held in `bytes` into `pcm`, converted to `target`.
// False (and `pcm` empty) when the bytes are no MP3 that mpg123 can decode.
bool decode_mp3(const std::vector<char>& bytes, const PcmFormat& target, std::vector<Uint8>* pcm);

}  // namespace sdl_backend
