// Whole files, shared by both backends: reading one in (the ranking, the
// sounds, a replay), and the game's own reads and writes of the ranking, which
// go on the run's tape (tape.h); the sounds' and replays' do not. The safe
// save and the replay folder's housekeeping differ by OS: files_posix.cpp.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/platform.h"
#include "platform/tape.h"

namespace {

thread_local files::Failure last;

}  // namespace

namespace files {

const Failure& last_failure() { return last; }

bool note_failure(int error, const char* text) {
    last.error = error;
    last.text = text != nullptr ? text : std::strerror(error);
    return false;
}

std::string folder_of(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool read_into(const char* path, std::vector<char>& contents, std::size_t limit) {
    std::FILE* file = open_file(path, "rb");
    if (file == nullptr) return false;
    char block[65536];
    std::size_t got = 0;
    while (limit > 0 && (got = std::fread(block, 1, std::min(sizeof block, limit), file)) > 0) {
        contents.insert(contents.end(), block, block + got);
        limit -= got;
    }
    const bool whole = std::ferror(file) == 0 || note_failure(errno);
    std::fclose(file);
    return whole;
}

int read_whole(const char* path, std::string* contents, std::size_t limit) {
    std::vector<char> bytes;
    // One byte past the limit tells a file that is too long.
    const std::size_t asked = limit == SIZE_MAX ? limit : limit + 1;
    if (!read_into(path, bytes, asked)) return -1;
    if (bytes.size() > limit) {
        note_failure(EFBIG, ("larger than " + std::to_string(limit) + " bytes").c_str());
        return -1;
    }
    contents->assign(bytes.begin(), bytes.end());
    return 0;
}

}  // namespace files

namespace platform {

// A replay played back neither reads nor writes: it gets the recorded
// results. A recorded failure ends the game (status 1) where no replay is
// saved, so a replay that holds one was not made by the game: it departs.
bool read_file(const char* path, std::vector<char>& contents, std::size_t limit) {
    std::string read;
    if (!tape::playing()) {
        std::vector<char> bytes;
        const bool ok = files::read_into(path, bytes, limit);
        read.assign(bytes.begin(), bytes.end());
        if (tape::file_read(ok ? 0 : -1, &read) != 0) return false;
    } else if (tape::file_read(0, &read) != 0) {
        tape::depart();
    }
    contents.insert(contents.end(), read.begin(), read.end());
    return true;
}

const char* file_failure_reason() { return files::last_failure().text.c_str(); }

int replace_file(const char* path, const char* bytes, std::size_t length) {
    if (!tape::playing()) return tape::number(tape::FILE_WRITE, files::replace_whole(path, bytes, length));
    if (tape::number(tape::FILE_WRITE, 0) != 0) tape::depart();
    return 0;
}

}  // namespace platform
