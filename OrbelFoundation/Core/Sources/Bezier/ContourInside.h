#pragma once

// Whether a contour encloses filled area or cuts a hole.
enum class ContourInside { Filled, Hole };
