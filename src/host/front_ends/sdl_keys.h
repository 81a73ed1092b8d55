// SDL's key positions as the PC keyboard's set-1 scan codes.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace host {

struct Set1Key {
    uint8_t make = 0;  // 0: the PC keyboard has no such key
    bool extended = false;
};

Set1Key set1_key(SDL_Scancode scancode);

}  // namespace host
