/*
 * Defines the out-of-line destructors of PlayerError and Player.
 */
#include "audio/Player.h"

namespace reduduz {

PlayerError::~PlayerError() = default;
Player::~Player() = default;

}  // namespace reduduz
