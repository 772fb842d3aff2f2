// Lays a course by painting it, then finds the wide gaps by reading its own marks back.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "course/course_builder.h"

namespace zepa {

namespace {

// A run of empty mark-row samples longer than this gets an extra platform in its middle.
constexpr int GapThreshold = 1700;
constexpr int SampleStep = 10;
// The marks are painted in the platforms' colour, on the field's white top row.
constexpr PaletteIndex MarkColour = PlatformColour;
constexpr int GoalBlockLeft = 6120;

struct CourseShape {
    float width;      // of every platform and of the goal block
    double topSpread; // platform tops lie in [topOffset, topOffset + topSpread)
    double topOffset;
};

CourseShape shapeFor(std::int16_t platformCount) {
    const float width = platformCount < 10 ? 150.0F : 250.0F;
    if (platformCount < 20)
        return {width, 2000.0, 1250.0};
    return {width, 1000.0, 2250.0};
}

void paintPlatform(DrawingSurface& surface, float x, float y, float width) {
    surface.FilledBox(x, y, x + width, y + 400, paletteColour(PlatformColour));
}

void markExtent(DrawingSurface& surface, float x1, float x2) {
    surface.FilledBox(x1, MarkRowY, x2, MarkRowY, paletteColour(MarkColour));
}

} // namespace

void BuildCourse(DrawingSurface& surface, std::int16_t platformCount, RandomSource& random) {
    const CourseShape shape = shapeFor(platformCount);
    const auto randomTop = [&] {
        return static_cast<float>(random.next() * shape.topSpread + shape.topOffset);
    };

    for (int i = 1; i <= platformCount; ++i) {
        const auto x = static_cast<float>(random.next() * 4600 + 800);
        const float y = randomTop();
        paintPlatform(surface, x, y, shape.width);
        markExtent(surface, x, x + shape.width);
    }

    surface.FilledBox(StartBlock, paletteColour(StartBlockColour));
    markExtent(surface, StartBlock.x1, StartBlock.x2);

    // The goal block is as wide as the platforms, and as high as the start block.
    const float goalRight = GoalBlockLeft + shape.width;
    surface.FilledBox(GoalBlockLeft, StartBlock.y1, goalRight, StartBlock.y2,
                      paletteColour(GoalColour));
    markExtent(surface, GoalBlockLeft, goalRight);

    // Extra platforms get no mark, so the scan carries on as if they were not there:
    // a run of n empty samples gets one extra platform every 171st sample.
    std::int32_t gapRun = 0;
    for (int s = 270; s <= 6370; s += SampleStep) {
        const Colour c = surface.ReadPixel(static_cast<float>(s), MarkRowY);
        if (c == paletteColour(FieldColour)) {
            gapRun += SampleStep;
            if (gapRun > GapThreshold) {
                const auto x = static_cast<float>(s - gapRun / 2.0);
                paintPlatform(surface, x, randomTop(), shape.width);
                gapRun = 0;
            }
        } else if (c == paletteColour(MarkColour)) {
            gapRun = 0;
        }
    }

    surface.DrawLine(270, MarkRowY, 6380, MarkRowY, paletteColour(FieldColour));
}

} // namespace zepa
