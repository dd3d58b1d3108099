#include "signin/login_window.h"

#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "app/app_state.h"
#include "app/service_hosts.h"
#include "platform/cookie_store.h"
#include "qt_common/qt_text.h"
#include "service/clear_domain_cookies.h"
#include "service/login_values.h"
#include "service/service_urls.h"
#include "signin/certificate_policy.h"
#include "signin/cookie_bridge.h"
#include "signin/login_browser.h"
#include "signin/sign_in_browser.h"
#include "ui_login_window.h"

namespace corvane {
namespace {

// How long the login page waits for the browser to confirm that the old sign-in cookies are
// gone; a browser that never confirms still gets the page.
constexpr int kCookieClearWaitMs = 3000;

// The document's cookie text, or null on a page that is not the service's own.
const QString kDocumentCookieScript =
    QStringLiteral("/^https?:$/.test(location.protocol) ? document.cookie : null");

}  // namespace

LoginWindow::LoginWindow(SignInServices& services, QWidget* parent)
    : QDialog(parent), services_(services), form_(std::make_unique<Ui::LoginForm>()) {
    form_->setupUi(this);
    setFixedSize(size());
    QWebEngineView* 超文本浏览框1 = form_->超文本浏览框1;
    auto* page = new QWebEnginePage(&services_.browser.Profile(), 超文本浏览框1);
    AcceptCertificatesOfExtraAuthority(*page, services_.hosts.extraCaFile);
    超文本浏览框1->setPage(page);
    超文本浏览框1->setUrl(QUrl(QStringLiteral("about:blank")));
    connect(超文本浏览框1, &QWebEngineView::titleChanged, this, &LoginWindow::CaptureCookie);
    // The page takes the keys while it has the focus, Esc included; the window still closes on
    // Esc as every dialog does.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QDialog::reject);

    // Sign out first, in the program's store and then in the browser's, so that the login page
    // asks for an account instead of showing the last one.
    for (const std::string& domain :
         {services_.hosts.socialSpace, services_.hosts.loginService, services_.hosts.loginXui}) {
        ClearDomainCookies(services_.cookieStore, domain);
    }
    CookieBridge& bridge = services_.browser.Bridge();
    connect(&bridge, &CookieBridge::browserInStep, this, &LoginWindow::OpenLoginPage);
    bridge.PushStoreToBrowser();
    if (!bridge.HasPendingChanges()) {
        OpenLoginPage();
    } else {
        QTimer::singleShot(kCookieClearWaitMs, this, &LoginWindow::OpenLoginPage);
    }
}

LoginWindow::~LoginWindow() = default;

QWebEngineView& LoginWindow::Browser() {
    return *form_->超文本浏览框1;
}

void LoginWindow::OpenLoginPage() {
    if (loginPageOpened_) {
        return;
    }
    loginPageOpened_ = true;
    const std::string address = LoginPageUrl(services_.hosts.login, services_.hosts.home);
    Browser().setUrl(QUrl::fromEncoded(QByteArray::fromStdString(address)));
}

void LoginWindow::CaptureCookie() {
    AppState& state = services_.state;
    if (state.loginCaptureBusy) {
        return;
    }
    const QByteArray address = Browser().url().toEncoded();
    if (!address.contains(QByteArray::fromStdString(std::string(kSignInMarker)))) {
        return;
    }
    // The cookie arrives later, so the guard goes up before asking for it: a second title
    // change meanwhile must not start a second capture.
    state.loginCaptureBusy = true;
    const QPointer<LoginWindow> window(this);
    const std::string url = address.toStdString();
    Browser().page()->runJavaScript(kDocumentCookieScript, [window, url](const QVariant& cookie) {
        if (!window) {
            return;
        }
        // The browser's error page (the home page did not load) has no cookie of its own; the
        // sign-in cookies are there all the same, and the page would have shown these.
        const bool fromPage = cookie.isValid() && !cookie.isNull();
        window->FinishLogin(fromPage ? ToInternal(cookie.toString())
                                     : window->services_.cookieStore.CookieTextFor(url, false));
    });
}

void LoginWindow::FinishLogin(const std::string& cookieText) {
    AppState& state = services_.state;
    state.cookieText = cookieText;
    const LoginValues values = ParseLoginCookie(cookieText);
    state.uin = values.uin;
    state.g_tk = values.g_tk;
    state.loginCaptured = true;
    state.loginCaptureBusy = false;
    accept();
}

bool RunLoginWindow(SignInServices& services, QWidget* parent) {
    AppState& state = services.state;
    bool captured = false;
    {
        LoginWindow window(services, parent);
        captured = window.exec() == QDialog::Accepted;
    }
    // A window closed while its cookie was being read must not leave every later capture
    // locked out.
    state.loginCaptureBusy = false;
    state.account.Set(AccountRecord{state.uin, state.cookieText, state.g_tk});
    // Opening the window signed the old account out of both cookie stores, so only a sign-in
    // captured in this window leaves the program signed in.
    return captured;
}

}  // namespace corvane

// How the program makes its login browser once it has loaded the browser module (see
// OnDemandBrowser): the module's one entry point.
extern "C" corvane::SignInBrowser* CorvaneMakeLoginBrowser(
    corvane::CookieStore& cookieStore, const std::filesystem::path& storageFolder) {
    return new corvane::LoginBrowser(cookieStore, storageFolder);
}
