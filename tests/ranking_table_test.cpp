// The ranking table and its file: reading as ten "%s%d" reads, insertion
// order, the byte-exact format and the safe save.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ranking/ranking_table.h"
#include "ranking_table_files.h"
#include "test_support.h"

namespace {

// Rows as "name score|name score|...", for comparing whole tables at once.
std::string rows_text(const RankingEntry rows[RANKING_ROWS]) {
    // The text carries no mark for the end of a name, so a comparison relies on names without a
    // bar in them. Two rows "A 30" and "B 20" give "A 30|B 20".
    std::string text;
    for (int row = 0; row < RANKING_ROWS; ++row) {
        // The bar goes between rows only: an expected text that is followed by OLD_TAIL_FROM_3 has
        // to end in its own bar.
        if (row > 0) text += '|';
        text += rows[row].name;
        text += ' ';
        text += std::to_string(rows[row].score);
    }
    return text;
}

// Rows that a read leaves alone show as "oldK -K".
void fill_old_rows(RankingEntry rows[RANKING_ROWS]) {
    // Name and score are marked separately, so a half-read row shows: "B -1" in row 1 means that
    // the name was read and the score was not. Row 0 shows "old0 0", as minus zero is zero for an
    // int.
    for (int row = 0; row < RANKING_ROWS; ++row) {
        std::snprintf(rows[row].name, NAME_BYTES, "old%d", row);
        rows[row].score = -row;
    }
}

// Fills the table directly, without the file, naming each row after its score, as in "P500". The
// list may hold at most RANKING_ROWS scores, since nothing here stops at the end of the table;
// rows past a shorter list keep what they had.
void set_scores(const std::vector<int>& scores) {
    int row = 0;
    for (int score : scores) {
        std::snprintf(game.ranking[row].name, NAME_BYTES, "P%d", score);
        game.ranking[row].score = score;
        ++row;
    }
}

// A space follows each score, the last one too, so the expected strings must end in a space.
std::string scores_of_table() {
    std::string text;
    for (const RankingEntry& entry : game.ranking) text += std::to_string(entry.score) + " ";
    return text;
}

// Rows 3 to 9 as fill_old_rows leaves them, for cases whose input reaches no further than the
// third row.
const std::string OLD_TAIL_FROM_3 = "old3 -3|old4 -4|old5 -5|old6 -6|old7 -7|old8 -8|old9 -9";

}  // namespace

// ----------------------------------------------------------------- reading

struct ParseCase {
    // Printed when the comparison fails, to tell which case it was.
    const char* what;
    std::string bytes;
    std::string rows;  // rows_text after the read, starting from fill_old_rows
};

// Each case checks both what was read and what was left alone, because a failed score read must
// keep the old score and still let the next row begin where that read stopped.
TEST(RankingParse, ReadsAsTenFormattedReadsWould) {
    // In "AB CD 120" the score read after AB stops at the C, so row 0 keeps its old 0 and CD
    // becomes the name of row 1. In "B - 8" the lone minus is used up, B keeps -1, and 8 becomes
    // the name of row 2, which keeps -2 because C is no number. In "C 5x 6" the number ends before
    // the x, which starts the next name.
    const ParseCase cases[] = {
        {"a short file leaves the later rows as they were", "A 30\r\nB 20\r\nC 10\r\n",
         "A 30|B 20|C 10|" + OLD_TAIL_FROM_3},
        {"bare LF line ends read the same", "A 30\nB 20\nC 10\n", "A 30|B 20|C 10|" + OLD_TAIL_FROM_3},
        {"odd spacing, tabs and no final line end", "  A\t30 \r\n\r\n\vB  20\fC 10",
         "A 30|B 20|C 10|" + OLD_TAIL_FROM_3},
        {"a name with a space shifts every later row", "AB CD 120\r\nE 50\r\n", "AB 0|CD 120|E 50|" + OLD_TAIL_FROM_3},
        {"a name at the very end keeps its row's score", "A 30\r\nB", "A 30|B -1|old2 -2|" + OLD_TAIL_FROM_3},
        {"digits glued to a name belong to the name", "AB12 34\r\nC 5x 6", "AB12 34|C 5|x 6|" + OLD_TAIL_FROM_3},
        {"a sign is taken, and a lone one fails the score", "A +7\r\nB - 8\r\nC -0",
         "A 7|B -1|8 -2|C 0|old4 -4|old5 -5|old6 -6|old7 -7|old8 -8|old9 -9"},
        {"numbers beyond 32 bits are held at the limits",
         "A 2147483647 B 2147483648 C -2147483648 D -2147483649 E 99999999999999999999999",
         "A 2147483647|B 2147483647|C -2147483648|D -2147483648|E 2147483647|old5 -5|old6 -6|old7 -7|old8 -8|old9 "
         "-9"},
        {"an empty file changes nothing", "", "old0 0|old1 -1|old2 -2|" + OLD_TAIL_FROM_3},
        {"lines past the tenth are not read", "A 1 B 2 C 3 D 4 E 5 F 6 G 7 H 8 I 9 J 10 K 11",
         "A 1|B 2|C 3|D 4|E 5|F 6|G 7|H 8|I 9|J 10"},
    };
    for (const ParseCase& c : cases) {
        RankingEntry rows[RANKING_ROWS];
        // Marked again for each case, so a row read in one case cannot pass for a row read in the
        // next.
        fill_old_rows(rows);
        parse_ranking(c.bytes.data(), c.bytes.size(), rows);
        EXPECT_EQ(rows_text(rows), c.rows) << c.what;
    }
}

// A stored name has room for 15 bytes before its terminator. Japanese characters in these literals
// are Shift-JIS, two bytes each, so a plain cut at 15 could keep half of one.
TEST(RankingParse, OverlongNamesAreCutAtACharacterBoundaryAndKeepTheirScore) {
    struct Case {
        std::string token;
        std::string kept;
    };
    // The strings with hex escapes are split into pieces because an escape takes in all hex digits
    // that follow it: written in one piece, the letters A to F after 40 would become part of the
    // number. The last token has 17 bytes, and its first 15 are the pair and thirteen letters.
    const Case cases[] = {
        {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"},       // 15 bytes fit whole
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO"},  // plain bytes: the first 15
        {"ABCDEFGHIJKLMNあいう", "ABCDEFGHIJKLMN"},   // あ would end at byte 16
        {"ABCDEFGHIJKLMあいう", "ABCDEFGHIJKLMあ"},   // あ ends at byte 15
        {"あいうえおかきくけ", "あいうえおかき"},     // 18 bytes: seven whole characters
        {"\xE0\x40"
         "ABCDEFGHIJKLMN\x81",
         "\xE0\x40"
         "ABCDEFGHIJKLM"},  // lead byte E0, trail 40
    };
    for (const Case& c : cases) {
        // The score and the NEXT row show that the cut-off part of the token is skipped. If it
        // were left in the input, it would be read as the score or as a later name.
        std::string bytes = c.token + " 77\r\nNEXT 5\r\n";
        RankingEntry rows[RANKING_ROWS];
        fill_old_rows(rows);
        parse_ranking(bytes.data(), bytes.size(), rows);
        EXPECT_EQ(std::string(rows[0].name), c.kept) << c.token;
        EXPECT_EQ(rows[0].score, 77) << c.token;
        EXPECT_EQ(std::string(rows[1].name) + " " + std::to_string(rows[1].score), "NEXT 5") << c.token;
    }
}

TEST(RankingParse, NameCuttingCountsTwoBytesExactlyForTheLeadBytesOfShiftJis) {
    // Fourteen bytes, then the byte under test and one more: a lead byte and
    // its partner would end at byte 16, so the name keeps fourteen; any other
    // byte is a character of its own and the name keeps fifteen.
    struct Case {
        unsigned char byte;
        // Bytes of the token that the name must keep, counted from its start.
        std::size_t kept;
    };
    const Case cases[] = {
        {0x81, 14}, {0x9F, 14}, {0xE0, 14}, {0xFC, 14},  // the edges of the two lead-byte ranges
        {0x80, 15}, {0xA0, 15}, {0xDF, 15}, {0xFD, 15},  // just outside them
    };
    for (const Case& c : cases) {
        // The byte under test stands at index 14, the last place a name has. The two letters after
        // its partner make the token 18 bytes long, so it is cut whether or not the byte is a lead
        // byte.
        std::string token = std::string(14, 'A') + static_cast<char>(c.byte) + "\x40" + "BC";
        std::string bytes = token + " 77\r\nNEXT 5\r\n";
        RankingEntry rows[RANKING_ROWS];
        fill_old_rows(rows);
        parse_ranking(bytes.data(), bytes.size(), rows);
        // Converted to int because a stream prints an unsigned char as a character, even after
        // std::hex.
        EXPECT_EQ(std::string(rows[0].name), token.substr(0, c.kept)) << std::hex << int(c.byte);
        EXPECT_EQ(rows[0].score, 77) << std::hex << int(c.byte);
    }
}

TEST(RankingFormat, WritesNameSpaceScoreAndCrLfForEachRow) {
    // Zeroed, so that the rows not set below have empty names.
    RankingEntry rows[RANKING_ROWS] = {};
    std::strcpy(rows[0].name, "ななしさん");
    rows[0].score = 250;
    std::strcpy(rows[1].name, "Z");
    rows[1].score = -40;
    std::string bytes = format_ranking(rows);
    // The default name is Shift-JIS bytes in the file.
    EXPECT_EQ(bytes.substr(0, 16), "\x82\xC8\x82\xC8\x82\xB5\x82\xB3\x82\xF1\x20\x32\x35\x30\x0D\x0A");
    // The first line takes ten name bytes, a space, three digits and CR LF, 16 in all. This one
    // takes 7 more, which makes the 23 checked below.
    EXPECT_EQ(bytes.substr(16, 7), "Z -40\r\n");
    // The eight empty rows have no line: " 0" would read back as a row named "0".
    EXPECT_EQ(bytes.size(), 23u);
}

TEST(RankingFormat, AFileTheGameWroteReadsBackByteForByte) {
    // The full-width spaces in the second name are the bytes 81 40, which do not count as white
    // space, so they stay inside one name. The scores include zero, a negative one and the lowest
    // 32-bit value.
    const std::string file =
        "ななしさん 500\r\n　全角　ス 400\r\nＡＢＣ 300\r\nDAVE 200\r\nEVE 100\r\n"
        "FRANK 90\r\nGRACE 80\r\nHEIDI 0\r\nIVAN -60\r\nJUDY -2147483648\r\n";
    RankingEntry rows[RANKING_ROWS] = {};
    parse_ranking(file.data(), file.size(), rows);
    // The round trip alone would not show a name split in the wrong place if the pieces happened
    // to be written back alike, so the stored bytes are checked as well.
    EXPECT_EQ(std::string(rows[1].name), "\x81\x40\x91\x53\x8A\x70\x81\x40\x83\x58");
    EXPECT_EQ(format_ranking(rows), file);
}

// ------------------------------------------------------------ file access

class RankingFileTest : public GameTest {
protected:
    // Leaves the folder in place and the path set, but no ranking file: a test that needs one
    // writes it. The path is set after the base class's set-up has run.
    void SetUp() override {
        GameTest::SetUp();
        file_ = folder_.path() / "ranking" / "ranking.txt";
        std::filesystem::create_directories(file_.parent_path());
        // snprintf cuts a path that does not fit, and the game would then use another file. The
        // assertion after it catches that, and a fatal failure in SetUp keeps the test body from
        // running.
        std::snprintf(game.ranking_path, PATH_BYTES, "%s", file_.c_str());
        ASSERT_EQ(std::string(game.ranking_path), file_.string()) << "temporary path too long";
    }
    TempFolder folder_;
    std::filesystem::path file_;
};

TEST_F(RankingFileTest, LoadReadsTheFileIntoTheTable) {
    write_bytes(file_, ten_rows_file());
    load_ranking();
    EXPECT_EQ(rows_text(game.ranking),
              "ななしさん 500|BOB 400|CAROL 300|DAVE 200|EVE 100|FRANK 90|GRACE 80|HEIDI 70|IVAN 60|JUDY 50");
}

// EXPECT_EXIT runs its statement in a child process, so the game's exit does not end the test
// program and the three situations can follow one another in one test.
TEST_F(RankingFileTest, LoadEndsTheGameWithStatusOneWithoutTheFileItsFolderOrWithAFolderInItsPlace) {
    EXPECT_EXIT(load_ranking(), ::testing::ExitedWithCode(1), "");
    // A plain remove is enough because the folder is still empty: this test never writes the file.
    std::filesystem::remove(file_.parent_path());
    EXPECT_EXIT(load_ranking(), ::testing::ExitedWithCode(1), "");
    std::filesystem::create_directories(file_);  // a folder where the file should be
    EXPECT_EXIT(load_ranking(), ::testing::ExitedWithCode(1), "");
}

TEST_F(RankingFileTest, EqualScoresQualify) {
    set_scores({500, 400, 300, 200, 100, 90, 80, 70, 60, 50});
    // The tenth row's score, 50, is the lowest that gets in; one point less does not.
    game.score = 50;
    EXPECT_TRUE(qualifies_for_ranking());
    game.score = 49;
    EXPECT_FALSE(qualifies_for_ranking());
}

// A new row climbs from the bottom past scores that are lower or equal and stops below the first
// higher one. Equal scores therefore end up under the newest.
TEST_F(RankingFileTest, InsertionPlacesTheNewRowAboveEqualScoresAndDropsTheTenth) {
    struct Case {
        const char* what;
        std::vector<int> before;
        int score;
        const char* after;
        // Index of the new row after the insertion. The scores cannot tell it from its equals: in
        // "500 300 300 300" only the name shows that the new one is the upper.
        int new_row;
    };
    // With 95 in the unsorted table, the rows from 90 up to 10 each move down one, the old tenth
    // drops out and 100 stops the climb, which gives row 1. With 75, the ninth row, 80, stops it
    // at once, and the tenth, 90, is replaced although it is higher: insertion does not ask
    // whether the score qualifies, so callers ask qualifies_for_ranking first.
    const Case cases[] = {
        {"above two equal scores",
         {500, 300, 300, 100, 90, 80, 70, 60, 50, 40},
         300,
         "500 300 300 300 100 90 80 70 60 50 ",
         1},
        {"equal to the tenth, below a higher ninth",
         {500, 400, 300, 200, 100, 90, 80, 70, 60, 50},
         50,
         "500 400 300 200 100 90 80 70 60 50 ",
         9},
        {"above every row",
         {500, 400, 300, 200, 100, 90, 80, 70, 60, 50},
         501,
         "501 500 400 300 200 100 90 80 70 60 ",
         0},
        {"unsorted file: stops at the first higher row from the bottom",
         {100, 10, 20, 30, 40, 50, 60, 70, 80, 90},
         95,
         "100 95 10 20 30 40 50 60 70 80 ",
         1},
        {"unsorted file: a low score only replaces the tenth",
         {100, 10, 20, 30, 40, 50, 60, 70, 80, 90},
         75,
         "100 10 20 30 40 50 60 70 80 75 ",
         9},
    };
    write_bytes(file_, ten_rows_file());  // the game saves only over a file it read
    for (const Case& c : cases) {
        set_scores(c.before);
        // The insertion takes its row from the game state, the name from name_buffer and the score
        // from game.score, so both must be set before the call.
        std::strcpy(game.name_buffer, "ＮＥＷ");
        game.score = c.score;
        insert_and_save_ranking();
        EXPECT_EQ(scores_of_table(), c.after) << c.what;
        EXPECT_EQ(std::string(game.ranking[c.new_row].name), "ＮＥＷ") << c.what;
        // The file holds the new table and reads back to it.
        RankingEntry read_back[RANKING_ROWS] = {};
        std::string bytes = read_bytes(file_);
        parse_ranking(bytes.data(), bytes.size(), read_back);
        EXPECT_EQ(rows_text(read_back), rows_text(game.ranking)) << c.what;
    }
}

TEST_F(RankingFileTest, ASaveRewritesExactlyTenCrLfLinesKeepingOtherNamesByteForByte) {
    // The second row ends in a bare LF and its name has full-width spaces. The save must give the
    // line CR LF and leave the name's bytes alone.
    const std::string before =
        "ななしさん 500\r\n　全角　 400\n"
        "CAROL 300\r\nDAVE 200\r\nEVE 100\r\n"
        "FRANK 90\r\nGRACE 80\r\nHEIDI 70\r\nIVAN 60\r\nJUDY 50\r\n";
    write_bytes(file_, before);
    load_ranking();
    std::strcpy(game.name_buffer, "ゆう");
    // 350 belongs between 400 and 300, so the new row becomes the third and JUDY, the tenth, drops
    // out.
    game.score = 350;
    insert_and_save_ranking();
    EXPECT_EQ(read_bytes(file_),
              "ななしさん 500\r\n　全角　 400\r\nゆう 350\r\nCAROL 300\r\nDAVE 200\r\nEVE 100\r\n"
              "FRANK 90\r\nGRACE 80\r\nHEIDI 70\r\nIVAN 60\r\n");
    // The save uses this name beside the ranking file for its new contents, and nothing may remain
    // there once it has succeeded.
    EXPECT_FALSE(std::filesystem::exists(file_.string() + ".new"));
}

TEST_F(RankingFileTest, ASaveFromAShortFileReadsBackAsTheTableThatWasSaved) {
    struct Case {
        const char* what;
        std::string before;
        int score;
        std::string after;
    };
    // Empty rows score 0 and give way to an equal score, so even a 0 climbs to the top of an empty
    // table. With nine rows, NEW 1 goes above I 1, which moves into the last free row, and nothing
    // is lost.
    const Case cases[] = {
        {"three rows", "A 300\r\nB 200\r\nC 100\r\n", 150, "A 300\r\nB 200\r\nNEW 150\r\nC 100\r\n"},
        {"an empty file", "", 0, "NEW 0\r\n"},
        {"nine rows", "A 9\r\nB 8\r\nC 7\r\nD 6\r\nE 5\r\nF 4\r\nG 3\r\nH 2\r\nI 1\r\n", 1,
         "A 9\r\nB 8\r\nC 7\r\nD 6\r\nE 5\r\nF 4\r\nG 3\r\nH 2\r\nNEW 1\r\nI 1\r\n"},
    };
    for (const Case& c : cases) {
        game = GameState{};  // a fresh start of the program: every row empty
        // The reset above also cleared the path, so it must be set again before the file is
        // loaded.
        std::snprintf(game.ranking_path, PATH_BYTES, "%s", file_.c_str());
        write_bytes(file_, c.before);
        load_ranking();
        std::strcpy(game.name_buffer, "NEW");
        game.score = c.score;
        insert_and_save_ranking();
        EXPECT_EQ(read_bytes(file_), c.after) << c.what;
        const std::string saved = rows_text(game.ranking);
        // Read again, by this run and by the next start of the program.
        load_ranking();
        EXPECT_EQ(rows_text(game.ranking), saved) << c.what;
        // Starts from empty rows, as a new run does. Loading over the full table cannot show a row
        // missing from the file, since such a row would just keep its old contents; here it would
        // come out empty.
        RankingEntry next_start[RANKING_ROWS] = {};
        std::string bytes = read_bytes(file_);
        parse_ranking(bytes.data(), bytes.size(), next_start);
        EXPECT_EQ(rows_text(next_start), saved) << c.what;
    }
}

TEST_F(RankingFileTest, OnlyTheFirst4096BytesAreRead) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string rows;
    };
    // 4090 spaces and the six bytes of "A 30" with its line end fill the bound exactly. With 5000
    // N the bound falls inside the name, so its score is out of reach and row 1 keeps -1. With
    // 4000 N the whole file is 4017 bytes and all three rows are read.
    const Case cases[] = {
        {"ten rows and megabytes of junk behind them", ten_rows_file() + std::string(8 << 20, 'x'),
         "ななしさん 500|BOB 400|CAROL 300|DAVE 200|EVE 100|FRANK 90|GRACE 80|HEIDI 70|IVAN 60|JUDY 50"},
        {"a row that ends within the bound", std::string(4096 - 6, ' ') + "A 30\r\n",
         "A 30|old1 -1|old2 -2|" + OLD_TAIL_FROM_3},
        {"a row that starts past the bound", std::string(4096, ' ') + "A 30\r\n",
         "old0 0|old1 -1|old2 -2|" + OLD_TAIL_FROM_3},
        {"a name token longer than the bound: cut, its score and the rows after it kept",
         "A 30\r\n" + std::string(5000, 'N') + " 40\r\nC 50\r\n", "A 30|NNNNNNNNNNNNNNN -1|old2 -2|" + OLD_TAIL_FROM_3},
        {"a long name token within the bound: cut, its score read",
         "A 30\r\n" + std::string(4000, 'N') + " 40\r\nC 50\r\n", "A 30|NNNNNNNNNNNNNNN 40|C 50|" + OLD_TAIL_FROM_3},
    };
    for (const Case& c : cases) {
        write_bytes(file_, c.bytes);
        // load_ranking fills the game's own table, so the marks go there rather than into a local
        // array.
        fill_old_rows(game.ranking);
        load_ranking();
        EXPECT_EQ(rows_text(game.ranking), c.rows) << c.what;
    }
}

TEST_F(RankingFileTest, AReadOnlyFileEndsTheSaveWithStatusOneAndStaysAsItWas) {
    write_bytes(file_, ten_rows_file());
    std::filesystem::permissions(file_, std::filesystem::perms(0444));
    load_ranking();
    std::strcpy(game.name_buffer, "LOSER");
    game.score = 100000;
    // The save runs in a forked child, which starts with a copy of the table, name and score set
    // above. Root would pass the permission check, so the child must run with a player's rights
    // for the file mode to count.
    int status = run_as_player(folder_.path(), [] {
        insert_and_save_ranking();
        return 0;
    });
    // 1 is the exit made by the save itself. 0 would mean that the save returned, and 101 that
    // run_as_player could not give up root's rights.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(read_bytes(file_), ten_rows_file());
    EXPECT_EQ(file_mode(file_), 0444u);
}

// In a folder without write permission no file can be made or renamed, so the row can reach the
// ranking file only by being written into it directly.
TEST_F(RankingFileTest, AReadOnlyFolderWithAWritableFileStillSavesTheRow) {
    write_bytes(file_, ten_rows_file());
    load_ranking();
    std::filesystem::permissions(file_.parent_path(), std::filesystem::perms(0555));
    std::strcpy(game.name_buffer, "WINNER");
    game.score = 100000;
    int status = run_as_player(folder_.path(), [] {
        insert_and_save_ranking();
        return 0;
    });
    // Write permission is given back before the checks, because an ordinary user needs it to
    // delete the file in this folder afterwards.
    std::filesystem::permissions(file_.parent_path(), std::filesystem::perms(0755));
    EXPECT_EQ(status, 0);
    // Only the file can be checked here: the insertion changed the child's copy of the table, not
    // this process's.
    EXPECT_EQ(read_bytes(file_),
              "WINNER 100000\r\nななしさん 500\r\nBOB 400\r\nCAROL 300\r\nDAVE 200\r\nEVE 100\r\n"
              "FRANK 90\r\nGRACE 80\r\nHEIDI 70\r\nIVAN 60\r\n");
}

TEST_F(RankingFileTest, ATypedNameThatWouldOverrunTheRowIsCut) {
    write_bytes(file_, ten_rows_file());
    set_scores({500, 400, 300, 200, 100, 90, 80, 70, 60, 50});
    // Fourteen letters and five two-byte characters make 24 bytes. The first Japanese character
    // would end at byte 16, so the name keeps the letters alone, by the same rule as a name read
    // from the file.
    std::strcpy(game.name_buffer, "ABCDEFGHIJKLMNあいうえお");  // far past 15 bytes
    game.score = 1000;
    insert_and_save_ranking();
    EXPECT_EQ(std::string(game.ranking[0].name), "ABCDEFGHIJKLMN");
}

namespace {
// Checked at exit inside the child of the failing-save test: the table must
// be what it was before the save was tried.
RankingEntry table_before_save[RANKING_ROWS];
// Runs when the game calls exit, and reports through stderr because that is the output EXPECT_EXIT
// matches. The table lives in the child, so the parent could not look at it.
void report_table_at_exit() {
    // Compares whole rows, including the bytes behind each name's end, which works because the
    // copy was made with memcpy.
    bool kept = std::memcmp(table_before_save, game.ranking, sizeof game.ranking) == 0;
    std::fprintf(stderr, kept ? "table kept\n" : "table changed\n");
}
}  // namespace

// Unlike a folder that is read-only, something in the way of the new file does not make the save
// write into the old one: it gives up before the table or the file has changed.
TEST_F(RankingFileTest, AFailedSaveEndsWithStatusOneAndLeavesTableAndFileAsTheyWere) {
    write_bytes(file_, ten_rows_file());
    load_ranking();
    // A folder where the new file would be written: no one, root included, can write it.
    std::filesystem::create_directories(file_.string() + ".new");
    std::strcpy(game.name_buffer, "LOSER");
    game.score = 100000;
    // The copy and the exit handler are made inside the statement, so they exist only in the
    // child. Registered outside it, the handler would also run when the test program itself ends.
    EXPECT_EXIT(
        {
            std::memcpy(table_before_save, game.ranking, sizeof game.ranking);
            std::atexit(report_table_at_exit);
            insert_and_save_ranking();
        },
        ::testing::ExitedWithCode(1), "table kept");
    EXPECT_EQ(read_bytes(file_), ten_rows_file());
}

// The game never makes the ranking file: one removed while the name entry
// showed is not written again, and the save ends as a missing file does.
TEST_F(RankingFileTest, AFileRemovedBeforeTheSaveIsNotMadeAgain) {
    write_bytes(file_, ten_rows_file());
    load_ranking();
    std::filesystem::remove(file_);
    std::strcpy(game.name_buffer, "LATE");
    game.score = 100000;
    EXPECT_EXIT(insert_and_save_ranking(), ::testing::ExitedWithCode(1),
                "ranking.txt cannot be written: No such file or directory");
    // A new file could be written and renamed into place without an old one being there, so the
    // save has to notice the missing file itself.
    EXPECT_FALSE(std::filesystem::exists(file_));
}
