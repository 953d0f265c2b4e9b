// The remembered settings file: what a person may have written in it, what
// a damaged one gives, and that a rewrite keeps what it does not know.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "ranking_table_files.h"
#include "replay/tape.h"
#include "scoped_env.h"
#include "settings/settings.h"

namespace {

using settings::File;
using settings::Values;

std::string values_text(const Values& values) {
    return "fullscreen " + std::to_string(values.fullscreen) + ", " + std::to_string(values.window_width) + "x" +
           std::to_string(values.window_height) + ", mute " + std::to_string(values.muted) + ", volume " +
           std::to_string(values.volume);
}

TEST(Settings, ReadsWhatAPersonWrites) {
    struct Case {
        std::string text;
        const char* values;
        int problems;
    };
    const Case cases[] = {
        {"", "fullscreen 0, 950x600, mute 0, volume 10", 0},
        {"[window]\nfullscreen = 1\nwidth = 1280\nheight = 720\n[sound]\nmute = 1\nvolume = 3\n",
         "fullscreen 1, 1280x720, mute 1, volume 3", 0},
        // Windows line ends, spaces, other spellings of yes and no, any case.
        {"[Window]\r\n  FullScreen=yes \r\n[SOUND]\r\nmute\t=\tOff\r\nvolume=+7\r\n",
         "fullscreen 1, 950x600, mute 0, volume 7", 0},
        // Out of range: clamped, and each counts as a fault.
        {"[window]\nwidth = 5\nheight = 99999999999999999999\n[sound]\nvolume = -3\n",
         "fullscreen 0, 190x16384, mute 0, volume 0", 3},
        // Nonsense values keep the defaults.
        {"[window]\nfullscreen = maybe\nwidth = 12px\nheight =\n[sound]\nvolume = 0x5\n",
         "fullscreen 0, 950x600, mute 0, volume 10", 4},
        // A file cut off in the middle of a line: what came before counts.
        {"[sound]\nvolume = 4\nmute = 1\n[win", "fullscreen 0, 950x600, mute 1, volume 4", 1},
        {"[sound]\nvolume = 4\nvolu", "fullscreen 0, 950x600, mute 0, volume 4", 1},
        // A key counts only in its own section.
        {"volume = 2\n[window]\nmute = 1\n", "fullscreen 0, 950x600, mute 0, volume 10", 0},
        // The last of two values counts.
        {"[sound]\nvolume = 2\nvolume = 5\n", "fullscreen 0, 950x600, mute 0, volume 5", 0},
        // A comment after a value, with a blank before it; a '#' inside a value is no comment.
        {"[sound]\nvolume = 6 ; note\nmute = 1\t# quiet nights\n", "fullscreen 0, 950x600, mute 1, volume 6", 0},
        {"[sound]\nvolume = ;6\nmute = 1#x\n", "fullscreen 0, 950x600, mute 0, volume 10", 2},
        // Binary noise.
        {std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0[sound]\nvolume\x01=3\n",
                     28),
         "fullscreen 0, 950x600, mute 0, volume 10", 2},
    };
    for (const Case& c : cases) {
        const File file = settings::parse(c.text);
        EXPECT_EQ(values_text(file.values), c.values) << c.text;
        EXPECT_EQ(file.problems, c.problems) << c.text << " first fault: " << file.problem;
        EXPECT_EQ(file.problem.empty(), c.problems == 0) << c.text;
    }
}

TEST(Settings, BinaryNoiseWithANulIsNotASetting) {
    const std::string text("volume\0=3\n[sound]\nvolume = 6\n", 29);
    const File file = settings::parse(text);
    EXPECT_EQ(file.values.volume, 6);
    EXPECT_EQ(file.problems, 1);
    EXPECT_EQ(file.problem, "line 1: not a setting");
}

TEST(Settings, AFreshFileListsEveryKeyAndReadsBack) {
    Values values;
    values.fullscreen = true;
    values.window_width = 1600;
    values.window_height = 1000;
    values.muted = true;
    values.volume = 4;
    const std::string text = settings::format(File(), values);
    EXPECT_NE(text.find("[window]\nfullscreen = 1\nwidth = 1600\nheight = 1000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[sound]\nmute = 1\nvolume = 4\n"), std::string::npos) << text;
    const File again = settings::parse(text);
    EXPECT_EQ(again.problems, 0) << again.problem;
    EXPECT_EQ(values_text(again.values), values_text(values));
}

TEST(Settings, ARewriteKeepsWhatItDoesNotKnowAndReplacesValuesInPlace) {
    const std::string text =
        "# my settings\n"
        "[window]\n"
        "; wide screen\n"
        "width = 1920\n"
        "colour = blue\n"
        "\n"
        "[sound]\n"
        "volume = 9\n"
        "volume = 8\n"
        "mute = perhaps\n"
        "garbage line without equals\n"
        "[mods]\n"
        "cheats = off\n";
    const File file = settings::parse(text);
    Values values = file.values;
    values.volume = 2;
    values.window_height = 700;
    EXPECT_EQ(settings::format(file, values),
              "# my settings\n"
              "[window]\n"
              "; wide screen\n"
              "width = 1920\n"
              "colour = blue\n"
              "fullscreen = 0\n"
              "height = 700\n"
              "\n"
              "[sound]\n"
              "volume = 2\n"
              "mute = 0\n"
              "garbage line without equals\n"
              "[mods]\n"
              "cheats = off\n");
}

// Every line the game does not read stays byte for byte: nonsense, CR LF
// line ends, a broken section, binary noise, a last line without its LF;
// a known key keeps its trailing comment.
TEST(Settings, ASaveKeepsEveryLineTheGameDoesNotReadByteForByte) {
    const std::string kept_lines[] = {
        "# mine\r",
        "[window]\r",
        "this line has no equals sign\r",
        "[broken\r",
        std::string("noise\x01\x7f\xff", 8),
        "[sound]",
        "volume = 6 ; quiet at night",
        "  odd = indented  ",
        "[world]",
        "server = http://127.0.0.1:8080/#board",
    };
    std::string text;
    for (const std::string& line : kept_lines) text += line + "\n";
    text.pop_back();  // the last line has no LF
    TempFolder folder;
    const std::string path = (folder.path() / "settings.ini").string();
    write_bytes(path, text);
    testing::internal::CaptureStderr();
    const File file = settings::load(path);
    testing::internal::GetCapturedStderr();  // the noise and the broken section are faults: one line
    EXPECT_EQ(file.values.volume, 6);
    Values values = file.values;
    values.volume = 2;
    ASSERT_EQ(settings::save(path, file, values), 0);
    const std::string saved = read_bytes(path);
    for (const std::string& line : kept_lines) {
        if (line.compare(0, 6, "volume") == 0) continue;
        EXPECT_NE(saved.find(line + (&line == &kept_lines[9] ? "" : "\n")), std::string::npos)
            << "lost: " << line << "\nin:\n"
            << saved;
    }
    EXPECT_NE(saved.find("[sound]\nvolume = 2 ; quiet at night\n  odd = indented  \nmute = 0\n"), std::string::npos)
        << saved;
    EXPECT_EQ(saved.back(), 'd') << "the last line keeps having no LF";
    // A file that holds every key, saved with the values it holds, comes
    // back byte for byte.
    const std::string whole =
        "[window]\r\nfullscreen = 1\r\nwidth = 1280\r\nheight = 720 # laptop\r\nnot a setting\r\n"
        "[sound]\nmute = 0\nvolume = 4";
    write_bytes(path, whole);
    testing::internal::CaptureStderr();
    const File complete = settings::load(path);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(settings::save(path, complete, complete.values), 0);
    EXPECT_EQ(read_bytes(path), whole);
}

TEST(Settings, TheFileLivesUnderAnAbsoluteConfigHome) {
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/somewhere/config");
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(settings::file_path(), "/somewhere/config/varnholt/settings.ini");
    }
    for (const char* config : {static_cast<const char*>(nullptr), "", "relative/config"}) {
        ScopedEnv unset("XDG_CONFIG_HOME", config);
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(settings::file_path(), "/home/player/.config/varnholt/settings.ini");
    }
    // A relative base folder is no base folder: never the game's own folder.
    for (const char* home_value : {static_cast<const char*>(nullptr), "", "player", "./home"}) {
        ScopedEnv config("XDG_CONFIG_HOME", "config");
        ScopedEnv home("HOME", home_value);
        EXPECT_EQ(settings::file_path(), "") << home_value;
    }
}

// A new player has no file yet: nothing is said, and the first save makes it.
TEST(Settings, NoFileYetIsSilent) {
    TempFolder folder;
    const std::string path = (folder.path() / "varnholt" / "settings.ini").string();
    testing::internal::CaptureStderr();
    const File file = settings::load(path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(values_text(file.values), values_text(Values()));
    EXPECT_TRUE(file.rewritable);
}

// Too large, a folder, a FIFO (read without waiting for a writer): one line,
// the defaults, and the file is never rewritten.
TEST(Settings, AFileThatCannotBeReadGivesTheDefaultsOneLineAndIsLeftAlone) {
    TempFolder folder;
    const std::string too_large = (folder.path() / "large.ini").string();
    const std::string large_text = "[sound]\nvolume = 3\n" + std::string(settings::MAX_FILE_BYTES, '#');
    write_bytes(too_large, large_text);
    const std::string a_folder = (folder.path() / "folder").string();
    std::filesystem::create_directory(a_folder);
    const std::string fifo = (folder.path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {too_large, a_folder, fifo}) {
        testing::internal::CaptureStderr();
        const File file = settings::load(path);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(values_text(file.values), values_text(Values())) << path;
        EXPECT_FALSE(file.rewritable) << path;
        EXPECT_NE(said.find(path), std::string::npos) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
        Values muted;
        muted.muted = true;
        EXPECT_EQ(settings::save(path, file, muted), 0) << path;
    }
    EXPECT_EQ(read_bytes(too_large), large_text);
    EXPECT_TRUE(std::filesystem::is_directory(a_folder));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST(Settings, SaveMakesTheFolderAndReadsBackWithOneLineForAFault) {
    TempFolder folder;
    const std::string path = (folder.path() / "config" / "varnholt" / "settings.ini").string();
    write_bytes(path, "[sound]\nvolume = 11\nloud = yes\n");
    testing::internal::CaptureStderr();
    File file = settings::load(path);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(file.values.volume, settings::VOLUME_STEPS);
    EXPECT_NE(said.find("'volume' out of range"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;

    std::filesystem::remove_all(folder.path() / "config");
    Values values = file.values;
    values.muted = true;
    ASSERT_EQ(settings::save(path, file, values), 0);
    testing::internal::CaptureStderr();
    const File again = settings::load(path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(values_text(again.values), values_text(values));
    EXPECT_NE(read_bytes(path).find("loud = yes\n"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat((folder.path() / "config").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A player who mutes during a recorded run must not put a file write on the
// run's tape: a replay checked later would meet a write the game never makes.
TEST(Settings, ASaveDuringARecordedRunLeavesTheTapeAlone) {
    TempFolder folder;
    const std::string path = (folder.path() / "settings.ini").string();
    tape::start_recording();
    Values values;
    values.muted = true;
    const int saved = settings::save(path, File(), values);
    const std::string taped = tape::stop_recording();
    ASSERT_EQ(saved, 0);
    EXPECT_EQ(taped, "");
    EXPECT_NE(read_bytes(path).find("mute = 1"), std::string::npos);
}

TEST(Settings, ASaveThatCannotBeWrittenSaysSoAndLeavesWhatWasThere) {
    TempFolder folder;
    // A folder stands where the file should be: the rename over it fails.
    const std::filesystem::path path = folder.path() / "settings.ini";
    write_bytes(path / "keep", "kept");
    testing::internal::CaptureStderr();
    const int saved = settings::save(path.string(), File(), Values());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(saved, -1);
    EXPECT_NE(said.find("cannot be written"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    EXPECT_EQ(read_bytes(path / "keep"), "kept");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "settings.ini.new"));
}

}  // namespace
