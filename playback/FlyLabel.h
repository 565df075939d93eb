// The flight of a label: twenty steps in a straight line to a place and a font size, with the
// window's events run between the steps so that the flight is seen.
#pragma once

#include "screen/EventPump.h"
#include "screen/Screen.h"

namespace reduduz {

inline constexpr int FlightSteps = 20;

/// Moves `label` to (left, top) in twips and grows or shrinks it to `fontSize` points; it
/// keeps its caption and colour. Ticks and repaints run between the steps.
void FlyLabel(ElementRef label, int left, int top, double fontSize, EventPump& pump);

}  // namespace reduduz
