// Sounds: MP3 files decoded whole into SDL_mixer chunks, each sound with
// playback channels of its own.
//
// Decoding a minute of stereo MP3 takes about 160 ms here, so the music
// would make start-up slow: load_sound() reads the file, hands it to one
// decoding thread (mp3_decode.h, which keeps off the mixer's lock) and
// returns the handle at once. A play asked for while the
// sound is still decoding starts as soon as the decode is done (and the
// sound counts as playing meanwhile, so the game's cues do not start it
// twice).
#include <SDL.h>
#include <SDL_mixer.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/sdl/mp3_decode.h"
#include "backend/sdl/sdl_backend.h"
#include "backend/sdl/sdl_diagnostics.h"
#include "os/background.h"
#include "os/files.h"
#include "os/places.h"
#include "platform/platform.h"

namespace sdl_backend {

namespace {

constexpr int AUDIO_RATE = 44100;          // samples per second
constexpr int AUDIO_CHUNK_SAMPLES = 1024;  // device buffer, about 23 ms
constexpr int MAX_BUFFERS = 16;            // playback channels one sound may have
// Channels made at start-up, enough for the game's eight sounds. Making more
// takes the mixer's lock, which a decode in progress can hold for a while.
constexpr int FIRST_CHANNELS = 32;

enum class Decode { PENDING, DONE, FAILED };

struct Sound {
    Mix_Chunk* chunk = nullptr;
    Decode decode = Decode::PENDING;
    int first_channel = 0;  // its channels are first_channel .. first_channel + channels - 1
    int channels = 0;
    int next = 0;          // the channel the next play takes, counted from first_channel
    int waiting_play = 0;  // play type asked for while decoding, 0 for none
};

// The decoding thread's side: files in, chunks out.
struct DecodeJob {
    int handle;
    std::vector<char> bytes;
};
struct DecodeResult {
    int handle;
    Uint8* samples;  // SDL_malloc'ed PCM in the mixer's format; nullptr when the decode failed
    Uint32 length;   // bytes
};
struct Decoder {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<DecodeJob> jobs;
    std::vector<DecodeResult> results;
    int unfinished = 0;  // jobs queued or being decoded
    bool stopping = false;
    PcmFormat format;  // the mixer's, set before the thread starts

    // The game may end the process with exit() while the thread still runs
    // (an unreadable ranking file ends it with status 1 at once): stop and
    // join it then, since a running std::thread destroyed at exit aborts.
    ~Decoder() {
        if (!thread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
            jobs.clear();
        }
        wake.notify_all();
        thread.join();
    }
};

bool audio_open = false;
std::vector<Sound> sounds;  // indexed by handle
int channels_in_use = 0;
Decoder decoder;

// Decodes on the decoding thread, into memory that the chunk will own (so
// the main thread only wraps it).
DecodeResult decode_file(const DecodeJob& job) {
    DecodeResult result{job.handle, nullptr, 0};
    std::vector<Uint8> pcm;
    if (!decode_mp3(job.bytes, decoder.format, &pcm)) return result;
    result.samples = static_cast<Uint8*>(SDL_malloc(pcm.size()));
    if (result.samples == nullptr) return result;
    SDL_memcpy(result.samples, pcm.data(), pcm.size());
    result.length = static_cast<Uint32>(pcm.size());
    return result;
}

void decode_files() {
    std::unique_lock<std::mutex> lock(decoder.mutex);
    for (;;) {
        decoder.wake.wait(lock, [] { return decoder.stopping || !decoder.jobs.empty(); });
        if (decoder.stopping) return;
        DecodeJob job = std::move(decoder.jobs.front());
        decoder.jobs.pop_front();
        lock.unlock();
        const DecodeResult result = decode_file(job);
        lock.lock();
        decoder.results.push_back(result);
        decoder.unfinished -= 1;
        decoder.wake.notify_all();
    }
}

void start_channels(Sound& sound, int play_type) {
    const int channel = sound.first_channel + sound.next;
    sound.next = (sound.next + 1) % sound.channels;
    // A busy channel starts over: the oldest of the sound's plays gives way.
    Mix_PlayChannel(channel, sound.chunk, play_type == platform::PLAY_LOOP ? -1 : 0);
}

// A chunk that owns the decoded PCM (Mix_FreeChunk frees it).
Mix_Chunk* make_chunk(const DecodeResult& result) {
    if (result.samples == nullptr) return nullptr;
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(result.samples, result.length);
    if (chunk == nullptr) {
        SDL_free(result.samples);
        return nullptr;
    }
    chunk->allocated = 1;
    return chunk;
}

// Without threads (the browser) the queue is decoded on the frame: one
// sound a message pump, or all of them where the caller waits for them.
void decode_on_frame(bool all) {
    while (!decoder.jobs.empty()) {
        const DecodeJob job = std::move(decoder.jobs.front());
        decoder.jobs.pop_front();
        decoder.results.push_back(decode_file(job));
        decoder.unfinished -= 1;
        if (!all) return;
    }
}

// Takes the finished decodes into the sound table, starting waiting plays.
void collect_decodes() {
    std::vector<DecodeResult> finished;
    {
        std::lock_guard<std::mutex> lock(decoder.mutex);
        finished.swap(decoder.results);
    }
    for (const DecodeResult& result : finished) {
        Sound& sound = sounds[result.handle];
        sound.chunk = make_chunk(result);
        sound.decode = sound.chunk != nullptr ? Decode::DONE : Decode::FAILED;
        if (sound.decode == Decode::DONE && sound.waiting_play != 0) start_channels(sound, sound.waiting_play);
        sound.waiting_play = 0;
    }
}

Sound* sound_of(int handle) {
    if (!audio_open || handle < 0 || static_cast<std::size_t>(handle) >= sounds.size()) return nullptr;
    collect_decodes();
    return &sounds[handle];
}

// Mix_Playing also counts a paused channel; the game asks whether it sounds.
bool channel_sounds(int channel) { return Mix_Playing(channel) != 0 && Mix_Paused(channel) == 0; }

}  // namespace

void open_sound() {
    if (Mix_OpenAudio(AUDIO_RATE, MIX_DEFAULT_FORMAT, 2, AUDIO_CHUNK_SAMPLES) != 0) {
        // No audio device: the game goes on silently, every load gives -1.
        audio_open = false;
        return;
    }
    audio_open = true;
    Mix_AllocateChannels(FIRST_CHANNELS);
    Uint16 format = AUDIO_S16SYS;
    Mix_QuerySpec(&decoder.format.rate, &format, &decoder.format.channels);
    decoder.format.format = format;
    channels_in_use = 0;
    decoder.stopping = false;
    decoder.unfinished = 0;
    if (background::has_threads()) decoder.thread = std::thread(decode_files);
}

void close_sound() {
    if (!audio_open) return;
    {
        std::lock_guard<std::mutex> lock(decoder.mutex);
        decoder.stopping = true;
        decoder.jobs.clear();
    }
    decoder.wake.notify_all();
    if (decoder.thread.joinable()) decoder.thread.join();
    Mix_HaltChannel(-1);
    collect_decodes();
    for (Sound& sound : sounds) {
        if (sound.chunk != nullptr) Mix_FreeChunk(sound.chunk);
    }
    sounds.clear();
    channels_in_use = 0;
    Mix_CloseAudio();
    audio_open = false;
}

void pause_sounds(bool paused) {
    if (!audio_open) return;
    if (paused) {
        Mix_Pause(-1);
    } else {
        Mix_Resume(-1);
    }
}

// Mix_MasterVolume scales every channel as it is mixed: the channels go on
// playing at volume 0, so a muted loop keeps its place.
void set_sound_output(bool muted, int volume) {
    if (!audio_open) return;
    const int level =
        muted ? 0 : SDL_clamp(volume, 0, settings::VOLUME_STEPS) * MIX_MAX_VOLUME / settings::VOLUME_STEPS;
    Mix_MasterVolume(level);
}

void start_decoded_sounds() {
    if (!background::has_threads()) decode_on_frame(false);
    if (audio_open) collect_decodes();
}

void wait_for_sound_decodes() {
    if (!audio_open) return;
    if (!background::has_threads()) decode_on_frame(true);
    {
        std::unique_lock<std::mutex> lock(decoder.mutex);
        decoder.wake.wait(lock, [] { return decoder.unfinished == 0; });
    }
    collect_decodes();
}

std::size_t decoded_sound_bytes() {
    std::size_t total = 0;
    for (const Sound& sound : sounds) {
        if (sound.chunk != nullptr) total += sound.chunk->alen;
    }
    return total;
}

}  // namespace sdl_backend

namespace platform {

using namespace sdl_backend;

int load_sound(const char* path, int buffers, int) {
    if (!audio_open || path == nullptr) return NO_HANDLE;
    std::vector<char> bytes;
    if (!files::read_into(places::game_file(path).c_str(), bytes) || bytes.empty())
        return NO_HANDLE;  // untaped: no run reads it

    Sound sound;
    sound.first_channel = channels_in_use;
    sound.channels = SDL_clamp(buffers, 1, MAX_BUFFERS);
    channels_in_use += sound.channels;
    if (channels_in_use > Mix_AllocateChannels(-1)) Mix_AllocateChannels(channels_in_use + FIRST_CHANNELS);
    const int handle = static_cast<int>(sounds.size());
    sounds.push_back(sound);
    {
        std::lock_guard<std::mutex> lock(decoder.mutex);
        decoder.jobs.push_back(DecodeJob{handle, std::move(bytes)});
        decoder.unfinished += 1;
    }
    decoder.wake.notify_all();
    return handle;
}

// Play type 3 loops for ever, any other plays once. A chunk always plays
// from its beginning, so `restart` changes nothing.
int play_sound(int handle, int play_type, int) {
    Sound* sound = sound_of(handle);
    if (sound == nullptr || sound->decode == Decode::FAILED) return -1;
    if (sound->decode == Decode::PENDING) {
        sound->waiting_play = play_type;
        return 0;
    }
    start_channels(*sound, play_type);
    return 0;
}

int is_sound_playing(int handle) {
    Sound* sound = sound_of(handle);
    if (sound == nullptr) return -1;
    if (sound->waiting_play != 0) return 1;
    if (sound->decode != Decode::DONE) return 0;
    for (int i = 0; i < sound->channels; ++i) {
        if (channel_sounds(sound->first_channel + i)) return 1;
    }
    return 0;
}

int stop_sound(int handle) {
    Sound* sound = sound_of(handle);
    if (sound == nullptr) return -1;
    sound->waiting_play = 0;
    for (int i = 0; i < sound->channels; ++i) Mix_HaltChannel(sound->first_channel + i);
    return 0;
}

}  // namespace platform
