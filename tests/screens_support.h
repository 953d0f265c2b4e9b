// Shared helpers of the screen tests: a ranking file of their own in the
// test's temporary folder, the sounds loaded as at start-up, and a compact
// view of the draw record.
#pragma once

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace screens_test {

// "　": one full-width space, 0x81 0x40 in Shift-JIS.
inline std::string fw(int count) {
    std::string spaces;
    for (int i = 0; i < count; ++i) spaces += "　";
    return spaces;
}
inline std::string ascii_spaces(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

// One file per test, so that tests run side by side never share it.
inline std::string ranking_file_path() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::size_t key = std::hash<std::string>{}(std::string(test->test_suite_name()) + "." + test->name());
    return ::testing::TempDir() + "varnholt_screens_" + std::to_string(key) + ".txt";
}

// Writes the ranking file from (name, score) rows and points ranking_path at it.
inline void write_ranking_file(const std::vector<std::pair<std::string, int>>& rows) {
    std::ofstream out(ranking_file_path(), std::ios::binary | std::ios::trunc);
    for (const auto& row : rows) out << row.first << ' ' << row.second << "\r\n";
    out.close();
    std::snprintf(game.ranking_path, sizeof game.ranking_path, "%s", ranking_file_path().c_str());
}

// Ten rows "P1".."P10" with the scores 1000, 900, ... 100.
inline void write_default_ranking_file() {
    std::vector<std::pair<std::string, int>> rows;
    rows.reserve(10);
    for (int i = 0; i < 10; ++i) rows.push_back({"P" + std::to_string(i + 1), 1000 - 100 * i});
    write_ranking_file(rows);
}

inline std::string read_ranking_file() {
    std::ifstream in(ranking_file_path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The kinds of the draws in the record, in order, with runs of circles
// folded into one entry "Circle*n" so that orders read at a glance.
inline std::vector<std::string> draw_kinds() {
    static const char* const names[] = {"Clear",  "Image", "ImageStretched", "ImageFile", "Rect",
                                        "Circle", "Text",  "FormatText",     "TextFont",  "TextInput"};
    std::vector<std::string> kinds;
    int circles = 0;
    for (const scripted::DrawCall& draw : scripted::record().draws) {
        if (draw.call == scripted::Call::Circle) {
            ++circles;
            continue;
        }
        if (circles > 0) kinds.push_back("Circle*" + std::to_string(circles));
        circles = 0;
        kinds.push_back(names[static_cast<int>(draw.call)]);
    }
    if (circles > 0) kinds.push_back("Circle*" + std::to_string(circles));
    return kinds;
}

// A fixture for the screens: sounds loaded, a ranking file of its own.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_world();
        load_sounds();
        write_default_ranking_file();
    }
    void TearDown() override { std::remove(ranking_file_path().c_str()); }
};

}  // namespace screens_test
