/*
 * Tests the drop shadow from its pure helpers up to a live window, then the skin module. The
 * colour packing and rounded path that shadow painting relies on are checked first, then the
 * painted rings pixel by pixel, then a frameless window whose ShadowWindow must track its moves,
 * resizes and state changes. The last test attaches a skin and checks that it reaches the
 * application palette and style sheet.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>

#include "appearance/shadow_paint.h"
#include "appearance/skin.h"
#include "appearance/window_shadow.h"
#include "shell/shell_resources.h"

namespace corvane {
namespace {

TEST(ShadowPaint, ArgbTakesTheColourRefBytesApart) {
    // Each case is colour, alpha, result: the colour's low byte becomes red, its middle byte green
    // and its high byte blue, with alpha on top, so 0x7CC231 at 255 gives 0xFF31C27C.
    const std::tuple<std::uint32_t, int, std::uint32_t> cases[] = {
        {0x000002, 20, 0x14020000u},
        {0x7CC231, 255, 0xFF31C27Cu},
        {0xFF0000, 0, 0x000000FFu},
        {0x123456, 128, 0x80563412u},
    };
    for (const auto& [colour, alpha, argb] : cases) {
        EXPECT_EQ(ToArgb(colour, alpha), argb) << std::hex << colour;
    }
}

TEST(ShadowPaint, RoundRectPathRoundsOnlyWithARadius) {
    const QPainterPath plain = RoundRectPath(2, 3, 40, 30, 0);
    EXPECT_EQ(plain.boundingRect(), QRectF(2, 3, 40, 30));
    EXPECT_TRUE(plain.contains(QPointF(2.2, 3.2)));
    const QPainterPath round = RoundRectPath(2, 3, 40, 30, 4);
    EXPECT_EQ(round.boundingRect(), QRectF(2, 3, 40, 30));
    EXPECT_FALSE(round.contains(QPointF(2.5, 3.5))) << "corner cut off";
    EXPECT_TRUE(round.contains(QPointF(22, 3.5))) << "top edge straight";
    // A radius above 100 is held at 100: the corners stay inside a 200 x 200 box.
    const QPainterPath big = RoundRectPath(0, 0, 400, 400, 500);
    // The corner centre is (100, 100): (20, 20) is about 113 from it and so outside the arc, (60,
    // 60) is about 57 away and inside, and (200, 1) lies on the straight top edge.
    EXPECT_TRUE(big.contains(QPointF(200, 1)));
    EXPECT_FALSE(big.contains(QPointF(20, 20)));
    EXPECT_TRUE(big.contains(QPointF(60, 60)));
}

TEST(ShadowPaint, RingsStepTheAlphaOutsideTheOwnerOnly) {
    struct Case {
        int size;
        std::vector<int> alphas;  // outer ring first
    };
    // Alpha rises inward by a fixed step per case; size 5 steps by 20, from 20 on the outermost
    // line to 100 on the fifth.
    const Case cases[] = {
        {5, {20, 40, 60, 80, 100}},
        {8, {12, 24, 36, 48, 60, 72, 84, 96}},
        {10, {15, 30, 45, 60, 75, 90, 105, 120, 135, 150}},
    };
    for (const Case& c : cases) {
        QImage image(120, 80, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        PaintShadow(image, 0x000002, c.size);
        // Ring r is the line of pixels r in from each image edge, so ring 0 is x = 119 on the
        // right and y = 79 on the bottom.
        for (int ring = 0; ring < c.size; ++ring) {
            const int alpha = c.alphas[static_cast<size_t>(ring)];
            // Middle of each edge, away from the rounded corners.
            const QPoint points[] = {{ring, 40}, {119 - ring, 40}, {60, ring}, {60, 79 - ring}};
            for (const QPoint& point : points) {
                const QColor colour = image.pixelColor(point);
                EXPECT_NEAR(colour.alpha(), alpha, 1) << "size " << c.size << " ring " << ring;
                // Blending keeps red premultiplied in 8 bits: within one step of 2 x alpha.
                EXPECT_NEAR(colour.red() * colour.alpha() / 255.0, 2 * alpha / 255.0, 1.0);
                // Green and blue stay 0 because ToArgb puts the colour 0x000002 into red only, as
                // the first ArgbTakesTheColourRefBytesApart case shows.
                EXPECT_EQ(colour.green(), 0);
                EXPECT_EQ(colour.blue(), 0);
            }
        }
        // The first pixel past the rings and the image centre both keep alpha 0: the area under
        // the owner stays unpainted.
        for (const QPoint& inside : {QPoint(c.size, 40), QPoint(60, 40), QPoint(60, c.size)}) {
            EXPECT_EQ(qAlpha(image.pixel(inside)), 0) << "size " << c.size;
        }
    }
}

class ShadowWindowTest : public ::testing::Test {
protected:
    QWidget owner_{nullptr, Qt::Window | Qt::FramelessWindowHint};
};

TEST_F(ShadowWindowTest, FollowsTheOwnerAndHidesWhenItDoes) {
    owner_.setGeometry(100, 100, 200, 150);
    ASSERT_TRUE(AttachShadow(&owner_, 0x000002));
    ShadowWindow* shadow = ShadowOf(&owner_);
    ASSERT_NE(shadow, nullptr);
    EXPECT_FALSE(shadow->isVisible()) << "owner not shown yet";
    EXPECT_TRUE(shadow->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(shadow->windowFlags() & Qt::WindowDoesNotAcceptFocus);

    owner_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner_));
    EXPECT_TRUE(shadow->isVisible());
    // With the default size of 5, the shadow is the owner's frame grown by 5 on each side.
    EXPECT_EQ(shadow->geometry(), owner_.frameGeometry().adjusted(-5, -5, 5, 5));

    owner_.move(300, 200);
    // Moves and resizes arrive as window-system events, so each check polls; a 260 x 180 owner
    // gives 260 + 10 by 180 + 10, that is 270 x 190, for the window and its picture alike.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return shadow->pos() == owner_.frameGeometry().topLeft() - QPoint(5, 5); }));
    owner_.resize(260, 180);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shadow->size() == QSize(270, 190); }));
    EXPECT_EQ(shadow->Picture().size(), QSize(270, 190));

    owner_.showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shadow->isVisible(); }));
    owner_.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shadow->isVisible(); }));
    owner_.showMaximized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shadow->isVisible(); }));
    owner_.showNormal();
    owner_.hide();
    EXPECT_FALSE(shadow->isVisible());
}

TEST_F(ShadowWindowTest, AttachingAgainOnlyChangesColourAndSize) {
    owner_.setGeometry(50, 50, 100, 80);
    owner_.show();
    ASSERT_TRUE(AttachShadow(&owner_, 0x000002));
    ShadowWindow* first = ShadowOf(&owner_);
    ASSERT_TRUE(AttachShadow(&owner_, 0x0000FF, 10));
    // Attaching again reuses the one ShadowWindow child and takes the new colour and size 10.
    EXPECT_EQ(ShadowOf(&owner_), first);
    EXPECT_EQ(owner_.findChildren<ShadowWindow*>().size(), 1);
    EXPECT_EQ(first->Colour(), 0x0000FFu);
    EXPECT_EQ(first->Size(), 10);
    EXPECT_EQ(first->geometry(), owner_.frameGeometry().adjusted(-10, -10, 10, 10));
    // One repaint per move, not one per attach.
    const int before = first->PaintCount();
    owner_.move(70, 90);
    EXPECT_TRUE(QTest::qWaitFor([&] { return first->PaintCount() > before; }));
    // The short wait lets any extra paint arrive, so the count must have risen by exactly one.
    QTest::qWait(50);
    EXPECT_EQ(first->PaintCount(), before + 1);
    EXPECT_FALSE(AttachShadow(nullptr, 0x000002));
}

TEST(Skin, EntryPointsAttachAdjustAndApply) {
    InitShellResources();
    SkinModule skin;
    EXPECT_EQ(skin.SkinH_SetAero(1), -1) << "nothing attached yet";
    // Bytes that are not a skin: AttachRes returns -1 and the module stays detached.
    const QByteArray notSkin = "MZ\x90";
    EXPECT_EQ(skin.SkinH_AttachRes(reinterpret_cast<const unsigned char*>(notSkin.constData()),
                                   static_cast<int>(notSkin.size()), nullptr, 0, 0, 0),
              -1);
    EXPECT_FALSE(skin.Attached());

    AttachSkin(skin);
    EXPECT_TRUE(skin.Attached());
    EXPECT_TRUE(skin.Applied());
    EXPECT_EQ(skin.WindowAlpha(), 255);
    EXPECT_EQ(skin.Colour("highlight"), QColor(0x31, 0xC2, 0x7C));
    EXPECT_EQ(qApp->palette().color(QPalette::Highlight), QColor(0x31, 0xC2, 0x7C));
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(qApp->styleSheet(), skin.StyleSheet());
}

}  // namespace
}  // namespace corvane
