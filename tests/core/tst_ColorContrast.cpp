#include "model/TaskClasses.h"
#include "platform/ColorContrast.h"

#include <gtest/gtest.h>

using namespace vexo;

namespace {

TEST(ColorContrast, RatiosOfKnownPairs) {
    EXPECT_NEAR(ColorContrast::ratio(0x00FFFFFF, 0x00000000), 21.0, 0.01);
    EXPECT_NEAR(ColorContrast::ratio(0x00000000, 0x00FFFFFF), 21.0, 0.01);
    EXPECT_DOUBLE_EQ(ColorContrast::ratio(0x00123456, 0x00123456), 1.0);
    // White on the yellow of class B and on the About box's lavender.
    EXPECT_NEAR(ColorContrast::ratio(0x00FFFFFF, 0x0027C7E0), 1.70, 0.01);
    EXPECT_NEAR(ColorContrast::ratio(0x00FFFFFF, 0x00FFB4AA), 1.97, 0.01);
}

// The class colours stay; only where white would not read does the caption turn dark.
TEST(ColorContrast, EveryClassCaptionReadsOnItsColour) {
    const std::int32_t expected[TaskClasses::count] = {0x00FFFFFF, 0x00000000, 0x00FFFFFF,
                                                       0x00000000, 0x00FFFFFF, 0x00FFFFFF};
    for (int i = 0; i < TaskClasses::count; ++i) {
        EXPECT_EQ(TaskClasses::captionColor(i), expected[i]) << i;
        EXPECT_GE(ColorContrast::ratio(TaskClasses::captionColor(i), TaskClasses::color(i)), 3.0) << i;
    }
}

} // namespace
