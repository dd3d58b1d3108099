#include "signin/cookie_bridge.h"

#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cookie_store.h"
#include "service/clear_domain_cookies.h"
#include "signin/browser_cookie.h"
#include "signin/login_browser.h"
#include "support/temp_folder.h"
#include "wait_for.h"

namespace corvane {
namespace {

using testing::WaitFor;

// "name=value domain path flags", one text per cookie, sorted: what a store holds, compared
// field by field.
std::string Describe(const Cookie& c) {
    return c.name + "=" + c.value + " " + (c.hostOnly ? "" : ".") + c.domain + c.path +
           (c.httpOnly ? " httponly" : "") + (c.secure ? " secure" : "") +
           (c.expires != 0 ? " persistent" : "");
}

std::vector<std::string> Describe(const std::vector<Cookie>& cookies) {
    std::vector<std::string> texts;
    for (const Cookie& cookie : cookies) {
        texts.push_back(Describe(cookie));
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

// A program store and a login browser on a fresh profile, and a record of what the browser
// reports it holds, kept apart from the bridge's own.
class CookieBridgeTest : public ::testing::Test {
protected:
    void TearDown() override { page_.reset(); }

    // alive: whether a page loads at once; the browser's cookie store comes to life with the
    // profile's first page load and holds back every change until then.
    void StartBrowser(bool alive = true) {
        browser_ = std::make_unique<LoginBrowser>(store_, folder_.Path() / "browser");
        if (alive) {
            BringBrowserToLife();
        }
        QWebEngineCookieStore* browserStore = browser_->Profile().cookieStore();
        QObject::connect(
            browserStore, &QWebEngineCookieStore::cookieAdded, [this](const QNetworkCookie& c) {
                const Cookie added = FromBrowserCookie(c);
                std::erase_if(inBrowser_,
                              [&](const Cookie& held) { return SameCookieSlot(held, added); });
                inBrowser_.push_back(added);
            });
        QObject::connect(
            browserStore, &QWebEngineCookieStore::cookieRemoved, [this](const QNetworkCookie& c) {
                const Cookie removed = FromBrowserCookie(c);
                std::erase_if(inBrowser_, [&](const Cookie& held) {
                    return SameCookieSlot(held, removed) && held.value == removed.value;
                });
            });
    }

    void BringBrowserToLife() {
        page_ = std::make_unique<QWebEnginePage>(&browser_->Profile());
        page_->setUrl(QUrl(QStringLiteral("about:blank")));
    }

    void WaitUntilInStep() {
        ASSERT_TRUE(WaitFor([this] { return !browser_->Bridge().HasPendingChanges(); }));
    }

    QWebEngineCookieStore& BrowserStore() { return *browser_->Profile().cookieStore(); }

    testing::TempFolder folder_;
    CookieStore store_;
    std::unique_ptr<LoginBrowser> browser_;
    std::unique_ptr<QWebEnginePage> page_;
    std::vector<Cookie> inBrowser_;
};

const char* const kLasting = "; expires=Wed, 01 Jan 2031 00:00:00 GMT";

TEST_F(CookieBridgeTest, ABrowserStartsWithEveryCookieOfTheStore) {
    ASSERT_TRUE(
        store_.SetCookie("http://ui.login.vesk.example", "host", std::string("1") + kLasting));
    ASSERT_TRUE(store_.SetCookie("http://ui.login.vesk.example/cgi-bin/login", "uin",
                                 "o00123; domain=vesk.example; path=/"));
    ASSERT_TRUE(store_.SetCookie("http://ui.login.vesk.example", "p_skey", "k; HttpOnly"));
    ASSERT_TRUE(store_.SetCookie("https://y.vesk.example", "safe", "s; Secure; path=/music"));

    StartBrowser();
    WaitUntilInStep();

    EXPECT_EQ(Describe(inBrowser_), Describe(store_.AllCookies()));
    EXPECT_EQ(inBrowser_.size(), 4u);
}

// What a page sets or drops reaches the program's store; a page that sets a value again
// (the browser reports that as a removal followed by an addition) leaves it in the store.
TEST_F(CookieBridgeTest, CookiesTheBrowserSetsOrDropsReachTheStore) {
    StartBrowser();
    WaitUntilInStep();
    QNetworkCookie pageCookie("p_skey", "secret");
    pageCookie.setHttpOnly(true);
    pageCookie.setPath("/");
    const QUrl origin("http://ui.login.vesk.example/");

    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> stored;
    } steps[] = {
        {"an HttpOnly cookie is set",
         [&] { BrowserStore().setCookie(pageCookie, origin); },
         {"p_skey=secret ui.login.vesk.example/ httponly"}},
        {"the same value is set again",
         [&] {
             BrowserStore().setCookie(pageCookie, origin);
             QNetworkCookie marker("marker", "1");
             BrowserStore().setCookie(marker, origin);
         },
         {"marker=1 ui.login.vesk.example/", "p_skey=secret ui.login.vesk.example/ httponly"}},
        {"the cookie is deleted",
         [&] { BrowserStore().deleteCookie(pageCookie, origin); },
         {"marker=1 ui.login.vesk.example/"}},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_TRUE(WaitFor([&] { return Describe(store_.AllCookies()) == step.stored; }, 10000))
            << step.what;
    }
}

// The browser's report of a pushed cookie comes later; by then the program may hold a newer
// value, which the report must not overwrite.
TEST_F(CookieBridgeTest, TheBrowsersReportOfAPushDoesNotOverwriteANewerValue) {
    ASSERT_TRUE(store_.SetCookie("http://c.y.vesk.example", "vesk_last", "1"));
    StartBrowser();
    ASSERT_TRUE(store_.SetCookie("http://c.y.vesk.example", "vesk_last", "2"));
    WaitUntilInStep();
    EXPECT_EQ(Describe(store_.AllCookies()),
              std::vector<std::string>{"vesk_last=2 c.y.vesk.example/"});

    browser_->Bridge().PushStoreToBrowser();
    WaitUntilInStep();
    EXPECT_EQ(Describe(inBrowser_), std::vector<std::string>{"vesk_last=2 c.y.vesk.example/"});
    EXPECT_EQ(Describe(store_.AllCookies()), Describe(inBrowser_));
}

// Clearing the login cookies in the program's store and pushing takes them out of the browser
// exactly: same-named cookies elsewhere stay.
TEST_F(CookieBridgeTest, ClearedLoginCookiesLeaveTheBrowserAndNothingElseDoes) {
    ASSERT_TRUE(store_.SetCookie("http://login.vesk.example", "uin", "o1; domain=vesk.example"));
    ASSERT_TRUE(store_.SetCookie("http://login.vesk.example", "skey", "@k; HttpOnly"));
    ASSERT_TRUE(store_.SetCookie("http://other.example", "uin", "o2"));
    ASSERT_TRUE(store_.SetCookie("http://xui.login.vesk.example", "skey", "@x"));
    StartBrowser();
    WaitUntilInStep();
    ASSERT_EQ(inBrowser_.size(), 4u);

    ClearDomainCookies(store_, "login.vesk.example");
    browser_->Bridge().PushStoreToBrowser();
    WaitUntilInStep();

    const std::vector<std::string> left{"skey=@x xui.login.vesk.example/", "uin=o2 other.example/"};
    EXPECT_EQ(Describe(store_.AllCookies()), left);
    EXPECT_EQ(Describe(inBrowser_), left);
}

// As at program start: the store's cookies are pushed before the browser's store lives, and
// the first login window clears them before the browser has reported a single one.
TEST_F(CookieBridgeTest, CookiesClearedBeforeTheBrowserReportedThemStillLeaveIt) {
    ASSERT_TRUE(
        store_.SetCookie("http://login.vesk.example", "skey", std::string("@old") + kLasting));
    ASSERT_TRUE(store_.SetCookie("http://other.example", "keep", std::string("1") + kLasting));
    StartBrowser(false);

    ClearDomainCookies(store_, "login.vesk.example");
    browser_->Bridge().PushStoreToBrowser();
    BringBrowserToLife();
    WaitUntilInStep();

    const std::vector<std::string> left{"keep=1 other.example/ persistent"};
    EXPECT_EQ(Describe(store_.AllCookies()), left);
    EXPECT_EQ(Describe(inBrowser_), left);
}

}  // namespace
}  // namespace corvane
