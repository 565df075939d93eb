// Test doubles for the screen model: a text measurer with predictable sizes and an event
// pump that only counts.
#pragma once

#include <cmath>

#include "screen/EventPump.h"
#include "screen/TextMeasurer.h"

namespace reduduz::test {

/// Every character is 100 twips wide (110 bold); the height is 20 twips per point. A character
/// is a UTF-8 code point, as on screen.
class FakeMeasurer : public TextMeasurer {
public:
    TextExtent Measure(const std::string& caption, const Font& font) const override
    {
        const int perChar = font.bold ? 110 : 100;
        int characters = 0;
        for (char c : caption) {
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        }
        return {characters * perChar, static_cast<int>(std::lround(font.pointSize * 20))};
    }
};

class CountingPump : public EventPump {
public:
    void ProcessEvents() override { ++processed; }
    void PaintPending() override { ++painted; }
    int processed = 0;
    int painted = 0;
};

}  // namespace reduduz::test
