/*
 * Drives SignInFlow through avatar clicks against the simulated service and records the main
 * window's side in plain members: every status text, every picture, how often it asked about
 * signing in again and what avatarSettled reported. SetUp builds the flow over the base fixture's
 * services, with display callbacks that append to those vectors and a grey default picture.
 * ClickAvatar creates a LoginRobot before the click, so its timer is already polling when the
 * login window appears, and then waits for the settled signal.
 */
#include "signin/sign_in_flow.h"

#include <QImage>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "login_robot.h"
#include "simulated_service.h"
#include "wait_for.h"

namespace corvane {
namespace {

using testing::LoginRobot;

// The main window's side of the sign-in, recorded: every status text and picture it was given.
class SignInFlowTest : public testing::SimulatedServiceTest {
protected:
    void SetUp() override {
        SimulatedServiceTest::SetUp();
        // Its cacheKey identifies it, so ShowsDefault can tell this exact pixmap apart from any
        // account picture.
        QImage grey(96, 96, QImage::Format_ARGB32);
        grey.fill(Qt::gray);
        defaultAvatar_ = QPixmap::fromImage(grey);
        SignInDisplay display{[this](const QPixmap& picture) { pictures_.push_back(picture); },
                              [this](const QString& text) { statusTexts_.push_back(text); },
                              defaultAvatar_};
        flow_ = std::make_unique<SignInFlow>(*services_, display, nullptr);
        // Stands in for the question asked when already signed in: it counts each asking and
        // answers with answerYes_, so no dialog blocks the test.
        flow_->askSignInAgain = [this] {
            ++questions_;
            return answerYes_;
        };
        // Keeps the last result: true when the account's own picture was shown, false when the
        // default stays.
        QObject::connect(flow_.get(), &SignInFlow::avatarSettled,
                         [this](bool accountPicture) { settled_ = accountPicture; });
    }

    void TearDown() override {
        // The flow goes first because it was built on *services_, which the base TearDown
        // releases.
        flow_.reset();
        SimulatedServiceTest::TearDown();
    }

    // Clicks the avatar with the robot doing action in the login window (when one opens), and
    // waits until the picture is settled.
    void ClickAvatar(std::optional<LoginRobot::Action> action) {
        // Cleared so the wait below ends only on this click's signal, not on one left over from an
        // earlier click.
        settled_.reset();
        std::optional<LoginRobot> robot;
        if (action) {
            robot.emplace(*action);
        }
        flow_->OnAvatarClicked();
        // Without an action no login window is expected (the answer is no), so there is no signal
        // to wait for; WaitFor gives up after 30 seconds.
        if (action) {
            ASSERT_TRUE(testing::WaitFor([this] { return settled_.has_value(); }));
        }
    }

    [[nodiscard]] bool ShowsDefault() const {
        // True only when the latest picture shares defaultAvatar_'s cache key, not merely when it
        // has equal pixels.
        return !pictures_.empty() && pictures_.back().cacheKey() == defaultAvatar_.cacheKey();
    }

    QPixmap defaultAvatar_;
    std::unique_ptr<SignInFlow> flow_;
    std::vector<QPixmap> pictures_;
    std::vector<QString> statusTexts_;
    std::optional<bool> settled_;
    int questions_ = 0;
    bool answerYes_ = true;
};

TEST_F(SignInFlowTest, SigningInShowsTheStatusAndTheAccountsCircularPicture) {
    ClickAvatar(LoginRobot::Action::SignIn);

    EXPECT_TRUE(state_.loggedIn);
    EXPECT_EQ(statusTexts_, std::vector<QString>{QStringLiteral("状态：已登录")});
    // Not signed in before, so the flow never asks about signing in again.
    EXPECT_EQ(questions_, 0);
    ASSERT_EQ(settled_, true);
    const QImage shown = pictures_.back().toImage();
    EXPECT_EQ(shown.size(), QSize(100, 100));
    // The 100×100 picture is cut to a circle: (0,0) lies outside it and is transparent, while
    // (50,50) lies inside and is opaque.
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(shown.pixel(50, 50)), 255);
}

TEST_F(SignInFlowTest, ClosingTheFirstLoginWindowLeavesTheProgramSignedOut) {
    ClickAvatar(LoginRobot::Action::Close);

    EXPECT_FALSE(state_.loggedIn);
    EXPECT_EQ(statusTexts_, std::vector<QString>{QStringLiteral("状态：未登录")});
    EXPECT_EQ(settled_, false);
    EXPECT_TRUE(ShowsDefault());
}

TEST_F(SignInFlowTest, AnsweringNoWhileSignedInChangesNothing) {
    ClickAvatar(LoginRobot::Action::SignIn);
    const AccountRecord account = state_.account.Get();
    // Counted before the second click, so the test can show that a no answer adds no status text
    // and no picture.
    const size_t statusCount = statusTexts_.size();
    const size_t pictureCount = pictures_.size();

    answerYes_ = false;
    ClickAvatar(std::nullopt);

    EXPECT_EQ(questions_, 1);
    EXPECT_TRUE(state_.loggedIn);
    EXPECT_EQ(statusTexts_.size(), statusCount);
    EXPECT_EQ(pictures_.size(), pictureCount);
    EXPECT_EQ(state_.account.Get().cookie, account.cookie);
}

// A sign-in abandoned after an earlier one shows what is true: the login window signed the old
// account out when it opened, so the program is signed out, with the default picture.
TEST_F(SignInFlowTest, AnsweringYesAndClosingAfterASignInShowsSignedOut) {
    ClickAvatar(LoginRobot::Action::SignIn);
    ASSERT_TRUE(state_.loggedIn);

    // Signed in now, so this click asks once; the yes answer opens the window, which the robot
    // then closes.
    ClickAvatar(LoginRobot::Action::Close);

    EXPECT_EQ(questions_, 1);
    EXPECT_FALSE(state_.loggedIn);
    EXPECT_EQ(statusTexts_.back(), QStringLiteral("状态：未登录"));
    EXPECT_EQ(settled_, false);
    EXPECT_TRUE(ShowsDefault());
}

TEST_F(SignInFlowTest, APictureThatCannotBeHadLeavesTheDefaultOne) {
    // The avatar request fails with 404: the sign-in still holds, but the picture stays the
    // default and avatarSettled reports false.
    simulator_.SetEndpointFaults(vesk_sim::Endpoint::kAvatar, {.errorStatus = 404});

    ClickAvatar(LoginRobot::Action::SignIn);

    EXPECT_TRUE(state_.loggedIn);
    EXPECT_EQ(statusTexts_.back(), QStringLiteral("状态：已登录"));
    EXPECT_EQ(settled_, false);
    EXPECT_TRUE(ShowsDefault());
}

}  // namespace
}  // namespace corvane
