// The ranking board, its letterbox, its fade and button, and the name entry.
#include <string>
#include <vector>

#include "game/transitions.h"
#include "ranking/ranking_screen.h"
#include "screens/title.h"
#include "screens_support.h"

namespace {

using scripted::Call;
using namespace screens_test;

const platform::Colour WHITE = platform::colour(255, 255, 255);
const platform::Colour BLACK = platform::colour(0, 0, 0);

// The y of the row of place p (1 first, 10 tenth).
int row_y(int place) { return 510 - 46 * (10 - place); }

// The draws of one frame of the screen that use a font handle at row y and x.
std::vector<scripted::DrawCall> font_draws_at(int x, int y) {
    // Both coordinates must match exactly, so a text drawn one pixel off is not found and the
    // caller's size check fails. The result holds copies, which outlive the clearing of the record
    // by the next frame().
    std::vector<scripted::DrawCall> found;
    for (const scripted::DrawCall& d : scripted::draws_of(Call::TextFont))
        if (d.x1 == x && d.y1 == y) found.push_back(d);
    return found;
}

// Drives the screen one frame at a time. A test enters the screen, prepares what the frame will
// ask for (typed text, mouse state), calls frame() and then looks at the draws, the game state and
// the file on disk.
class RankingScreenTest : public ScreenTest {
protected:
    // One frame of the screen; `chance` is the bubble chance draw (no spawn).
    void frame(int chance = 1) {
        // Cleared before the frame, not after it, so that the record a test reads holds the draws
        // of the latest frame alone. Draws of an earlier frame must be looked at before the next
        // call.
        scripted::clear_record();
        scripted::queue_random(chance);
        ranking_frame();
    }
    // The screen as a run reaches it: play has started, then the ranking.
    void enter_after_run(int score) {
        // Both values have to stand before the first frame, because that frame compares the score
        // with the table and uses up the pending flag. Tests that want no name entry call
        // enter_ranking() directly.
        game.score = score;
        game.entry_pending = 1;
        enter_ranking();
    }
    // Rows count from 0 here, while row_y() counts places from 1: the second place is file_line(1)
    // and row_y(2). The row must exist and end in CR LF, since the search does not check for a
    // missing line end.
    std::string file_line(int row) {
        std::string bytes = read_ranking_file();
        std::size_t at = 0;
        for (int i = 0; i < row; ++i) at = bytes.find("\r\n", at) + 2;
        return bytes.substr(at, bytes.find("\r\n", at) - at);
    }
};

TEST_F(RankingScreenTest, FrameDrawsLetterboxBubblesBoardThenCursor) {
    enter_ranking();
    // One live bubble is enough to fix the place of the bubbles in the drawing order. It also
    // shows that the frame moves them: y goes from 400 to 399.
    game.bubbles[0] = Bubble{1, 480, 400, 0, -1, 255, 1, 0, false};
    frame();
    std::vector<std::string> kinds = draw_kinds();
    // The rows are expected in the very first frame although their fade has not begun: they are
    // drawn with a blend value of 0 rather than left out. The order of kinds is therefore the same
    // at every stage of the fade.
    std::vector<std::string> expected(40, "Rect");  // the white screen, the band, 19 pairs of strips
    expected.push_back("Circle*8");
    expected.push_back("TextFont");  // the heading
    // Rows with names: place, "位", name, score, "点"; the button: two outlines and its caption.
    for (int i = 0; i < 10 * 5; ++i) expected.push_back("TextFont");
    expected.insert(expected.end(), {"Rect", "Rect", "TextFont", "ImageStretched"});
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(game.bubbles[0].y, 399);
    EXPECT_EQ(scripted::blend_mode(), platform::BLEND_NONE);
}

TEST_F(RankingScreenTest, LetterboxIsAWhiteScreenWithABandAndOverlappingStrips) {
    // Called without the rest of the frame, so the record holds nothing but its rectangles and
    // they can be addressed by index: 0 the screen, 1 the band, then 2i and 2i+1 for the upper and
    // lower strip of step i.
    draw_letterbox();
    std::vector<scripted::DrawCall> rects = scripted::draws_of(Call::Rect);
    ASSERT_EQ(rects.size(), 40u);
    auto check = [](const scripted::DrawCall& r, int y1, int y2, platform::Colour c, int mode, int param) {
        EXPECT_EQ(r.x1, 0);
        EXPECT_EQ(r.x2, 950);
        EXPECT_EQ(r.y1, y1);
        EXPECT_EQ(r.y2, y2);
        EXPECT_EQ(r.colour, c);
        EXPECT_EQ(r.flag, 1);
        EXPECT_EQ(r.blend_mode, mode);
        EXPECT_EQ(r.blend_param, param);
    };
    check(rects[0], 0, 600, WHITE, platform::BLEND_NONE, 255);
    check(rects[1], 57, 546, BLACK, platform::BLEND_ALPHA, 250);
    // The strips of one side share the edge next to the band and grow by 3 pixels a step. Above,
    // strip 1 covers 54 to 57 with value 49 and strip 19 covers 0 to 57 with value 31. A line
    // close to the band thus lies under 19 layers and the outermost under one, which makes the
    // gradient.
    for (int i = 1; i <= 19; ++i) {
        SCOPED_TRACE(i);
        check(rects[2 * i], 57 - 3 * i, 57, BLACK, platform::BLEND_ALPHA, 50 - i);
        check(rects[2 * i + 1], 546, 546 + 3 * i, BLACK, platform::BLEND_ALPHA, 50 - i);
    }
    // The blend state is shared by later draws, so the letterbox has to put it back. Left at the
    // last strip's value, it would carry over into whatever is drawn next.
    EXPECT_EQ(scripted::blend_mode(), platform::BLEND_NONE);
    EXPECT_EQ(scripted::blend_param(), 255);
}

TEST_F(RankingScreenTest, BoardRightAlignsRankAndScoreByTheDefaultFontAtSize36) {
    write_ranking_file({{"ALPHA", 12345},
                        {"B", 900},
                        {"C", 800},
                        {"D", 700},
                        {"E", 600},
                        {"F", 500},
                        {"G", 400},
                        {"H", 300},
                        {"I", 200},
                        {"J", -5}});
    enter_ranking();
    // The end value of the fade counter makes each row and the button opaque at once, which saves
    // running 600 frames first.
    game.ranking_fade = 4800;
    frame();

    std::vector<scripted::DrawCall> heading = font_draws_at(350, 25);
    ASSERT_EQ(heading.size(), 1u);
    EXPECT_EQ(heading[0].text, "ランキング");
    EXPECT_EQ(heading[0].blend_mode, platform::BLEND_NONE);
    // This relies on font handles being handed out in consecutive order. The heading has the
    // first, the rows the next and the button the one after that; the list of created fonts below
    // confirms the order of the sizes.
    const int row_font = heading[0].handle + 1;  // fonts made in the order 50, 36, 24
    EXPECT_EQ(scripted::record().font_creates, (std::vector<std::string>{"HG明朝E/50", "HG明朝E/36", "HG明朝E/24"}));
    EXPECT_EQ(scripted::live_fonts(), 0) << "the three fonts are deleted in the frame";

    struct Row {
        int place;
        std::string rank, name, score;
    };
    // The two ends of the table cover both widths of the place number, a long score and a negative
    // one. The minus sign has to count as a character in the alignment.
    for (const Row& r : {Row{1, "1", "ALPHA", "12345"}, Row{10, "10", "J", "-5"}}) {
        SCOPED_TRACE(r.place);
        const int y = row_y(r.place);
        // Each character takes 18 pixels, half the font size of 36, and the text ends at a fixed
        // x. "1" starts at 202 and "10" at 184, both ending at 220; "12345" starts at 610 and "-5"
        // at 664, both ending at 700.
        const int rank_x = 220 - 18 * static_cast<int>(r.rank.size());
        const int score_x = 700 - 18 * static_cast<int>(r.score.size());
        const std::pair<int, std::string> parts[] = {
            {rank_x, r.rank}, {240, "位"}, {320, r.name}, {score_x, r.score}, {720, "点"}};
        for (const auto& part : parts) {
            std::vector<scripted::DrawCall> found = font_draws_at(part.first, y);
            ASSERT_EQ(found.size(), 1u) << part.second;
            EXPECT_EQ(found[0].text, part.second);
            EXPECT_EQ(found[0].handle, row_font);
            EXPECT_EQ(found[0].colour, WHITE);
            EXPECT_EQ(found[0].font_size, 36);
            EXPECT_EQ(found[0].blend_param, 255);
        }
    }
    std::vector<scripted::DrawCall> button = font_draws_at(790, 40);
    ASSERT_EQ(button.size(), 1u);
    EXPECT_EQ(button[0].text, "タイトルへ");
    EXPECT_EQ(button[0].handle, row_font + 1);
}

TEST_F(RankingScreenTest, RowWithAnEmptyNameShowsPlaceAndScoreOnly) {
    // Nine rows for a table of ten. Reading a short file leaves the remaining row untouched, and
    // here that row was still empty.
    write_ranking_file(
        {{"A", 900}, {"B", 800}, {"C", 700}, {"D", 600}, {"E", 500}, {"F", 400}, {"G", 300}, {"H", 200}, {"I", 100}});
    enter_ranking();  // the tenth row keeps its empty name and score 0
    game.ranking_fade = 4800;
    frame();
    int drawn = 0;
    // Counts by y alone, whatever the x, so an unexpected extra text in the row would be noticed
    // too.
    for (const scripted::DrawCall& d : scripted::draws_of(Call::TextFont)) drawn += d.y1 == row_y(10);
    // A full row has five texts; the place, its suffix, the score and its suffix remain when the
    // name is empty.
    EXPECT_EQ(drawn, 4);
    EXPECT_TRUE(font_draws_at(320, row_y(10)).empty());
}

TEST_F(RankingScreenTest, RowsFadeInFromTheTenthPlaceUpThenTheButton) {
    enter_ranking();
    // First frame in which each row (by its "位") and the button show at all,
    // and in which they are opaque.
    int first_seen[11] = {}, first_opaque[11] = {};
    // Frames are numbered from 1, so 0 can stand for "not yet" in these variables and in the two
    // arrays.
    int button_seen = 0, button_opaque = 0;
    // One frame more than the 600 that the counter needs, to see that it stops at 4800 instead of
    // running on.
    for (int n = 1; n <= 601; ++n) {
        frame();
        for (int place = 1; place <= 10; ++place) {
            // The suffix is the handiest text to follow: its x is 240 in each row, while the place
            // number and the score start at an x that depends on their length.
            std::vector<scripted::DrawCall> d = font_draws_at(240, row_y(place));
            ASSERT_EQ(d.size(), 1u);
            if (!first_seen[place] && d[0].blend_param > 0) first_seen[place] = n;
            if (!first_opaque[place] && d[0].blend_param == 255) first_opaque[place] = n;
        }
        const int button = font_draws_at(790, 40)[0].blend_param;
        if (!button_seen && button > 0) button_seen = n;
        if (!button_opaque && button == 255) button_opaque = n;
        if (n == 600) {
            EXPECT_EQ(game.ranking_fade, 4800) << "reached at the end of frame 600";
        }
    }
    // The counter grows by 8 a frame and a frame draws with the value from before its own step, so
    // frame n uses 8(n-1). The tenth row starts at 400: frame 51 draws with 400 and shows nothing,
    // frame 52 with 408 gives 8, and frame 83 with 656 passes 255.
    EXPECT_EQ(first_seen[10], 52);
    EXPECT_EQ(first_opaque[10], 83);
    EXPECT_EQ(first_seen[9], 102);
    // Each place starts 400 counts, or 50 frames, after the one below it. The first place
    // therefore starts at 4000 and shows in frame 502, where the counter is 4008. The button
    // follows another 400 later.
    EXPECT_EQ(first_seen[1], 502);
    EXPECT_EQ(first_opaque[1], 533);
    EXPECT_EQ(button_seen, 552);
    EXPECT_EQ(button_opaque, 583);
    EXPECT_EQ(game.ranking_fade, 4800) << "the counter stays at its end";
}

TEST_F(RankingScreenTest, ButtonTakesAPressFromFrame583OnInsideItsOutline) {
    struct Case {
        int frame, x, y;
        bool to_title;
    };
    // Frame 583 is the first in which the button is opaque; one frame earlier its blend value is
    // 248 and a press does nothing. The outline counts as inside from 780 to 927 across and from
    // 30 to 74 down, and the other positions lie one pixel beyond an edge.
    const Case cases[] = {
        {582, 800, 50, false}, {583, 800, 50, true},  {583, 780, 30, true},  {583, 927, 74, true},
        {583, 928, 74, false}, {583, 779, 50, false}, {583, 800, 29, false}, {583, 800, 75, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << " at " << c.x << "," << c.y);
        // Called again by hand because the cases share one test body: without it a case would
        // start with the scene, the fade and the sound count of the case before.
        SetUp();
        enter_ranking();
        scripted::set_mouse(c.x, c.y);
        // The button stays up until the frame under test, so that frame sees a new press. Holding
        // it down from the start would be one press, taken long before the button on the screen is
        // ready.
        for (int n = 1; n < c.frame; ++n) frame();
        scripted::set_buttons(platform::MOUSE_LEFT);
        frame();
        EXPECT_EQ(game.scene, c.to_title ? SCENE_TITLE : SCENE_RANKING);
        EXPECT_EQ(plays_of(game.shot_sound), 1) << "every new press sounds";
    }
}

TEST_F(RankingScreenTest, ReadsTheFileAgainInEveryFrame) {
    enter_ranking();
    game.ranking_fade = 4800;
    frame();
    EXPECT_EQ(font_draws_at(320, row_y(1))[0].text, "P1");
    // A file with a single row: the read replaces the first row and leaves the other nine in the
    // table, so P2 must still be on the board.
    write_ranking_file({{"EDITED", 5000}});
    frame();
    EXPECT_EQ(font_draws_at(320, row_y(1))[0].text, "EDITED");
    EXPECT_EQ(font_draws_at(320, row_y(2))[0].text, "P2") << "rows the file no longer holds keep their values";
}

// ------------------------------------------------------------ name entry

TEST_F(RankingScreenTest, QualifyingRunAsksForANameInTheFirstFrameOnly) {
    // With 950 the run falls between the first row and P2 with 900, so the new row becomes the
    // second: index 1 in the table and in the file.
    enter_after_run(950);
    scripted::queue_text_input("HERO");
    frame();

    // The prompt over the letterbox, then the field, then the board.
    std::vector<std::string> kinds = draw_kinds();
    std::vector<std::string> expected(40, "Rect");
    expected.insert(expected.end(), {"TextFont", "TextFont", "TextFont", "Rect", "Rect", "TextInput", "TextFont"});
    // Only the start of the list is compared, up to the heading of the board. The size is asserted
    // first because the iterator range below would otherwise run past the end.
    ASSERT_GE(kinds.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + expected.size()), expected);

    const std::vector<scripted::DrawCall>& draws = scripted::record().draws;
    struct Prompt {
        int x, y;
        std::string text;
    };
    const Prompt prompts[] = {{250, 80, "ランキング入りです"},
                              {175, 220, "名前を入力してください（全角６文字まで）"},
                              {392, 400, "ENTERで決定"}};
    // The letterbox takes the indices 0 to 39, so the three lines of the prompt are 40 to 42, the
    // two boxes 43 and 44 and the input field 45.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(draws[40 + i].x1, prompts[i].x);
        EXPECT_EQ(draws[40 + i].y1, prompts[i].y);
        EXPECT_EQ(draws[40 + i].text, prompts[i].text);
        EXPECT_EQ(draws[40 + i].colour, WHITE);
    }
    EXPECT_EQ(draws[40].handle + 1, draws[41].handle) << "font A for the first line, font B after";
    EXPECT_EQ(draws[41].handle, draws[42].handle);
    const scripted::DrawCall& box1 = draws[43];
    const scripted::DrawCall& box2 = draws[44];
    EXPECT_EQ(std::vector<int>({box1.x1, box1.y1, box1.x2, box1.y2, box1.flag}),
              std::vector<int>({375, 290, 585, 340, 0}));
    EXPECT_EQ(std::vector<int>({box2.x1, box2.y1, box2.x2, box2.y2, box2.flag}),
              std::vector<int>({376, 291, 584, 339, 0}));
    const scripted::DrawCall& field = draws[45];
    EXPECT_EQ(field.x1, 385);
    EXPECT_EQ(field.y1, 300);
    EXPECT_EQ(field.x2, 12) << "six full-width characters";
    EXPECT_EQ(field.font_size, 30);
    // The entry makes its own two fonts, 50 and 30, and the board then makes its three. The size
    // 50 is created twice because the two parts do not share it.
    EXPECT_EQ(scripted::record().font_creates,
              (std::vector<std::string>{"HG明朝E/50", "HG明朝E/30", "HG明朝E/50", "HG明朝E/36", "HG明朝E/24"}));
    EXPECT_EQ(scripted::live_fonts(), 0);

    EXPECT_EQ(game.entry_pending, 0);
    EXPECT_EQ(file_line(1), "HERO 950");
    EXPECT_EQ(file_line(2), "P2 900");
    EXPECT_EQ(std::string(game.ranking[1].name), "HERO");
    // This works although the row is still fully faded out, since a draw with blend value 0 is
    // recorded like any other. It shows that the save comes before the board is drawn.
    EXPECT_EQ(font_draws_at(320, row_y(2))[0].text, "HERO") << "the board of the same frame shows the new row";
    EXPECT_EQ(game.ranking_fade, 8) << "the fade starts after the entry";

    frame();  // no second entry: no typed answer is queued
    EXPECT_TRUE(scripted::draws_of(Call::TextInput).empty());
}

TEST_F(RankingScreenTest, NamesAreCutAtTheFirstAsciiSpaceAndBlankNamesBecomeTheDefault) {
    struct Case {
        const char* what;
        std::string typed;
        std::string saved;
    };
    const std::string nameless = "ななしさん";
    // The order of the steps matters: first the cut at the ASCII space, then the test for a blank
    // name. Two full-width spaces followed by " X" are cut to two full-width spaces, which count
    // as blank; a full-width space before a letter stays part of the name.
    const Case cases[] = {
        {"ascii space cuts", "AB CD", "AB"},
        {"leading ascii space", " AB", nameless},
        {"empty", "", nameless},
        {"one full-width space", fw(1), nameless},
        {"six full-width spaces", fw(6), nameless},
        {"full-width space then a letter", fw(1) + "A", fw(1) + "A"},
        {"full-width spaces then an ascii space", fw(2) + " X", nameless},
        {"japanese name", "テスト", "テスト"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        enter_after_run(950);
        scripted::queue_text_input(c.typed);
        frame();
        EXPECT_EQ(std::string(game.ranking[1].name), c.saved);
        EXPECT_EQ(file_line(1), c.saved + " 950");
    }
}

TEST_F(RankingScreenTest, EveryAsciiSpaceInTheFirstSixteenBytesOfTheBufferIsCut) {
    // A leftover of an earlier name behind the zero byte loses its spaces too;
    // the name itself is what stands before the first zero.
    std::memcpy(game.name_buffer, "OLD\0 X Y Z W V U T S", 20);
    enter_after_run(950);
    // The text given here is empty and is not taken over either, so the entry works on the bytes
    // placed in the buffer above: "OLD", a zero, then spaces at the even indices from 4 to 18.
    scripted::queue_text_input("", true);  // window closed: the buffer is not written
    frame();
    EXPECT_EQ(std::string(game.ranking[1].name), "OLD");
    for (int i = 0; i < 16; ++i) EXPECT_NE(game.name_buffer[i], ' ') << i;
    EXPECT_EQ(game.name_buffer[16], ' ') << "bytes past the first 16 are left alone";
}

TEST_F(RankingScreenTest, ScoreEqualToTheTenthQualifiesAndALowerOneDoesNot) {
    // An equal score takes the place of the tenth row. The ninth is higher and stops the new row
    // there, so P9 keeps its line.
    enter_after_run(100);  // the tenth row holds 100; the ninth 200
    scripted::queue_text_input("TIE");
    frame();
    EXPECT_EQ(file_line(8), "P9 200");
    EXPECT_EQ(file_line(9), "TIE 100");

    // A fresh start for the second half: the first half has already changed the file and used up
    // the pending flag.
    SetUp();
    const std::string before = read_ranking_file();
    // A recognisable name in the buffer shows that a run below the tenth place leaves it alone,
    // besides leaving the file alone.
    std::strcpy(game.name_buffer, "KEEP");
    enter_after_run(99);
    frame();  // input_text with no queued answer would fail the test
    EXPECT_TRUE(scripted::draws_of(Call::TextInput).empty());
    EXPECT_TRUE(font_draws_at(250, 80).empty()) << "no prompt";
    EXPECT_EQ(read_ranking_file(), before);
    EXPECT_EQ(std::string(game.name_buffer), "KEEP");
    EXPECT_EQ(scripted::live_fonts(), 0) << "the entry's fonts are deleted also when the score does not qualify";
    EXPECT_EQ(game.entry_pending, 0);
}

TEST_F(RankingScreenTest, WindowClosedDuringTheEntryStillSavesTheRow) {
    struct Case {
        const char* what;
        std::string earlier;
        std::string saved;
    };
    // "NEW" is typed in both cases but lost, because closing the window leaves the buffer
    // unwritten. What is saved is the name from before, or the default when there was none.
    for (const Case& c : {Case{"first run", "", "ななしさん"}, Case{"earlier name", "PREV", "PREV"}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::strcpy(game.name_buffer, c.earlier.c_str());
        enter_after_run(950);
        scripted::queue_text_input("NEW", true);
        frame();
        EXPECT_EQ(file_line(1), c.saved + " 950");
        EXPECT_EQ(platform::process_messages(), -1) << "the frame loop then ends the program";
    }
}

TEST_F(RankingScreenTest, FromTheTitleThePressIsLatchedAndNoNameIsAsked) {
    // A run that would qualify, then the title, then the ranking.
    game.score = 5000;
    // The pending flag is what the title has to cancel. The score is set once more after
    // enter_title() so that it surely qualifies, and the missing prompt can then be put down to
    // the flag.
    game.entry_pending = 1;
    enter_title();
    game.score = 5000;
    const std::string before = read_ranking_file();
    scripted::set_mouse(600, 315);
    scripted::set_buttons(platform::MOUSE_LEFT);
    scripted::queue_random(1);
    title_frame();
    ASSERT_EQ(game.scene, SCENE_RANKING);

    frame();
    EXPECT_TRUE(scripted::draws_of(Call::TextInput).empty());
    EXPECT_EQ(read_ranking_file(), before);
    EXPECT_EQ(plays_of(game.shot_sound), 0) << "the press that opened the screen is not taken again";

    // The latch holds as long as the mouse button stays down across the change of screen. Only a
    // frame with the button up clears it, and the press after that counts as new.
    scripted::set_buttons(0);
    frame();
    EXPECT_EQ(game.click_latch, 0);
    scripted::set_buttons(platform::MOUSE_LEFT);
    frame();
    EXPECT_EQ(plays_of(game.shot_sound), 1);
}

}  // namespace
