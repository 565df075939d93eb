// A finger on the real main window over the fixture's screen, so that the tables of clicks and
// drags run by touch as well as by mouse. A finger lands on whole pixels: the twips the tests
// give go to the nearest pixel, and a row runs by touch (its `byTouch` column) where that
// changes nothing; rows whose outcome hangs on a point between pixels run by mouse only.
#pragma once

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "platform/SkinPictures.h"
#include "platform/SkinView.h"
#include "screen/MainLayout.h"
#include "tests/platform/ViewInput.h"
#include "tests/playback/PlaybackFixture.h"

namespace reduduz::test {

class TouchHand : public Hand {
public:
    explicit TouchHand(Screen& screen) : view_(screen, pictures_)
    {
        view_.resize(1024, 768);
        view_.show();
        QCoreApplication::processEvents();
    }

    void Press(int x, int y, MouseButton button) override
    {
        EXPECT_EQ(button, MouseButton::Left) << "a finger is the left button";
        finger_.Press(Pixel(x, y));
    }
    void Move(int x, int y, unsigned heldButtons) override
    {
        EXPECT_NE(heldButtons, 0U) << "a finger cannot hover";
        finger_.Move(Pixel(x, y));
    }
    void Release(int x, int y, MouseButton) override { finger_.Release(Pixel(x, y)); }

private:
    static QPoint Pixel(int x, int y)
    {
        return {static_cast<int>(std::lround(x / double(TwipsPerPixel))),
                static_cast<int>(std::lround(y / double(TwipsPerPixel)))};
    }

    QTemporaryDir skin_;  // no pictures: the view paints placeholders
    SkinPictures pictures_{skin_.path()};
    SkinView view_;
    ViewInput finger_{view_, Means::Touch};
};

/// Each row by mouse, and by touch as well where its `byTouch` column says so.
template <class Row>
std::vector<Row> ByMouseAndTouch(std::initializer_list<Row> rows)
{
    std::vector<Row> all;
    for (const Row& row : rows) {
        all.push_back(row);
        if (row.byTouch) {
            Row touched = row;
            touched.means = Means::Touch;
            all.push_back(touched);
        }
    }
    return all;
}

}  // namespace reduduz::test
