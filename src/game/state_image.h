// The game state as bytes: what a replay starts from, and what its
// checksums are taken of.
//
// Every field of the GameState that the game's rules read is in the image,
// in a fixed order, 32-bit fields as four little-endian bytes. The handles
// of pictures and sounds are not: they belong to the process that loaded
// them, and no rule reads them.
#pragma once

#include <cstdint>
#include <string>

// The image of `game` as it stands.
std::string state_image();

// Puts an image back into `game`, keeping the loaded handles. False, and
// `game` untouched, when the image is not one state_image() could have made
// (wrong length, a name without its zero byte, a scene, stage, weapon,
// target kind or counter out of its range).
bool restore_state_image(const std::string& image);

// FNV-1a of the image: equal states, equal checksums.
std::uint32_t state_checksum();
