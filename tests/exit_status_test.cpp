// The exit statuses have one table (platform/exit_status.h); the manual page
// (Linux's rows) and the README's table (every row, each OS's named) say the
// same, word for word, and --help says this OS's. On a mismatch the test
// prints the text they should have.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/platform.h"
#include "shell/command_line.h"

namespace {

std::string source_file(const std::string& name) {
    std::ifstream in(std::string(VARNHOLT_SOURCE_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the shell sees: -1 is 255.
std::string shell_status(int status) { return std::to_string(status & 0xFF); }

std::string readme_table() {
    std::string table = "| status | when |\n|---|---|\n";
    for (const platform::ExitStatusRow& row : platform::EXIT_STATUSES) {
        const std::string status = row.status < 0 ? std::to_string(row.status) + " (" + shell_status(row.status) + ")"
                                                  : shell_status(row.status);
        const std::string action = row.action[0] == '\0' ? "" : std::string("with `") + row.action + "`: ";
        const std::string os = row.os == platform::ExitStatusOs::LINUX     ? "on Linux: "
                               : row.os == platform::ExitStatusOs::WINDOWS ? "on Windows: "
                                                                           : "";
        table += "| " + status + " | " + os + action + row.when + " |\n";
    }
    return table;
}

// troff takes a plain '-' for a hyphen; options are spelt with "\-".
std::string troff(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

std::string manual_section() {
    std::string section;
    for (const platform::ExitStatusRow& row : platform::EXIT_STATUSES) {
        if (row.os == platform::ExitStatusOs::WINDOWS) continue;  // the manual page is Linux's
        section += ".TP\n";
        if (row.action[0] == '\0') {
            section += ".B " + shell_status(row.status) + "\n";
        } else {
            section += ".BR " + shell_status(row.status) + " \" (with \" " + troff(row.action) + " )\n";
        }
        std::string when = troff(row.when);
        when[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(when[0])));
        section += when + ".\n";
    }
    return section;
}

// The text from the line after `heading` up to the next line that starts
// with `next`; "" when there is no heading.
std::string section_after(const std::string& text, const std::string& heading, const std::string& next) {
    const std::size_t at = text.find(heading);
    if (at == std::string::npos) return "";
    const std::size_t start = at + heading.size();
    const std::size_t end = text.find(next, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(ExitStatus, TheReadmeTableIsTheTable) {
    const std::string readme = source_file("README.md");
    const std::string section = section_after(readme, "## Exit status\n\n", "\n\n");
    EXPECT_EQ(section + "\n", readme_table()) << "README.md's table under \"## Exit status\" should read:\n"
                                              << readme_table();
}

TEST(ExitStatus, TheManualPageSaysTheTable) {
    const std::string manual = source_file("dist/varnholt.6");
    const std::string section = section_after(manual, ".SH EXIT STATUS\n", ".SH ");
    EXPECT_EQ(section, manual_section()) << "dist/varnholt.6's EXIT STATUS should read:\n" << manual_section();
}

TEST(ExitStatus, HelpListsEveryStatusOfTheGameAndOfEachOption) {
    const char* words[] = {"varnholt", "--help"};
    const std::string help = read_command_line(2, words).to_stdout;
    const std::string statuses = help.substr(help.find("\nExit status:\n"));
    EXPECT_NE(statuses.find("\n  255  the game could not start"), std::string::npos) << statuses;
    for (const platform::ExitStatusRow& row : platform::EXIT_STATUSES) {
        if (row.action[0] == '\0') continue;
        EXPECT_NE(statuses.find(std::string("With ") + row.action + ":\n"), std::string::npos) << row.action;
    }
    // This OS's words only: Linux's display and places, not Windows'.
    EXPECT_NE(help.find("the X display broke"), std::string::npos) << help;
    EXPECT_EQ(help.find("Windows session"), std::string::npos) << help;
    EXPECT_NE(help.find("$XDG_CONFIG_HOME/varnholt/settings.ini"), std::string::npos) << help;
    EXPECT_EQ(help.find("%APPDATA%"), std::string::npos) << help;
}

}  // namespace
