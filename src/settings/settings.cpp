// The player's remembered settings: reading, checking and rewriting the INI
// file. See settings.h for the file's shape and what a fault in it means.
#include "settings/settings.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "os/files.h"
#include "os/places.h"
#include "os/private_files.h"
#include "platform/platform.h"

namespace settings {

namespace {

enum class Kind { FLAG, NUMBER, TEXT };

// Every key the game knows, in the order a fresh file lists them.
struct Key {
    const char* section;
    const char* name;
    Kind kind;
    int lowest;  // NUMBER only: the range values are clamped to
    int highest;
    bool Values::*flag;
    int Values::*number;
    std::string Values::*text = nullptr;
};
constexpr Key KEYS[] = {
    {"window", "fullscreen", Kind::FLAG, 0, 1, &Values::fullscreen, nullptr},
    {"window", "width", Kind::NUMBER, MIN_WINDOW_WIDTH, MAX_WINDOW_SIDE, nullptr, &Values::window_width},
    {"window", "height", Kind::NUMBER, MIN_WINDOW_HEIGHT, MAX_WINDOW_SIDE, nullptr, &Values::window_height},
    {"sound", "mute", Kind::FLAG, 0, 1, &Values::muted, nullptr},
    {"sound", "volume", Kind::NUMBER, 0, VOLUME_STEPS, nullptr, &Values::volume},
    {"world", "server", Kind::TEXT, 0, 0, nullptr, nullptr, &Values::world_server},
};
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

// The sections of the known keys, in the order a fresh file lists them.
std::vector<std::string> known_sections() {
    std::vector<std::string> sections;
    for (const Key& key : KEYS) {
        if (std::find(sections.begin(), sections.end(), key.section) == sections.end())
            sections.emplace_back(key.section);
    }
    return sections;
}

const Key* find_key(const std::string& section, const std::string& name) {
    for (const Key& key : KEYS) {
        if (same_word(section, key.section) && same_word(name, key.name)) return &key;
    }
    return nullptr;
}

// One line as the game reads it.
struct Line {
    enum Type { BLANK_OR_COMMENT, SECTION, SETTING, NONSENSE } type = BLANK_OR_COMMENT;
    std::string name;            // SECTION: the section it opens; SETTING: the key's name as written
    std::string value;           // SETTING: the value, without blanks or a trailing comment
    std::string comment;         // SETTING: a trailing comment with the blanks before it ("  ; note")
    bool opens_section = false;  // a "[" line, broken or not: it ends the section before it
    bool cr = false;             // the line ended in CR LF
    std::string why;             // NONSENSE: what is wrong
};

// A comment after a value starts with ';' or '#' at the value's start or
// after a blank, so a '#' inside a value (an address's fragment) stays.
std::string::size_type comment_start(const std::string& text) {
    for (std::string::size_type at = 0; at < text.size(); ++at) {
        const bool marker = text[at] == ';' || text[at] == '#';
        if (marker && (at == 0 || text[at - 1] == ' ' || text[at - 1] == '\t')) return at;
    }
    return std::string::npos;
}

Line read_line(std::string raw) {
    Line line;
    line.cr = !raw.empty() && raw.back() == '\r';
    if (line.cr) raw.pop_back();
    const std::string text = trimmed(raw);
    if (has_control_bytes(text)) {
        line.type = Line::NONSENSE;
        line.why = "not a setting";
    } else if (text.empty() || text[0] == '#' || text[0] == ';') {
        line.type = Line::BLANK_OR_COMMENT;
    } else if (text[0] == '[') {
        line.opens_section = true;
        line.type = text.size() >= 2 && text.back() == ']' ? Line::SECTION : Line::NONSENSE;
        if (line.type == Line::SECTION) line.name = trimmed(text.substr(1, text.size() - 2));
        if (line.name.empty()) {
            line.type = Line::NONSENSE;
            line.why = "not a section";
        }
    } else {
        const std::string::size_type equals = text.find('=');
        if (equals != std::string::npos) line.name = trimmed(text.substr(0, equals));
        if (line.name.empty()) {
            line.type = Line::NONSENSE;
            line.why = "not a setting";
            return line;
        }
        line.type = Line::SETTING;
        std::string value = text.substr(equals + 1);
        const std::string::size_type comment = comment_start(value);
        if (comment != std::string::npos) {
            const std::string::size_type blanks = value.find_last_not_of(" \t", comment == 0 ? 0 : comment - 1);
            const std::string::size_type kept = comment == 0 || blanks == std::string::npos ? 0 : blanks + 1;
            line.comment = value.substr(kept);
            value.resize(kept);
        }
        line.value = trimmed(value);
    }
    return line;
}

// The file's text as lines without their LF; *ends_in_line_end false when
// the last line has none.
std::vector<std::string> split_lines(const std::string& text, bool* ends_in_line_end) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size()) {
        std::string::size_type stop = text.find('\n', start);
        if (stop == std::string::npos) stop = text.size();
        lines.push_back(text.substr(start, stop - start));
        start = stop + 1;
    }
    *ends_in_line_end = text.empty() || text.back() == '\n';
    return lines;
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
bool apply_value(const Key& key, const std::string& value, Values* values, std::string* why) {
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

std::string value_text(const Key& key, const Values& values) {
    if (key.kind == Kind::TEXT) return values.*key.text;
    if (key.kind == Kind::FLAG) return values.*key.flag ? "1" : "0";
    return std::to_string(values.*key.number);
}

std::string key_line(const Key& key, const Values& values, const std::string& comment = std::string()) {
    const std::string value = value_text(key, values);
    return std::string(key.name) + (value.empty() ? " =" : " = " + value) + comment;
}

void note_problem(File* file, int line_number, const std::string& why) {
    if (file->problems++ == 0) file->problem = "line " + std::to_string(line_number) + ": " + why;
}

// Makes every missing folder on the way to `folder`, readable by the player
// alone (private_files.h has the one per OS).
bool make_folders(const std::string& folder) { return private_files::make_private_folders(folder); }

void warn(const std::string& path, const std::string& what) {
    std::fprintf(stderr, "Varnholt: settings file %s: %s\n", platform::shown_path(path).c_str(), what.c_str());
}

}  // namespace

File parse(const std::string& text) {
    File file;
    file.lines = split_lines(text, &file.ends_in_line_end);
    std::string section;
    int line_number = 0;
    for (const std::string& raw : file.lines) {
        ++line_number;
        const Line line = read_line(raw);
        if (line.type == Line::NONSENSE) note_problem(&file, line_number, line.why);
        // A broken section line ends the section before it: what follows
        // belongs to no section the game knows.
        if (line.opens_section) section = line.name;
        if (line.type != Line::SETTING) continue;
        const Key* key = find_key(section, line.name);
        std::string why;
        if (key != nullptr && !apply_value(*key, line.value, &file.values, &why)) note_problem(&file, line_number, why);
    }
    return file;
}

std::string format(const File& file, const Values& values) {
    const std::vector<std::string> sections = known_sections();
    std::vector<std::string> out;
    // A line the game adds ends as this OS's text files do (CR LF on
    // Windows); a line that stood keeps its own end.
    const std::string cr = std::string(platform::text_line_end()) == "\r\n" ? "\r" : "";
    if (file.lines.empty()) out.push_back(FRESH_FILE_HEADER + cr);
    bool written[std::size(KEYS)] = {};
    // Where each known section's missing keys go: after its last setting.
    std::vector<std::size_t> section_end(sections.size());
    std::vector<bool> section_seen(sections.size());
    int current = -1;  // the known section being read, or -1
    std::string section;
    for (const std::string& raw : file.lines) {
        const Line line = read_line(raw);
        if (line.opens_section) {
            section = line.name;
            current = -1;
            for (std::size_t s = 0; s < sections.size(); ++s) {
                if (same_word(section, sections[s].c_str()) && !section_seen[s]) {
                    current = static_cast<int>(s);
                    section_seen[s] = true;
                }
            }
            out.push_back(raw);
            if (current >= 0) section_end[current] = out.size();
            continue;
        }
        const Key* key = line.type == Line::SETTING ? find_key(section, line.name) : nullptr;
        if (key == nullptr) {
            out.push_back(raw);  // every line the game does not read, exactly as it stood
        } else if (!written[key - KEYS]) {
            // A known key is written once, where it first stood; a later
            // repeat would overrule it at the next read, so it goes.
            written[key - KEYS] = true;
            out.push_back(key_line(*key, values, line.comment) + (line.cr ? "\r" : ""));
        }
        if (current >= 0 && line.type != Line::BLANK_OR_COMMENT) section_end[current] = out.size();
    }
    bool appended = false;  // something now stands behind the file's last line
    // A text left empty needs no line: the file names a server only where
    // the player wrote one.
    for (std::size_t k = 0; k < std::size(KEYS); ++k)
        if (KEYS[k].kind == Kind::TEXT && (values.*KEYS[k].text).empty()) written[k] = true;
    // The keys still missing: into their section where it exists (the last
    // section first, so earlier positions stay put), else a new section.
    auto missing_keys = [&](std::size_t s) {
        std::vector<std::string> missing;
        for (std::size_t k = 0; k < std::size(KEYS); ++k) {
            if (!written[k] && sections[s] == KEYS[k].section) missing.push_back(key_line(KEYS[k], values) + cr);
        }
        return missing;
    };
    for (std::size_t s = sections.size(); s-- > 0;) {
        if (!section_seen[s]) continue;
        const std::vector<std::string> missing = missing_keys(s);
        appended = appended || (section_end[s] == out.size() && !missing.empty());
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(section_end[s]), missing.begin(), missing.end());
    }
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const std::vector<std::string> missing = missing_keys(s);
        if (section_seen[s] || missing.empty()) continue;
        appended = true;
        if (!out.empty() && !trimmed(out.back()).empty() && out.size() > 1) out.push_back(cr);
        out.push_back("[" + sections[s] + "]" + cr);
        out.insert(out.end(), missing.begin(), missing.end());
    }
    std::string text;
    for (const std::string& line : out) text += line + "\n";
    // A last line without its LF stays so when nothing was added behind it.
    if (!file.ends_in_line_end && !appended) text.pop_back();
    return text;
}

std::string file_path() { return places::settings_file(); }

File load(const std::string& path) {
    if (path.empty()) {
        std::fprintf(stderr,
                     "Varnholt: no settings file (neither XDG_CONFIG_HOME nor HOME is an absolute path); using the "
                     "defaults\n");
        return File();
    }
    std::string text;
    if (files::read_whole(path.c_str(), &text, MAX_FILE_BYTES) != 0) {
        // No file yet: a new player, nothing to say.
        if (files::last_failure().error == ENOENT) return File();
        File untouched;
        untouched.rewritable = false;
        warn(path, files::last_failure().text + "; left as it is, and the defaults are used");
        return untouched;
    }
    File file = parse(text);
    if (file.problems > 0) {
        std::string what = file.problem;
        if (file.problems > 1) what += " (and " + std::to_string(file.problems - 1) + " more)";
        warn(path, what + "; the defaults are used for what could not be read");
    }
    return file;
}

int save(const std::string& path, const File& file, const Values& values) {
    if (path.empty()) return -1;
    if (!file.rewritable) return 0;
    const std::string text = format(file, values);
    // The player's settings are no answer the game reads: written untaped, so
    // a change made during a recorded run leaves its replay as it was.
    if (!make_folders(files::folder_of(path)) || files::replace_whole(path.c_str(), text.data(), text.size()) != 0) {
        warn(path, "cannot be written; the settings of this run are not remembered");
        return -1;
    }
    return 0;
}

}  // namespace settings
