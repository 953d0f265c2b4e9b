// HTML of the board and the players' pages (see pages.h).
#include "pages.h"

#include <ctime>

#include "text/sjis.h"

namespace pages {

namespace {

// The board as the game draws it: white around a near-black band, white
// text; "Varnholt" in the title's green, notes in its blue.
const char* const STYLE = R"css(
html { background: #ffffff; }
body { margin: 0; color: #ffffff; font-family: "HG明朝E", "IPAexMincho", "IPAMincho", "IPA明朝", serif;
       font-weight: bold; }
header { padding: 12px 24px; color: #84d600; background: #ffffff;
         font-family: "ＭＳ ゴシック", "MS Gothic", "IPAGothic", "IPAゴシック", monospace; }
header h1 { margin: 0; font-size: 40px; }
header h1 a { color: #84d600; text-decoration: none; }
header p { margin: 0; color: #0082ff; font-size: 18px; }
main { background: #050505; padding: 24px 24px 40px; min-height: 420px;
       box-shadow: 0 -24px 24px -12px rgba(0,0,0,0.35), 0 24px 24px -12px rgba(0,0,0,0.35); }
h2 { margin: 0 0 16px; font-size: 44px; text-align: center; letter-spacing: 4px; }
table { margin: 0 auto; border-collapse: collapse; font-size: 26px; }
th { font-size: 16px; color: #0082ff; padding: 4px 14px; font-weight: normal; }
td { padding: 4px 14px; white-space: nowrap; }
td.place, td.score, td.stages { text-align: right; }
td.date, td.replay, td.review, td.watch { font-size: 16px; font-family: "ＭＳ ゴシック", "MS Gothic", "IPAGothic", monospace; }
a { color: #ffffff; }
td.replay a, td.watch a { color: #84d600; }
span.reviewed { color: #84d600; }
span.awaiting, span.before-tickets { color: #0082ff; }
p.note { text-align: center; color: #0082ff; font-size: 16px;
         font-family: "ＭＳ ゴシック", "MS Gothic", "IPAGothic", monospace; }
footer { padding: 8px 24px; color: #0082ff; font-size: 14px; font-family: monospace; }
)css";

// Escapes the title but inserts `content` as it is, so callers must have escaped each text inside
// it, and must pass the title unescaped.
std::string page(const std::string& title, const std::string& content) {
    return "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           escape(title) + "</title>\n<style>" + STYLE +
           "</style>\n</head>\n<body>\n<header><h1><a href=\"/\">Varnholt</a></h1>"
           "<p>ワールドランキング: 再生して確かめたスコアだけが載ります</p></header>\n<main>\n" +
           content + "</main>\n<footer>varnholt-ranking</footer>\n</body>\n</html>\n";
}

// Where the run's review stands, and whether it came before tickets.
std::string review_mark(const runs::BoardRow& row) {
    std::string mark = row.review == "approved" ? "<span class=\"reviewed\" title=\"reviewed\">確認済み</span>"
                                                : "<span class=\"awaiting\" title=\"awaiting review\">確認待ち</span>";
    if (row.before_tickets)
        mark += " <span class=\"before-tickets\" title=\"accepted before tickets\">チケット以前</span>";
    return mark;
}

std::string run_rows(const std::vector<runs::BoardRow>& rows, bool link_players, bool watch_links) {
    std::string html =
        "<table id=\"board\">\n<thead><tr><th>順位</th><th>名前</th><th>スコア</th><th>ステージ</th>"
        "<th>日付</th><th>確認</th><th>リプレイ</th>";
    html += watch_links ? "<th>観戦</th></tr></thead>\n<tbody>\n" : "</tr></thead>\n<tbody>\n";
    for (const runs::BoardRow& row : rows) {
        const std::string name = escape(shown_name(row.name));
        // A player's run other than their best is not on the board: no place.
        const std::string place = row.place > 0 ? std::to_string(row.place) + "位" : "—";
        html += "<tr><td class=\"place\">" + place + "</td><td class=\"name\">";
        html += link_players ? "<a href=\"/players/" + escape(row.player) + "\">" + name + "</a>" : name;
        html += "</td><td class=\"score\">" + std::to_string(row.score) + "点</td><td class=\"stages\">" +
                std::to_string(row.stages) + "</td><td class=\"date\">" + date(row.played_at) +
                "</td><td class=\"review\">" + review_mark(row) + "</td><td class=\"replay\"><a href=\"/replays/" +
                escape(row.run) + ".replay\" download>" + "ダウンロード</a></td>";
        // The run played back in the browser edition, with the watching keys of the desktop.
        if (watch_links) html += "<td class=\"watch\"><a href=\"/play/#watch=" + escape(row.run) + "\">見る</a></td>";
        html += "</tr>\n";
    }
    return html + "</tbody>\n</table>\n";
}

}  // namespace

// Goes through the text once, so the & of a reference it has just written is not escaped again:
// "a<b" becomes "a&lt;b". A second call would turn that into "a&amp;lt;b". Working byte by byte is
// fine for UTF-8, where the bytes of longer characters are all 0x80 or above and match no case.
std::string escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string shown_name(const std::string& sjis_name) {
    const std::string converted = sjis::to_utf8_for_display(sjis_name.data(), sjis_name.size());
    // Control characters are left out: C0 (ESC, CR, LF, NUL...) and DEL
    // come through Shift-JIS as they are, and C1 (U+0080 to U+009F, two
    // bytes in UTF-8, 0xC2 then 0x80 to 0x9F) would be too if a converter
    // ever gave them. The conversion's UTF-8 is well formed, so a byte 0xC2
    // always leads a character of two bytes.
    std::string shown;
    shown.reserve(converted.size());
    for (std::size_t at = 0; at < converted.size(); ++at) {
        const auto byte = static_cast<unsigned char>(converted[at]);
        if (byte < 0x20 || byte == 0x7f) continue;
        if (byte == 0xc2 && at + 1 < converted.size() && static_cast<unsigned char>(converted[at + 1]) < 0xa0) {
            ++at;
            continue;
        }
        shown += converted[at];
    }
    // Nothing left (an empty name, or one of control characters only): the
    // name every page shows for a nameless run.
    if (shown.empty()) return "ななしさん";
    return shown;
}

// gmtime_r fills the caller's own struct, so threads making pages at once do not share a buffer. 0
// gives "1970-01-01", 86400 gives "1970-01-02", and a time whose year does not fit gives "".
std::string date(std::int64_t seconds) {
    const auto when = static_cast<std::time_t>(seconds);
    std::tm parts{};
    char text[32] = "";
    if (gmtime_r(&when, &parts) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d", &parts) == 0) return "";
    return text;
}

std::string board_page(const runs::Board& board, bool watch_links) {
    std::string content = "<h2>ランキング</h2>\n";
    if (board.rows.empty()) {
        content += "<p class=\"note\">まだ誰も載っていません</p>\n";
    } else {
        content += run_rows(board.rows, true, watch_links);
        content += "<p class=\"note\">" + std::to_string(board.total) + "人のプレイヤー</p>\n";
    }
    return page("Varnholt ワールドランキング", content);
}

std::string player_page(const std::vector<runs::PlayerView>& players, bool watch_links) {
    std::string content;
    std::string title = "Varnholt";
    for (const runs::PlayerView& player : players) {
        const std::string name = escape(shown_name(player.name));
        title = shown_name(player.name) + " - Varnholt";
        content += "<h2>" + name + "</h2>\n<p class=\"note\">プレイヤー " + escape(player.tag);
        content += player.place > 0 ? ": 世界" + std::to_string(player.place) + "位" : ": まだ認められた記録なし";
        content += "</p>\n";
        if (!player.runs.empty()) content += run_rows(player.runs, false, watch_links);
        for (const runs::BoardRow& hidden : player.hidden)
            content += "<p class=\"note hidden\">" + std::to_string(hidden.score) +
                       "点の記録は確認により外されました (hidden by review): " + escape(hidden.review_reason) +
                       "</p>\n";
    }
    return page(title, content);
}

std::string not_found_page() {
    return page("Varnholt", "<h2>見つかりません</h2>\n<p class=\"note\"><a href=\"/\">ランキングへ</a></p>\n");
}

}  // namespace pages
