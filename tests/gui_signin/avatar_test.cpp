/*
 * Checks that MakeCircularAvatar turns encoded picture bytes into a square PNG holding a circle
 * cut from the source's top-left square, and gives empty bytes for input that is no picture.
 * LoadAvatar is checked against the simulator for its exact request and for empty results when the
 * service fails. AvatarLoader is checked for reporting only the latest request's result, on the
 * thread the loader lives in.
 */
#include "signin/avatar.h"

#include <QBuffer>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <string>

#include "service/service_urls.h"
#include "signin/avatar_loader.h"
#include "simulated_service.h"
#include "wait_for.h"

namespace corvane {
namespace {

// Every pixel of the left (or top) square differs from its neighbours; whatever lies beyond that
// square is pure blue, which the circle must never show.
QImage Picture(int width, int height) {
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // For 120x80 every pixel from x 80 on is blue; for 80x120 every row from y 80 on is; a
            // square picture has no blue at all.
            const bool outside = x >= height || y >= width;
            picture.setPixel(x, y, outside ? qRgb(0, 0, 255) : qRgb(x * 2, y * 2, 100));
        }
    }
    return picture;
}

QByteArray Encoded(const QImage& picture, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

TEST(MakeCircularAvatar, CutsTheCircleOfTheTopLeftSquare) {
    struct Case {
        int width;
        int height;
        const char* format;
        QPoint inside;  // a point inside the circle near its edge
    } cases[] = {
        {100, 100, "PNG", {50, 2}},
        {120, 80, "PNG", {78, 40}},
        {80, 120, "BMP", {40, 78}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const QImage source = Picture(c.width, c.height);
        const QByteArray png = MakeCircularAvatar(Encoded(source, c.format));
        QImage circle;
        ASSERT_TRUE(circle.loadFromData(png, "PNG"));
        // The output side is the shorter edge, e.g. 80x80 for a 120x80 source.
        const int side = std::min(c.width, c.height);
        ASSERT_EQ(circle.size(), QSize(side, side));
        circle = circle.convertToFormat(QImage::Format_ARGB32);
        // All four corners lie outside the circle and must be fully transparent.
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(side - 1, 0), QPoint(0, side - 1), QPoint(side - 1, side - 1)}) {
            EXPECT_EQ(qAlpha(circle.pixel(corner)), 0) << corner.x() << "," << corner.y();
        }
        const QPoint centre(side / 2, side / 2);
        // Because each square pixel's colour is unique, equality also shows the circle was neither
        // shifted nor scaled.
        EXPECT_EQ(circle.pixel(centre), source.pixel(centre));
        EXPECT_EQ(circle.pixel(c.inside), source.pixel(c.inside));
    }
}

TEST(MakeCircularAvatar, GivesNothingForBytesThatAreNoPicture) {
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("not a picture"), Encoded(Picture(10, 10), "PNG").left(40)}) {
        EXPECT_TRUE(MakeCircularAvatar(bytes).isEmpty()) << bytes.size();
    }
}

class LoadAvatarTest : public testing::SimulatedServiceTest {};

TEST_F(LoadAvatarTest, FetchesTheAccountsPictureWithTheExactQuery) {
    simulator_.ClearRequests();
    QImage circle;
    ASSERT_TRUE(circle.loadFromData(LoadAvatar(hosts_, "12345"), "PNG"));
    EXPECT_EQ(circle.size(), QSize(100, 100));
    const auto requests = simulator_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The request target is compared byte for byte, repeated dst_uin fields included, and no
    // Cookie header may be sent.
    EXPECT_EQ(requests[0].target,
              "/headimg_dl?bs=12345&dst_uin=12345&dst_uin=12345&;dst_uin=12345&spec=100"
              "&url_enc=0&referer=bu_interface&term_type=PC");
    EXPECT_EQ(requests[0].Header("Cookie"), "");
}

TEST_F(LoadAvatarTest, GivesNothingWhenTheServiceFails) {
    // A 500 status and an empty reply both yield empty bytes.
    for (const vesk_sim::EndpointFaults& faults : {vesk_sim::EndpointFaults{.errorStatus = 500},
                                                   vesk_sim::EndpointFaults{.emptyReply = true}}) {
        simulator_.SetEndpointFaults(vesk_sim::Endpoint::kAvatar, faults);
        EXPECT_TRUE(LoadAvatar(hosts_, "12345").isEmpty());
    }
}

TEST_F(LoadAvatarTest, TheLoaderReportsOnlyTheLatestRequestOnTheUiThread) {
    AvatarLoader loader(hosts_);
    std::vector<QByteArray> loaded;
    bool onUiThread = true;
    // The loader is the receiver context, so the lambda runs on the loader's thread; onUiThread
    // stays true only if every call did.
    QObject::connect(&loader, &AvatarLoader::avatarLoaded, &loader, [&](const QByteArray& png) {
        loaded.push_back(png);
        onUiThread = onUiThread && QThread::currentThread() == loader.thread();
    });

    // Each avatar reply is held back 500 ms, so the first request is still in flight when it is
    // cancelled and replaced.
    simulator_.SetEndpointFaults(vesk_sim::Endpoint::kAvatar, {.firstByteDelayMs = 500});
    loader.Load("111");
    loader.Cancel();
    loader.Load("222");
    ASSERT_TRUE(testing::WaitFor([&] { return !loaded.empty(); }));
    // The cancelled request ends as well; give its report time to show up, wrongly.
    ASSERT_TRUE(testing::WaitFor([&] { return simulator_.Requests().size() >= 2; }));
    testing::WaitFor([] { return false; }, 800);

    // Exactly one non-empty report means the cancelled request's result was dropped.
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_FALSE(loaded[0].isEmpty());
    EXPECT_TRUE(onUiThread);
}

}  // namespace
}  // namespace corvane
