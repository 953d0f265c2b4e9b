// The remembered settings file: what a person may have written in it, what
// a damaged one gives, and that a rewrite keeps what it does not know.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/settings.h"
#include "platform/tape.h"
#include "ranking_table_files.h"
#include "scoped_env.h"

namespace {

using platform::Settings;
using platform::SettingsFile;

std::string values_text(const Settings& values) {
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
        // Binary noise.
        {std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0[sound]\nvolume\x01=3\n",
                     28),
         "fullscreen 0, 950x600, mute 0, volume 10", 2},
    };
    for (const Case& c : cases) {
        const SettingsFile file = platform::parse_settings(c.text);
        EXPECT_EQ(values_text(file.values), c.values) << c.text;
        EXPECT_EQ(file.problems, c.problems) << c.text << " first fault: " << file.problem;
        EXPECT_EQ(file.problem.empty(), c.problems == 0) << c.text;
    }
}

TEST(Settings, BinaryNoiseWithANulIsNotASetting) {
    const std::string text("volume\0=3\n[sound]\nvolume = 6\n", 29);
    const SettingsFile file = platform::parse_settings(text);
    EXPECT_EQ(file.values.volume, 6);
    EXPECT_EQ(file.problems, 1);
    EXPECT_EQ(file.problem, "line 1: not a setting");
}

TEST(Settings, AFreshFileListsEveryKeyAndReadsBack) {
    Settings values;
    values.fullscreen = true;
    values.window_width = 1600;
    values.window_height = 1000;
    values.muted = true;
    values.volume = 4;
    const std::string text = platform::format_settings(SettingsFile(), values);
    EXPECT_NE(text.find("[window]\nfullscreen = 1\nwidth = 1600\nheight = 1000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[sound]\nmute = 1\nvolume = 4\n"), std::string::npos) << text;
    const SettingsFile again = platform::parse_settings(text);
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
    const SettingsFile file = platform::parse_settings(text);
    Settings values = file.values;
    values.volume = 2;
    values.window_height = 700;
    EXPECT_EQ(platform::format_settings(file, values),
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
              "[mods]\n"
              "cheats = off\n");
}

TEST(Settings, TheFileLivesUnderTheConfigHome) {
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/somewhere/config");
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(platform::settings_path(), "/somewhere/config/varnholt/settings.ini");
    }
    for (const char* config : {static_cast<const char*>(nullptr), "", "relative/config"}) {
        ScopedEnv unset("XDG_CONFIG_HOME", config);
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(platform::settings_path(), "/home/player/.config/varnholt/settings.ini");
    }
    ScopedEnv no_config("XDG_CONFIG_HOME", nullptr);
    ScopedEnv no_home("HOME", nullptr);
    EXPECT_EQ(platform::settings_path(), "");
}

TEST(Settings, AFileThatCannotBeReadGivesTheDefaultsAndOneLine) {
    TempFolder folder;
    const std::string missing = (folder.path() / "varnholt" / "settings.ini").string();
    const std::string too_large = (folder.path() / "large.ini").string();
    write_bytes(too_large, "[sound]\nvolume = 3\n" + std::string(platform::MAX_SETTINGS_BYTES, '#'));
    const std::string a_folder = folder.path().string();
    for (const std::string& path : {missing, too_large, a_folder}) {
        testing::internal::CaptureStderr();
        const SettingsFile file = platform::load_settings(path);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(values_text(file.values), values_text(Settings())) << path;
        EXPECT_TRUE(file.lines.empty()) << path;
        EXPECT_NE(said.find(path), std::string::npos) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    }
}

TEST(Settings, SaveMakesTheFolderAndReadsBackWithOneLineForAFault) {
    TempFolder folder;
    const std::string path = (folder.path() / "config" / "varnholt" / "settings.ini").string();
    write_bytes(path, "[sound]\nvolume = 11\nloud = yes\n");
    testing::internal::CaptureStderr();
    SettingsFile file = platform::load_settings(path);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(file.values.volume, platform::VOLUME_STEPS);
    EXPECT_NE(said.find("'volume' out of range"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;

    std::filesystem::remove_all(folder.path() / "config");
    Settings values = file.values;
    values.muted = true;
    ASSERT_EQ(platform::save_settings(path, file, values), 0);
    testing::internal::CaptureStderr();
    const SettingsFile again = platform::load_settings(path);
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
    Settings values;
    values.muted = true;
    const int saved = platform::save_settings(path, SettingsFile(), values);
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
    const int saved = platform::save_settings(path.string(), SettingsFile(), Settings());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(saved, -1);
    EXPECT_NE(said.find("cannot be written"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    EXPECT_EQ(read_bytes(path / "keep"), "kept");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "settings.ini.new"));
}

}  // namespace
