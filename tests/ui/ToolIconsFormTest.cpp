// The tool bar pictures painted ahead on a thread while the program starts are
// the pictures painted on the spot, and asking for one waits for that thread.
#include "ui/ToolIcons.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace mirvalo;

TEST(ToolImages, PaintedAheadOnAThreadTheyAreTheSamePixelsAsPaintedOnTheSpot) {
    StartPaintingToolImages();
    QImage transparent(32, 32, QImage::Format_ARGB32_Premultiplied);
    transparent.fill(Qt::transparent);
    for (int i = 0; i < kToolImageCount; ++i) {
        const QImage ahead = ToolImage(i).toImage();
        const QImage here = PaintToolImage(i);
        ASSERT_EQ(ahead.size(), QSize(32, 32)) << "picture " << i;
        EXPECT_EQ(ahead.convertToFormat(here.format()), here) << "picture " << i;
        // Something is drawn: not every pixel is transparent.
        EXPECT_NE(here, transparent) << "picture " << i;
    }
    // A second start paints nothing again; the pictures stay the same.
    StartPaintingToolImages();
    EXPECT_EQ(ToolImage(0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), PaintToolImage(0));
}
