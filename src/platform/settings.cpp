// The player's remembered settings: reading, checking and rewriting the INI
// file. See settings.h for the file's shape and what a fault in it means.
#include "platform/settings.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/files.h"
#include "platform/platform.h"

namespace platform {

namespace {

enum class Kind { FLAG, NUMBER, TEXT };

// Every key the game knows, in the order a fresh file lists them.
struct Key {
    const char* section;
    const char* name;
    Kind kind;
    int lowest;  // NUMBER only: the range values are clamped to
    int highest;
    bool Settings::*flag;
    int Settings::*number;
    std::string Settings::*text = nullptr;
};
constexpr Key KEYS[] = {
    {"window", "fullscreen", Kind::FLAG, 0, 1, &Settings::fullscreen, nullptr},
    {"window", "width", Kind::NUMBER, MIN_WINDOW_WIDTH, MAX_WINDOW_SIDE, nullptr, &Settings::window_width},
    {"window", "height", Kind::NUMBER, MIN_WINDOW_HEIGHT, MAX_WINDOW_SIDE, nullptr, &Settings::window_height},
    {"sound", "mute", Kind::FLAG, 0, 1, &Settings::muted, nullptr},
    {"sound", "volume", Kind::NUMBER, 0, VOLUME_STEPS, nullptr, &Settings::volume},
    {"world", "server", Kind::TEXT, 0, 0, nullptr, nullptr, &Settings::world_server},
};
constexpr const char* SECTIONS[] = {"window", "sound", "world"};
constexpr const char* FRESH_FILE_HEADER =
    "# Varnholt's settings: rewritten by the game, safe to edit while it is closed.";

std::string trimmed(const std::string& text) {
    const char* blanks = " \t";
    const std::string::size_type first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    const std::string::size_type last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool same_word(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Control bytes (other than a tab) never belong in a settings file: a line
// holding one is a fragment of something else.
bool has_control_bytes(const std::string& line) {
    return std::any_of(line.begin(), line.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    });
}

// The section a "[name]" line opens, or "" when the line is no section line.
std::string section_name(const std::string& line) {
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::string();
    return trimmed(line.substr(1, line.size() - 2));
}

bool is_comment(const std::string& line) { return line.empty() || line[0] == '#' || line[0] == ';'; }

const Key* find_key(const std::string& section, const std::string& name) {
    for (const Key& key : KEYS) {
        if (same_word(section, key.section) && same_word(name, key.name)) return &key;
    }
    return nullptr;
}

bool parse_flag(const std::string& value, bool* flag) {
    for (const char* yes : {"1", "true", "yes", "on"}) {
        if (same_word(value, yes)) {
            *flag = true;
            return true;
        }
    }
    for (const char* no : {"0", "false", "no", "off"}) {
        if (same_word(value, no)) {
            *flag = false;
            return true;
        }
    }
    return false;
}

// A whole decimal number, sign allowed; beyond the range of long it reads
// as the nearest long (and is clamped later like any value out of range).
bool parse_number(const std::string& value, long* number) {
    if (value.empty()) return false;
    char* stop = nullptr;
    *number = std::strtol(value.c_str(), &stop, 10);
    return stop != value.c_str() && *stop == '\0';
}

// One key's value into `values`; false with the reason in `why` when the
// value is nonsense or was out of range (then clamped).
bool apply_value(const Key& key, const std::string& value, Settings* values, std::string* why) {
    if (key.kind == Kind::TEXT) {
        values->*key.text = value;  // its owner judges it (a bad address sends nothing)
        return true;
    }
    if (key.kind == Kind::FLAG) {
        if (parse_flag(value, &(values->*key.flag))) return true;
        *why = std::string("'") + key.name + "' is not 0 or 1";
        return false;
    }
    long number = 0;
    if (!parse_number(value, &number)) {
        *why = std::string("'") + key.name + "' is not a whole number";
        return false;
    }
    const long clamped = std::clamp<long>(number, key.lowest, key.highest);
    values->*key.number = static_cast<int>(clamped);
    if (clamped == number) return true;
    *why = std::string("'") + key.name + "' out of range, " + std::to_string(clamped) + " used";
    return false;
}

std::string value_text(const Key& key, const Settings& values) {
    if (key.kind == Kind::TEXT) return values.*key.text;
    if (key.kind == Kind::FLAG) return values.*key.flag ? "1" : "0";
    return std::to_string(values.*key.number);
}

std::string key_line(const Key& key, const Settings& values) {
    const std::string value = value_text(key, values);
    return std::string(key.name) + (value.empty() ? " =" : " = " + value);
}

void note_problem(SettingsFile* file, int line_number, const std::string& why) {
    if (file->problems++ == 0) file->problem = "line " + std::to_string(line_number) + ": " + why;
}

// Makes every missing folder on the way to `folder`.
bool make_folders(const std::string& folder) {
    for (std::string::size_type slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

void warn(const std::string& path, const std::string& what) {
    std::fprintf(stderr, "Varnholt: settings file %s: %s\n", path.c_str(), what.c_str());
}

}  // namespace

SettingsFile parse_settings(const std::string& text) {
    SettingsFile file;
    std::string section;
    int line_number = 0;
    std::string::size_type start = 0;
    while (start < text.size()) {
        std::string::size_type stop = text.find('\n', start);
        if (stop == std::string::npos) stop = text.size();
        std::string raw = text.substr(start, stop - start);
        start = stop + 1;
        ++line_number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::string line = trimmed(raw);
        if (has_control_bytes(line)) {
            note_problem(&file, line_number, "not a setting");
            continue;
        }
        if (is_comment(line)) {
            file.lines.push_back(raw);
            continue;
        }
        if (line.front() == '[') {
            section = section_name(line);
            if (section.empty()) {
                note_problem(&file, line_number, "not a section");
                continue;
            }
            file.lines.push_back(raw);
            continue;
        }
        const std::string::size_type equals = line.find('=');
        const std::string name = equals == std::string::npos ? std::string() : trimmed(line.substr(0, equals));
        if (name.empty()) {
            note_problem(&file, line_number, "not a setting");
            continue;
        }
        file.lines.push_back(raw);
        const Key* key = find_key(section, name);
        std::string why;
        if (key != nullptr && !apply_value(*key, trimmed(line.substr(equals + 1)), &file.values, &why)) {
            note_problem(&file, line_number, why);
        }
    }
    return file;
}

std::string format_settings(const SettingsFile& file, const Settings& values) {
    std::vector<std::string> out;
    if (file.lines.empty()) out.push_back(FRESH_FILE_HEADER);
    bool written[std::size(KEYS)] = {};
    // Where each known section's missing keys go: after its last setting.
    std::string::size_type section_end[std::size(SECTIONS)];
    bool section_seen[std::size(SECTIONS)] = {};
    int current = -1;  // the known section being read, or -1
    std::string section;
    for (const std::string& raw : file.lines) {
        const std::string line = trimmed(raw);
        if (!line.empty() && line.front() == '[') {
            section = section_name(line);
            current = -1;
            for (std::size_t s = 0; s < std::size(SECTIONS); ++s) {
                if (same_word(section, SECTIONS[s]) && !section_seen[s]) {
                    current = static_cast<int>(s);
                    section_seen[s] = true;
                }
            }
            out.push_back(raw);
            if (current >= 0) section_end[current] = out.size();
            continue;
        }
        const std::string::size_type equals = line.find('=');
        const Key* key = is_comment(line) || equals == std::string::npos
                             ? nullptr
                             : find_key(section, trimmed(line.substr(0, equals)));
        if (key == nullptr) {
            out.push_back(raw);
        } else if (!written[key - KEYS]) {
            // A known key is written once, where it first stood.
            written[key - KEYS] = true;
            out.push_back(key_line(*key, values));
        }
        if (current >= 0 && !is_comment(line)) section_end[current] = out.size();
    }
    // A text left empty needs no line: the file names a server only where
    // the player wrote one.
    for (std::size_t k = 0; k < std::size(KEYS); ++k)
        if (KEYS[k].kind == Kind::TEXT && (values.*KEYS[k].text).empty()) written[k] = true;
    // The keys still missing: into their section where it exists (the last
    // section first, so earlier positions stay put), else a new section.
    auto missing_keys = [&](std::size_t s) {
        std::vector<std::string> missing;
        for (std::size_t k = 0; k < std::size(KEYS); ++k) {
            if (!written[k] && same_word(KEYS[k].section, SECTIONS[s])) missing.push_back(key_line(KEYS[k], values));
        }
        return missing;
    };
    for (std::size_t s = std::size(SECTIONS); s-- > 0;) {
        if (!section_seen[s]) continue;
        const std::vector<std::string> missing = missing_keys(s);
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(section_end[s]), missing.begin(), missing.end());
    }
    for (std::size_t s = 0; s < std::size(SECTIONS); ++s) {
        const std::vector<std::string> missing = missing_keys(s);
        if (section_seen[s] || missing.empty()) continue;
        if (!out.empty() && !trimmed(out.back()).empty() && out.size() > 1) out.push_back("");
        out.push_back(std::string("[") + SECTIONS[s] + "]");
        out.insert(out.end(), missing.begin(), missing.end());
    }
    std::string text;
    for (const std::string& line : out) text += line + "\n";
    return text;
}

std::string settings_path() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return std::string(config) + "/varnholt/settings.ini";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/varnholt/settings.ini";
    return std::string();
}

SettingsFile load_settings(const std::string& path) {
    if (path.empty()) {
        std::fprintf(stderr,
                     "Varnholt: no settings file (neither XDG_CONFIG_HOME nor HOME is set); using the defaults\n");
        return SettingsFile();
    }
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) {
        const bool missing = errno == ENOENT;
        warn(path, missing ? "not there yet; using the defaults"
                           : std::string(std::strerror(errno)) + "; using the defaults");
        return SettingsFile();
    }
    std::string text(static_cast<std::size_t>(MAX_SETTINGS_BYTES) + 1, '\0');
    const std::size_t got = std::fread(&text[0], 1, text.size(), stream);
    const bool failed = std::ferror(stream) != 0;
    const int error = errno;
    std::fclose(stream);
    if (failed) {
        warn(path, std::string(std::strerror(error)) + "; using the defaults");
        return SettingsFile();
    }
    if (got > static_cast<std::size_t>(MAX_SETTINGS_BYTES)) {
        warn(path, "larger than any settings file; using the defaults");
        return SettingsFile();
    }
    text.resize(got);
    SettingsFile file = parse_settings(text);
    if (file.problems > 0) {
        std::string what = file.problem;
        if (file.problems > 1) what += " (and " + std::to_string(file.problems - 1) + " more)";
        warn(path, what + "; the defaults are used for what could not be read");
    }
    return file;
}

int save_settings(const std::string& path, const SettingsFile& file, const Settings& values) {
    if (path.empty()) return -1;
    const std::string text = format_settings(file, values);
    // The player's settings are no answer the game reads: written untaped, so
    // a change made during a recorded run leaves its replay as it was.
    if (!make_folders(files::folder_of(path)) || files::replace_whole(path.c_str(), text.data(), text.size()) != 0) {
        warn(path, "cannot be written; the settings of this run are not remembered");
        return -1;
    }
    return 0;
}

}  // namespace platform
