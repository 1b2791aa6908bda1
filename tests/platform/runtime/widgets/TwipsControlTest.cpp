/*
 * Checks how a TwipsControl keeps the twips it is given and turns them into widget pixels, and how
 * changes made to the widget from outside come back as twips. Probe gives it a design extent of
 * 150 by 75 twips for 10 by 5 pixels, so one pixel is 15 twips, and it counts each call to
 * resized().
 */
#include "platform/runtime/widgets/TwipsControl.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

class Probe final : public vb::TwipsControl {
public:
    explicit Probe(QWidget *parent) : vb::TwipsControl(parent) { setDesignExtent(150, 75); }
    using vb::TwipsControl::Move;
    using vb::TwipsControl::setHeight;
    int sizes = 0;

private:
    void resized() override { ++sizes; }
};

} // namespace

// The twips stay as given; the pixels are the nearest ones, halves to even.
// What the host's layout does to the widget comes back as twips.
TEST(TwipsControl, PixelsFollowTheTwipsAndTheLayoutComesBackAsTwips)
{
    QWidget host;
    auto *probe = new Probe(&host);
    host.show();
    EXPECT_EQ(probe->size(), QSize(10, 5));
    EXPECT_EQ(probe->sizes, 0) << "showing changes nothing";

    // With 15 twips to a pixel: 22.5 → 1.5 → 2, 37.5 → 2.5 → 2 and 97.5 → 6.5 → 6, each half
    // rounding to even. The negative height is read back as 0 twips.
    probe->Move(22.5f, 37.5f, 97.5f, -30);
    EXPECT_EQ(probe->geometry(), QRect(2, 2, 6, 0));
    EXPECT_FLOAT_EQ(probe->Left(), 22.5f);
    EXPECT_FLOAT_EQ(probe->Top(), 37.5f);
    EXPECT_FLOAT_EQ(probe->Width(), 97.5f);
    EXPECT_FLOAT_EQ(probe->Height(), 0);
    EXPECT_EQ(probe->sizes, 1);

    probe->Move(7, 8);
    EXPECT_EQ(probe->pos(), QPoint(0, 1));
    EXPECT_EQ(probe->sizes, 1) << "a move alone is no new size";
    probe->setHeight(52.5f);
    EXPECT_EQ(probe->height(), 4);
    EXPECT_EQ(probe->sizes, 2);

    probe->resize(10, 5);
    EXPECT_FLOAT_EQ(probe->Width(), 150);
    EXPECT_FLOAT_EQ(probe->Height(), 75);
    EXPECT_EQ(probe->sizes, 3);
    probe->move(3, 4);
    EXPECT_FLOAT_EQ(probe->Left(), 45);
    EXPECT_FLOAT_EQ(probe->Top(), 60);
    EXPECT_EQ(probe->sizes, 3);
}
