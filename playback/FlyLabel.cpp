/*
 * Moves a label in FlightSteps equal steps of position and font size, pumping the window's events
 * after each step, then sets the exact target.
 */
#include "playback/FlyLabel.h"

#include <cmath>

namespace reduduz {

void FlyLabel(ElementRef label, int left, int top, double fontSize, EventPump& pump)
{
    const Font start = label.Get().font;
    const double stepLeft = (left - label.Left()) / static_cast<double>(FlightSteps);
    const double stepTop = (top - label.Top()) / static_cast<double>(FlightSteps);
    const double stepSize = (fontSize - start.pointSize) / FlightSteps;
    double x = label.Left();
    double y = label.Top();
    double size = start.pointSize;
    for (int step = 0; step < FlightSteps; ++step) {
        x += stepLeft;
        y += stepTop;
        size += stepSize;
        label.SetLeft(static_cast<int>(std::lround(x)));
        label.SetTop(static_cast<int>(std::lround(y)));
        label.SetFont({start.family, size, start.bold});
        pump.AnimationStep();
    }
    // Each step is rounded from a running double, so the last step can land a twip off; these
    // three sets put the label exactly on the target.
    label.SetFont({start.family, fontSize, start.bold});
    label.SetLeft(left);
    label.SetTop(top);
}

}  // namespace reduduz
