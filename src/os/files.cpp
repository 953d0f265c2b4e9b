// Whole files, shared by every backend: reading one in (the ranking, the
// sounds, a replay). Plain file operations only: the door (door.cpp) puts the
// game's own reads and writes of the ranking on the run's tape. The safe save
// and the replay folder's housekeeping differ by OS: files_posix.cpp.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "os/files.h"
#include "platform/platform.h"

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

std::string whole_stream(std::FILE* file) {
    std::string held;
    std::rewind(file);
    char block[4096];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) held.append(block, got);
    return held;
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

const char* file_failure_reason() { return files::last_failure().text.c_str(); }

}  // namespace platform
