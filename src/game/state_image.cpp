// The game state as bytes (see state_image.h).
#include "game/state_image.h"

#include <cstddef>

#include "game/game_state.h"
#include "ranking/ranking_screen.h"

namespace {

constexpr std::uint32_t FNV_OFFSET = 2166136261u;
constexpr std::uint32_t FNV_PRIME = 16777619u;
// Counters, places and sizes that the frames add to stay far within this
// many units of 0 in any run: an image beyond it could overflow them.
constexpr std::int32_t COUNTER_LIMIT = 1 << 24;

// Writes each field to the image.
// The writer and the reader take each field by reference alike, so one list
// of fields serves both.
struct Writer {
    std::string bytes;
    // cppcheck-suppress constParameter
    void operator()(std::int32_t& value) {
        const auto v = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    // cppcheck-suppress constParameter
    void operator()(std::uint8_t& value) { bytes.push_back(static_cast<char>(value)); }
    // cppcheck-suppress constParameter
    void operator()(char& value) { bytes.push_back(value); }
    // cppcheck-suppress constParameter
    void operator()(bool& value) { bytes.push_back(value ? 1 : 0); }
};

// Reads each field from the image; `ok` turns false past its end or on a
// bool that is neither 0 nor 1.
struct Reader {
    const std::string& bytes;
    std::size_t at = 0;
    bool ok = true;
    bool take(std::size_t count) {
        ok = ok && bytes.size() - at >= count;
        return ok;
    }
    void operator()(std::int32_t& value) {
        if (!take(4)) return;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        value = static_cast<std::int32_t>(v);
        at += 4;
    }
    void operator()(std::uint8_t& value) {
        if (take(1)) value = static_cast<std::uint8_t>(bytes[at++]);
    }
    void operator()(char& value) {
        if (take(1)) value = bytes[at++];
    }
    void operator()(bool& value) {
        if (!take(1)) return;
        const char byte = bytes[at++];
        ok = byte == 0 || byte == 1;
        value = byte == 1;
    }
};

// Every field the rules read, in one order for writing and reading.
template <typename Visit>
constexpr void visit_state(GameState& g, Visit& visit) {
    visit(g.scene);
    visit(g.stage);
    visit(g.life);
    visit(g.score);
    visit(g.high_score);
    visit(g.weapon);
    for (std::int32_t& ammo : g.ammo) visit(ammo);
    for (std::int32_t& reloads : g.reloads_left) visit(reloads);
    visit(g.reload_started_ms);
    visit(g.autofire_count);
    visit(g.click_latch);
    visit(g.entry_pending);
    visit(g.enemy_timer);
    visit(g.medic_timer);
    visit(g.stage_frames);
    visit(g.damage_flash);
    visit(g.notice_w2);
    visit(g.notice_w3);
    visit(g.notice_life);
    visit(g.clear_delay);
    visit(g.ranking_fade);
    for (char& c : g.name_buffer) visit(c);
    for (Target& t : g.targets) {
        visit(t.kind);
        visit(t.hp);
        visit(t.x);
        visit(t.y);
        visit(t.size);
        visit(t.grow_count);
        visit(t.hit_flash);
    }
    for (Bubble& b : g.bubbles) {
        visit(b.active);
        visit(b.x);
        visit(b.y);
        visit(b.dx);
        visit(b.dy);
        visit(b.shade);
        visit(b.size_class);
        visit(b.pop_count);
        visit(b.popping);
    }
    for (RankingEntry& row : g.ranking) {
        for (char& c : row.name) visit(c);
        visit(row.score);
    }
}

// ------------------------------------------- every field, imaged or not
// The image must hold every field of GameState but those kept out on
// purpose. Checked when the game is compiled: a field added to GameState
// stops the binding below from compiling until it is named there, and the
// byte count then fails until the field is either visited by visit_state or
// named among those kept out.

// Bytes of the fields visit_state visits (each field's own size, no padding).
struct FieldBytes {
    std::size_t bytes = 0;
    template <typename Field>
    constexpr void operator()(Field& /*field*/) {
        bytes += sizeof(Field);
    }
};

constexpr std::size_t imaged_bytes() {
    GameState g{};
    FieldBytes counter;
    visit_state(g, counter);
    return counter.bytes;
}

// Bytes of every field of the records and of GameState, each field named
// once, in its order there.
constexpr std::size_t field_bytes(const Target& t) {
    const auto& [kind, hp, x, y, size, grow_count, hit_flash] = t;
    return sizeof kind + sizeof hp + sizeof x + sizeof y + sizeof size + sizeof grow_count + sizeof hit_flash;
}

constexpr std::size_t field_bytes(const Bubble& b) {
    const auto& [active, x, y, dx, dy, shade, size_class, pop_count, popping] = b;
    return sizeof active + sizeof x + sizeof y + sizeof dx + sizeof dy + sizeof shade + sizeof size_class +
           sizeof pop_count + sizeof popping;
}

constexpr std::size_t field_bytes(const RankingEntry& row) {
    const auto& [name, score] = row;
    return sizeof name + sizeof score;
}

constexpr std::size_t all_field_bytes() {
    const GameState g{};
    const auto& [scene, stage, life, score, high_score, weapon, ammo, reloads_left, reload_started_ms, autofire_count,
                 click_latch, entry_pending, enemy_timer, medic_timer, stage_frames, damage_flash, notice_w2, notice_w3,
                 notice_life, clear_delay, ranking_fade, name_buffer, ranking_path, targets, bubbles, ranking, images,
                 bg_image, shot_sound, title_music, start_music, stage12_music, stage3_music, game_over_sound,
                 ranking_music, damage_sound] = g;
    return sizeof scene + sizeof stage + sizeof life + sizeof score + sizeof high_score + sizeof weapon + sizeof ammo +
           sizeof reloads_left + sizeof reload_started_ms + sizeof autofire_count + sizeof click_latch +
           sizeof entry_pending + sizeof enemy_timer + sizeof medic_timer + sizeof stage_frames + sizeof damage_flash +
           sizeof notice_w2 + sizeof notice_w3 + sizeof notice_life + sizeof clear_delay + sizeof ranking_fade +
           sizeof name_buffer + sizeof ranking_path + TARGET_SLOTS * field_bytes(targets[0]) +
           BUBBLE_SLOTS * field_bytes(bubbles[0]) + RANKING_ROWS * field_bytes(ranking[0]) + sizeof images +
           sizeof bg_image + sizeof shot_sound + sizeof title_music + sizeof start_music + sizeof stage12_music +
           sizeof stage3_music + sizeof game_over_sound + sizeof ranking_music + sizeof damage_sound;
}

// Kept out of the image: the path of the ranking file (the same in every
// run) and the handles of what start-up loaded (see state_image.h).
constexpr std::size_t KEPT_OUT_BYTES =
    sizeof(GameState::ranking_path) + sizeof(GameState::images) + sizeof(GameState::bg_image) +
    sizeof(GameState::shot_sound) + sizeof(GameState::title_music) + sizeof(GameState::start_music) +
    sizeof(GameState::stage12_music) + sizeof(GameState::stage3_music) + sizeof(GameState::game_over_sound) +
    sizeof(GameState::ranking_music) + sizeof(GameState::damage_sound);

static_assert(imaged_bytes() + KEPT_OUT_BYTES == all_field_bytes(),
              "a field of GameState is neither in the state image (visit_state) nor kept out of it by name");

bool small(std::int32_t value) { return value > -COUNTER_LIMIT && value < COUNTER_LIMIT; }

bool has_zero_byte(const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (text[i] == '\0') return true;
    return false;
}

// The ranges the game itself keeps; an image outside them was not made by it.
bool plausible(const GameState& g) {
    if (g.scene < SCENE_TITLE || g.scene > SCENE_STAGE_INTRO) return false;
    if (g.stage < 1 || g.stage > 3 || g.weapon < 0 || g.weapon >= WEAPONS) return false;
    if (g.click_latch > 1 || g.entry_pending > 1) return false;
    if (g.ranking_fade < 0 || g.ranking_fade > RANKING_FADE_END) return false;
    if (!has_zero_byte(g.name_buffer, sizeof g.name_buffer)) return false;
    for (std::int32_t counter : {g.life, g.score, g.ammo[0], g.ammo[1], g.ammo[2], g.reloads_left[0], g.reloads_left[1],
                                 g.autofire_count, g.enemy_timer, g.medic_timer, g.stage_frames, g.damage_flash,
                                 g.notice_w2, g.notice_w3, g.notice_life, g.clear_delay})
        if (!small(counter)) return false;
    for (const Target& t : g.targets)
        if (!is_target_kind(t.kind) || t.hp < 0 || !small(t.hp) || !small(t.x) || !small(t.y) || !small(t.size) ||
            !small(t.grow_count) || !small(t.hit_flash))
            return false;
    for (const Bubble& b : g.bubbles)
        if ((b.active != 0 && b.active != 1) || !small(b.x) || !small(b.y) || !small(b.dx) || !small(b.dy) ||
            !small(b.shade) || !small(b.size_class) || !small(b.pop_count))
            return false;
    for (const RankingEntry& row : g.ranking)
        if (!has_zero_byte(row.name, sizeof row.name)) return false;
    return true;
}

}  // namespace

std::string state_image() {
    Writer writer;
    visit_state(game, writer);
    return writer.bytes;
}

bool restore_state_image(const std::string& image) {
    GameState restored = game;  // the handles stay those of this process
    Reader reader{image};
    visit_state(restored, reader);
    if (!reader.ok || reader.at != image.size() || !plausible(restored)) return false;
    game = restored;
    return true;
}

std::uint32_t state_checksum() {
    std::uint32_t hash = FNV_OFFSET;
    for (char byte : state_image()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= FNV_PRIME;
    }
    return hash;
}
