// The rules every frame keeps, checked from the game state before one frame
// and the state after it, with the scripted record of that frame. Shared by
// the stage test's long random run and the soak, so both hold the game to
// the same rules.
//
// Bounds alone let a wrong rule through (a flash that never falls, growth
// that moves the centre, a wrong reward); so for a play frame it also checks
// how each value may change: the flashes count down, enemies grow about
// their centre, the score changes only by the rewards of this frame's hits,
// lives only by medics and attacks, ammo and reloads only by the weapon
// rules. The numbers are the game's rules written out again here on purpose:
// a test that read them from the game's own constants would follow a wrong
// constant.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "backend/scripted/scripted.h"
#include "game/game_state.h"

namespace frame_rules {

constexpr int MAGAZINE[WEAPONS] = {6, 12, 25};  // full magazines of weapons 1, 2, 3
constexpr int RUN_START_LIFE = 3;
constexpr int RUN_START_RELOADS = 10;
constexpr int HIT_FLASH = 3;      // frames of a hit box; also of the damage flash
constexpr int NOTICE = 100;       // frames of a "+1" notice
constexpr int GROW_PERIOD = 300;  // an enemy grows in the frame its count passes this
constexpr int GROW_STEP = 20;     // side added per growth; the corner moves by half
constexpr int ATTACK_SIZE = 100;  // an enemy larger than this attacks
constexpr int MEDIC_STEP = 2;
constexpr int STAGE_FRAMES = 1800;
constexpr int FADE_END = 4800;
constexpr int FADE_STEP = 8;

inline bool is_crate(int kind) { return kind == KIND_CRATE_W2 || kind == KIND_CRATE_W3; }
inline bool is_medic(int kind) { return kind == KIND_MEDIC_RIGHT || kind == KIND_MEDIC_LEFT; }

inline int score_per_hit(int kind) {
    switch (kind) {
    case KIND_ENEMY1: return 100;
    case KIND_ENEMY2: return 200;
    case KIND_ENEMY3: return 300;
    default: return 0;
    }
}

inline int kill_bonus(int size) { return size == 90 ? 500 : size == 70 ? 300 : 0; }

inline int counted_down(int value) { return value > 0 ? value - 1 : 0; }

// Builds a message from printf arguments.
template <typename... Args>
std::string say(const char* format, Args... args) {
    char text[200];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// Bounds that hold after every frame of every scene.
inline std::string broken_bound(const GameState& g) {
    if (g.scene < SCENE_TITLE || g.scene > SCENE_STAGE_INTRO) return "scene outside 1..7";
    if (g.stage < 1 || g.stage > 3) return "stage outside 1..3";
    if (g.score < 0) return "negative score";
    if (g.weapon < 0 || g.weapon > 2) return "weapon outside 0..2";
    for (int w = 0; w < WEAPONS; ++w)
        if (g.ammo[w] < 0 || g.ammo[w] > MAGAZINE[w]) return say("magazine %d holds %d", w + 1, g.ammo[w]);
    if (g.reloads_left[0] < 0 || g.reloads_left[1] < 0) return "negative reloads";
    if (g.click_latch > 1 || g.entry_pending > 1) return "a flag outside 0..1";
    if (g.stage_frames < 0 || g.stage_frames > STAGE_FRAMES) return "stage_frames outside 0..1800";
    if (g.damage_flash < 0 || g.damage_flash > HIT_FLASH) return "damage_flash outside 0..3";
    for (int n : {g.notice_w2, g.notice_w3, g.notice_life})
        if (n < 0 || n > NOTICE) return "a notice outside 0..100";
    if (g.ranking_fade < 0 || g.ranking_fade > FADE_END || g.ranking_fade % FADE_STEP != 0)
        return "ranking_fade off its steps";
    for (int slot = 0; slot < TARGET_SLOTS; ++slot) {
        const Target& t = g.targets[slot];
        if (t.hp < 0) return say("slot %d: negative hit points", slot);
        if (t.hit_flash < 0 || t.hit_flash > HIT_FLASH) return say("slot %d: hit box outside 0..3", slot);
        if (t.hp == 0) continue;
        if (is_enemy(t.kind)) {
            if (t.hp > 3 + t.kind) return say("slot %d: enemy %d with %d hit points", slot, t.kind + 1, t.hp);
            if (t.size != 50 && t.size != 70 && t.size != 90)
                return say("slot %d: live enemy of size %d", slot, t.size);
            if (t.grow_count > GROW_PERIOD) return say("slot %d: growth count %d", slot, t.grow_count);
        } else if (is_crate(t.kind)) {
            if (t.hp != 1 || t.size != 50) return say("slot %d: crate with hp %d, size %d", slot, t.hp, t.size);
        } else if (is_medic(t.kind)) {
            if (t.hp != 1) return say("slot %d: medic with hp %d", slot, t.hp);
            if (t.x <= -50 || t.x >= 800) return say("slot %d: live medic at x %d", slot, t.x);
        } else {
            return say("slot %d: live target of unknown kind %d", slot, t.kind);
        }
    }
    for (const Bubble& b : g.bubbles)
        if (b.active != 0 && b.active != 1) return "a bubble neither active nor free";
    for (const RankingEntry& row : g.ranking)
        if (strnlen(row.name, NAME_BYTES) >= static_cast<std::size_t>(NAME_BYTES)) return "a ranking name overruns";
    if (strnlen(g.name_buffer, NAME_BUFFER_BYTES) >= static_cast<std::size_t>(NAME_BUFFER_BYTES))
        return "name_buffer has no zero byte";
    if (scripted::blend_mode() != platform::BLEND_NONE || scripted::blend_param() != 255)
        return "a frame left blending on";
    if (scripted::live_fonts() != 0) return "a frame left a font handle alive";
    return "";
}

// What the shot of one play frame did to one slot, read from its state
// before and after. A hit is the only thing that sets a hit box of 3, and a
// kill the only thing that frees a live slot for a crate within the frame:
// a crate dropped by a later kill of the same shot may take that slot and
// clear its box.
struct SlotHit {
    bool hit = false;
    bool replaced = false;  // killed, and a crate took the slot
    bool killed = false;    // the hit took the last hit point
    int kind = 0;           // the kind that was hit
    int size = 0;           // its size when hit
};

inline SlotHit hit_in(const Target& before, const Target& after) {
    SlotHit h;
    h.replaced = before.hp > 0 && after.kind != before.kind;
    // No hit can have struck a slot that stayed free and untouched, nor a
    // live target whose hit points did not change.
    const bool untouched_free = before.hp == 0 && after.hp == 0 && after.kind == before.kind && after.x == before.x &&
                                after.y == before.y && after.size == before.size;
    const bool unhurt = before.hp > 0 && after.kind == before.kind && after.hp == before.hp;
    h.hit = !untouched_free && !unhurt && (after.hit_flash == HIT_FLASH || h.replaced);
    if (!h.hit) return h;
    // A target spawned this frame (the slot was free) and hit at once.
    const bool spawned = before.hp == 0;
    h.kind = spawned ? after.kind : before.kind;
    h.size = spawned ? after.size : before.size;
    h.killed = spawned ? after.hp == 0 : before.hp == 1;
    return h;
}

// One play frame: how every value may change.
inline std::string broken_play_rule(const GameState& b, const GameState& a) {
    int shots = 0;
    for (const scripted::SoundCall& call : scripted::record().sounds)
        if (call.op == scripted::SoundOp::Play && call.handle == b.shot_sound) ++shots;
    if (shots > 1) return say("%d bullets in one frame", shots);

    int score = 0, medics = 0, attacks = 0, crates_w2 = 0, crates_w3 = 0, hits = 0;
    for (int slot = 0; slot < TARGET_SLOTS; ++slot) {
        const Target& tb = b.targets[slot];
        const Target& ta = a.targets[slot];
        const SlotHit h = hit_in(tb, ta);
        const bool refilled = tb.hp == 0 && ta.hp > 0;
        const bool same_target = tb.hp > 0 && ta.kind == tb.kind;

        // Hit boxes: set to 3 by a hit; otherwise they fall by one each
        // frame down to 0, in free slots too; a new target starts without.
        if (!h.hit) {
            const int expected = refilled ? 0 : counted_down(tb.hit_flash);
            if (ta.hit_flash != expected)
                return say("slot %d (hp %d): hit box %d after %d, not %d", slot, ta.hp, ta.hit_flash, tb.hit_flash,
                           expected);
        } else {
            if (h.replaced && (!is_crate(ta.kind) || !h.killed || (ta.hit_flash != 0 && ta.hit_flash != HIT_FLASH)))
                return say("slot %d: kind %d (hp %d) became kind %d with hit box %d", slot, tb.kind, tb.hp, ta.kind,
                           ta.hit_flash);
            ++hits;
            score += score_per_hit(h.kind) + (h.killed ? kill_bonus(h.size) : 0);
            if (is_medic(h.kind)) ++medics;
            if (h.kind == KIND_CRATE_W2) ++crates_w2;
            if (h.kind == KIND_CRATE_W3) ++crates_w3;
            if (tb.hp > 0 && same_target && ta.hp != tb.hp - 1 && !(ta.hp == 0 && ta.size > ATTACK_SIZE))
                return say("slot %d: a hit took hp from %d to %d", slot, tb.hp, ta.hp);
        }

        // Enemies: still, or grown by 20 about the same centre.
        if (same_target && is_enemy(tb.kind)) {
            const bool still = ta.size == tb.size && ta.x == tb.x && ta.y == tb.y;
            const bool grown =
                ta.size == tb.size + GROW_STEP && ta.x == tb.x - GROW_STEP / 2 && ta.y == tb.y - GROW_STEP / 2;
            if (!still && !grown)
                return say("slot %d: enemy went from (%d, %d) size %d to (%d, %d) size %d", slot, tb.x, tb.y, tb.size,
                           ta.x, ta.y, ta.size);
            if (grown && (tb.grow_count != GROW_PERIOD || ta.grow_count != 0))
                return say("slot %d: grew with count %d, left %d", slot, tb.grow_count, ta.grow_count);
            // A kill stops the count before the growth step reaches it.
            if (still && ta.grow_count != tb.grow_count + (h.killed ? 0 : 1))
                return say("slot %d: growth count %d after %d", slot, ta.grow_count, tb.grow_count);
            if (ta.size > ATTACK_SIZE) {
                if (ta.hp != 0) return say("slot %d: an enemy of size %d did not attack", slot, ta.size);
                ++attacks;
            }
        }
        // Medics walk two pixels a frame; crates stay.
        if (same_target && is_medic(tb.kind)) {
            const int step = tb.kind == KIND_MEDIC_RIGHT ? MEDIC_STEP : -MEDIC_STEP;
            if (ta.x != tb.x + step || ta.y != tb.y) return say("slot %d: medic from x %d to %d", slot, tb.x, ta.x);
            const bool out = ta.x >= 800 || ta.x <= -50;
            if (ta.hp == 0 && !out && !h.hit) return say("slot %d: medic gone at x %d", slot, ta.x);
        }
        if (same_target && is_crate(tb.kind) && (ta.x != tb.x || ta.y != tb.y || ta.size != tb.size))
            return say("slot %d: a crate moved", slot);
    }
    if (hits > 0 && shots == 0) return "a target was hit without a shot";

    // Score only by the rewards of this frame's hits.
    if (a.score - b.score != score) return say("score went from %d to %d; the hits give %d", b.score, a.score, score);
    // Lives only by medics shot (+1) and enemies attacking (-1); the attack
    // that leaves exactly 0 ends the run, unless the stage clock ends the
    // stage in the same frame.
    if (a.life != b.life + medics - attacks)
        return say("life went from %d to %d with %d medics and %d attacks", b.life, a.life, medics, attacks);
    const int before_attacks = b.life + medics;
    const bool reached_zero = attacks > 0 && before_attacks >= 1 && before_attacks - attacks <= 0;
    if (reached_zero && a.scene != SCENE_GAME_OVER && a.scene != SCENE_STAGE_CLEAR)
        return "the last life went and the run goes on";
    if (a.scene == SCENE_GAME_OVER && !reached_zero) return "a game over without losing the last life";
    if (a.damage_flash != (attacks > 0 ? HIT_FLASH : counted_down(b.damage_flash)))
        return say("damage flash %d after %d with %d attacks", a.damage_flash, b.damage_flash, attacks);
    // Notices: 100 on a reward, counted down in the same frame.
    if (a.notice_w2 != (crates_w2 > 0 ? NOTICE - 1 : counted_down(b.notice_w2))) return "weapon-2 notice off";
    if (a.notice_w3 != (crates_w3 > 0 ? NOTICE - 1 : counted_down(b.notice_w3))) return "weapon-3 notice off";
    if (a.notice_life != (medics > 0 ? NOTICE - 1 : counted_down(b.notice_life))) return "life notice off";

    // Ammo and reloads. The weapon in the hand at the start of the frame
    // fires (the wheel turns it after the shots); a magazine is refilled
    // only whole: weapon 1 when in the hand, for nothing; weapons 2 and 3
    // only when empty, for one reload each. Crates add reloads.
    if (a.weapon - b.weapon > 1 || b.weapon - a.weapon > 1) return "the weapon moved by more than one step";
    for (int w = 0; w < WEAPONS; ++w) {
        const int fired = w == b.weapon ? shots : 0;
        const int left = b.ammo[w] - fired;
        if (left < 0) return say("weapon %d fired from an empty magazine", w + 1);
        const bool reloaded = a.ammo[w] != left;
        if (reloaded && a.ammo[w] != MAGAZINE[w])
            return say("magazine %d went from %d to %d", w + 1, b.ammo[w], a.ammo[w]);
        if (reloaded && w == 0 && b.weapon != 0) return "weapon 1 reloaded out of the hand";
        if (reloaded && w > 0 && left != 0) return say("weapon %d reloaded with %d bullets left", w + 1, left);
        if (w == 0) continue;
        const int crates = w == 1 ? crates_w2 : crates_w3;
        const int expected = b.reloads_left[w - 1] + crates - (reloaded ? 1 : 0);
        if (a.reloads_left[w - 1] != expected)
            return say("weapon %d: reloads %d after %d (%d crates, %s)", w + 1, a.reloads_left[w - 1],
                       b.reloads_left[w - 1], crates, reloaded ? "reloaded" : "no reload");
    }
    if (a.stage_frames != b.stage_frames + 1) return "the stage clock did not advance by one";
    // The stage clock draws with the size the weapon bar left.
    for (const scripted::DrawCall& d : scripted::record().draws)
        if (d.call == scripted::Call::Text && d.x1 == 800 && d.y1 == 0 && d.font_size != 28)
            return "the stage clock drawn at another font size than 28";
    return "";
}

// A frame of any other scene: targets, weapons and the run stand still,
// except where a transition frees the targets or the title starts a new run.
inline std::string broken_still_rule(const GameState& b, const GameState& a) {
    for (int slot = 0; slot < TARGET_SLOTS; ++slot) {
        const Target& tb = b.targets[slot];
        const Target& ta = a.targets[slot];
        if (ta.kind != tb.kind || ta.x != tb.x || ta.y != tb.y || ta.size != tb.size || ta.hit_flash != tb.hit_flash)
            return say("slot %d changed outside play", slot);
        if ((ta.hp != tb.hp && ta.hp != 0) || (ta.grow_count != tb.grow_count && ta.grow_count != 0))
            return say("slot %d: hp or growth count changed outside play", slot);
    }
    if (a.weapon != b.weapon || a.damage_flash != b.damage_flash || a.autofire_count != b.autofire_count)
        return "the weapon or a flash changed outside play";
    const bool new_run = a.scene == SCENE_TITLE && b.scene != SCENE_TITLE;
    bool run_kept = a.score == b.score && a.life == b.life && a.reloads_left[0] == b.reloads_left[0] &&
                    a.reloads_left[1] == b.reloads_left[1];
    for (int w = 0; w < WEAPONS; ++w) run_kept = run_kept && a.ammo[w] == b.ammo[w];
    bool run_fresh = a.score == 0 && a.life == RUN_START_LIFE && a.reloads_left[0] == RUN_START_RELOADS &&
                     a.reloads_left[1] == RUN_START_RELOADS;
    for (int w = 0; w < WEAPONS; ++w) run_fresh = run_fresh && a.ammo[w] == MAGAZINE[w];
    if (!run_kept && !(new_run && run_fresh)) return "the run changed outside play";
    return "";
}

// Every rule of one frame, given the state before it (`after` is the game
// now, the scripted record holds only this frame). Empty when all hold.
inline std::string broken_rule(const GameState& before, const GameState& after) {
    std::string broken = broken_bound(after);
    if (broken.empty() && after.high_score != before.high_score) broken = "high_score changed after start-up";
    if (broken.empty())
        broken = before.scene == SCENE_PLAY ? broken_play_rule(before, after) : broken_still_rule(before, after);
    return broken;
}

}  // namespace frame_rules
