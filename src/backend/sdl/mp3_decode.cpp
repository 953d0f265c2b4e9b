#include "backend/sdl/mp3_decode.h"

#include <mpg123.h>
#include <sys/types.h>

#include <cstring>

namespace sdl_backend {

namespace {

constexpr std::size_t READ_BLOCK = std::size_t{64} * 1024;  // bytes of PCM per mpg123_read

// mpg123 reads the file from memory as it would from disk (so the gapless
// trimming at the end of the stream works as for a file).
struct MemoryFile {
    const std::vector<char>* bytes;
    off_t position;
};

mpg123_ssize_t read_memory(void* handle, void* buffer, size_t count) {
    MemoryFile* file = static_cast<MemoryFile*>(handle);
    const off_t left = static_cast<off_t>(file->bytes->size()) - file->position;
    const size_t taken = left <= 0 ? 0 : (static_cast<size_t>(left) < count ? static_cast<size_t>(left) : count);
    if (taken > 0) std::memcpy(buffer, file->bytes->data() + file->position, taken);
    file->position += static_cast<off_t>(taken);
    return static_cast<mpg123_ssize_t>(taken);
}

off_t seek_memory(void* handle, off_t offset, int whence) {
    MemoryFile* file = static_cast<MemoryFile*>(handle);
    off_t base = 0;
    if (whence == SEEK_CUR) base = file->position;
    if (whence == SEEK_END) base = static_cast<off_t>(file->bytes->size());
    const off_t target = base + offset;
    if (target < 0 || target > static_cast<off_t>(file->bytes->size())) return -1;
    file->position = target;
    return target;
}

// mpg123 starts once per process; mpg123_init is safe to call again.
bool start_mpg123() {
    static const bool started = mpg123_init() == MPG123_OK;
    return started;
}

// Signed 16-bit PCM at the file's own rate and channel count.
bool decode_native(const std::vector<char>& bytes, std::vector<Uint8>* pcm, long* rate, int* channels) {
    if (!start_mpg123()) return false;
    int error = MPG123_OK;
    mpg123_handle* decoder = mpg123_new(nullptr, &error);
    if (decoder == nullptr) return false;
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    // Any rate and channel count, always 16-bit samples.
    mpg123_format_none(decoder);
    const long* rates = nullptr;
    size_t rate_count = 0;
    mpg123_rates(&rates, &rate_count);
    for (size_t i = 0; i < rate_count; ++i)
        mpg123_format(decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    MemoryFile file{&bytes, 0};
    bool decoded = mpg123_replace_reader_handle(decoder, read_memory, seek_memory, nullptr) == MPG123_OK &&
                   mpg123_open_handle(decoder, &file) == MPG123_OK;
    int encoding = 0;
    *rate = 0;
    *channels = 0;
    while (decoded) {
        const std::size_t start = pcm->size();
        pcm->resize(start + READ_BLOCK);
        size_t got = 0;
        const int result = mpg123_read(decoder, pcm->data() + start, READ_BLOCK, &got);
        pcm->resize(start + got);
        if (result == MPG123_NEW_FORMAT || (result == MPG123_OK && *rate == 0)) {
            mpg123_getformat(decoder, rate, channels, &encoding);
        }
        if (result == MPG123_DONE) break;
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT) decoded = false;
    }
    mpg123_close(decoder);
    mpg123_delete(decoder);
    return decoded && *rate > 0 && *channels > 0 && !pcm->empty();
}

}  // namespace

bool decode_mp3(const std::vector<char>& bytes, const PcmFormat& target, std::vector<Uint8>* pcm) {
    pcm->clear();
    std::vector<Uint8> native;
    long rate = 0;
    int channels = 0;
    if (!decode_native(bytes, &native, &rate, &channels)) return false;

    // SDL_ConvertAudio, not an SDL_AudioStream: in SDL 2.26 a resampling
    // stream loses the last 1024 frames at its flush.
    SDL_AudioCVT converter;
    const int needed = SDL_BuildAudioCVT(&converter, AUDIO_S16SYS, static_cast<Uint8>(channels), static_cast<int>(rate),
                                         target.format, static_cast<Uint8>(target.channels), target.rate);
    if (needed < 0) return false;
    if (needed == 0) {
        pcm->swap(native);
    } else {
        converter.len = static_cast<int>(native.size());
        pcm->resize(native.size() * static_cast<std::size_t>(converter.len_mult));
        std::memcpy(pcm->data(), native.data(), native.size());
        converter.buf = pcm->data();
        if (SDL_ConvertAudio(&converter) != 0) {
            pcm->clear();
            return false;
        }
        pcm->resize(static_cast<std::size_t>(converter.len_cvt));
    }
    // Whole frames only: the mixer refuses a chunk that ends inside a frame.
    const std::size_t frame = static_cast<std::size_t>(SDL_AUDIO_BITSIZE(target.format) / 8 * target.channels);
    pcm->resize(pcm->size() - pcm->size() % frame);
    return !pcm->empty();
}

}  // namespace sdl_backend
