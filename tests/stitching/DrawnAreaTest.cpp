#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "RectFixtures.h"
#include "core/TIVImgWindowDimension.h"
#include "stitching/TIVDrawnArea.h"

namespace {

struct Box {
    int x, y, w, h;
    bool operator==(const Box& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

Box B(const TIVImgWindowDimension& r) { return {r.x_pos, r.y_pos, r.width, r.height}; }

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.x << ", " << b.y << ", " << b.w << " x " << b.h << ")";
}

}  // namespace

// A 400 x 300 photo, ROI (100, 50, 200, 100) in a 400 x 200 cell at (100, 100)
// of a 1000 x 1000 canvas: twice the size, whatever the paste rectangle.
TEST(DrawnArea, TheRoiFillsItsCellAndTheMarginsShowThePhotoAroundIt) {
    struct Case {
        const char* name;
        TIVImgWindowDimension paste;
        Box drawn, source, written;
    };
    const Case cases[] = {
        {"no margin", Rect(100, 100, 400, 200), {100, 100, 400, 200}, {100, 50, 200, 100}, {100, 100, 400, 200}},
        // 30 canvas pixels each side need 15 photo pixels.
        {"margins all round", Rect(70, 70, 460, 260), {70, 70, 460, 260}, {85, 35, 230, 130}, {70, 70, 460, 260}},
        // An odd margin is covered by a whole photo pixel and drawn beyond the paste rectangle.
        {"odd margin", Rect(95, 100, 405, 200), {94, 100, 406, 200}, {97, 50, 203, 100}, {95, 100, 405, 200}},
        // Only 50 photo pixels lie above the ROI: the top margin stops there.
        {"photo ends above", Rect(100, 0, 400, 300), {100, 0, 400, 300}, {100, 0, 200, 150}, {100, 0, 400, 300}},
        {"photo ends above sooner", Rect(100, -40, 400, 340), {100, 0, 400, 300}, {100, 0, 200, 150}, {100, 0, 400, 300}},
    };
    for (const Case& c : cases) {
        const TIVDrawnArea area(400, 300, Rect(100, 50, 200, 100), Rect(100, 100, 400, 200), &c.paste, 1000, 1000);
        ASSERT_TRUE(area.valid) << c.name;
        EXPECT_EQ(B(area.drawn), c.drawn) << c.name;
        EXPECT_EQ(B(area.source), c.source) << c.name;
        EXPECT_EQ(B(area.written), c.written) << c.name;
    }
}

TEST(DrawnArea, ThePhotoSideWithoutPixelsGivesItsMarginUpAndTheCanvasClips) {
    // ROI at the photo's left edge: nothing left of it to show.
    const TIVImgWindowDimension paste = Rect(-20, 0, 240, 100);
    const TIVDrawnArea area(200, 100, Rect(0, 0, 100, 100), Rect(0, 0, 100, 100), &paste, 150, 100);
    EXPECT_EQ(B(area.drawn), (Box{0, 0, 150, 100}));   // right margin to the canvas edge only
    EXPECT_EQ(B(area.source), (Box{0, 0, 150, 100}));
    EXPECT_EQ(B(area.written), (Box{0, 0, 150, 100}));
    // No paste rectangle: the cell alone.
    const TIVDrawnArea alone(200, 100, Rect(50, 0, 100, 100), Rect(10, 10, 50, 50), nullptr, 150, 100);
    EXPECT_EQ(B(alone.drawn), (Box{10, 10, 50, 50}));
    EXPECT_EQ(B(alone.source), (Box{50, 0, 100, 100}));
}

// An ROI whose integer size cannot match the cell's shape is drawn at the
// larger scale: it covers the cell, reaching past it by under a photo pixel.
TEST(DrawnArea, OneScaleCoversTheCellWhenTheShapesDifferByRounding) {
    const TIVDrawnArea area(300, 200, Rect(0, 0, 300, 133), Rect(0, 0, 450, 200), nullptr, 450, 200);
    ASSERT_TRUE(area.valid);
    const double sx = static_cast<double>(area.drawn.width) / area.source.width;
    const double sy = static_cast<double>(area.drawn.height) / area.source.height;
    EXPECT_NEAR(sx, sy, 1.0 / 133);
    EXPECT_LE(area.drawn.x_pos, 0);
    EXPECT_LE(area.drawn.y_pos, 0);
    EXPECT_GE(area.drawn.x_pos + area.drawn.width, 450);
    EXPECT_GE(area.drawn.y_pos + area.drawn.height, 200);
    EXPECT_EQ(B(area.written), (Box{0, 0, 450, 200}));
}

TEST(DrawnArea, PhotoAndCanvasRectanglesMapBothWaysRoundedOutwards) {
    const TIVImgWindowDimension paste = Rect(70, 70, 460, 260);
    const TIVDrawnArea area(400, 300, Rect(100, 50, 200, 100), Rect(100, 100, 400, 200), &paste, 1000, 1000);
    EXPECT_EQ(B(area.ToCanvas(Rect(150, 60, 20, 10))), (Box{200, 120, 40, 20}));
    EXPECT_EQ(B(area.ToCanvas(Rect(150, 60, 1, 1))), (Box{200, 120, 2, 2}));
    EXPECT_EQ(B(area.ToPhoto(Rect(201, 121, 1, 1))), (Box{150, 60, 1, 1}));
    EXPECT_EQ(B(area.ToPhoto(Rect(0, 0, 1000, 1000))), B(area.source));   // never past what is drawn
}

TEST(DrawnArea, AnEmptyRoiOrCellIsNoDrawing) {
    EXPECT_FALSE(TIVDrawnArea(100, 100, Rect(0, 0, 0, 10), Rect(0, 0, 10, 10), nullptr, 10, 10).valid);
    EXPECT_FALSE(TIVDrawnArea(100, 100, Rect(0, 0, 10, 10), Rect(0, 0, 10, 0), nullptr, 10, 10).valid);
    EXPECT_FALSE(TIVDrawnArea(100, 100, Rect(0, 0, 10, 10), Rect(20, 0, 10, 10), nullptr, 10, 10).valid);   // off the canvas
    EXPECT_FALSE(TIVDrawnArea().valid);
}
