// Data-only unit: a placeholder picture.
#pragma once

#include <cstddef>
#include <cstdint>

// A 200 x 200 pixel plain white PNG image (8-bit RGB), a placeholder for a
// picture that is not available.
extern const uint8_t QEL_DUMMY_PNG[426];
inline constexpr size_t QEL_DUMMY_PNG_SIZE = sizeof(QEL_DUMMY_PNG);
