#include "signin/on_demand_browser.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QOpenGLContext>
#include <QtGlobal>

#include <utility>

#include "app/app_state.h"
#include "platform/program_modules.h"
#include "signin/login_window.h"

// Defined with the login window. A program that links the browser code in (the tests) has it at
// once; the program itself does not link it and looks it up in the browser module instead.
extern "C" corvane::SignInBrowser* CorvaneMakeLoginBrowser(
    corvane::CookieStore& cookieStore, const std::filesystem::path& storageFolder)
    __attribute__((weak));

// Qt's global share context, which Qt makes at start-up only when asked to before the
// application object exists (exported by QtGui, not declared in its public headers).
QOpenGLContext* qt_gl_global_share_context();
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace corvane {
namespace {

using MakeLoginBrowser = SignInBrowser* (*)(CookieStore&, const std::filesystem::path&);

// The browser engine draws its pages with OpenGL contexts shared with Qt's global one. A program
// that links the engine gets that context at start-up, along with the OpenGL driver's memory;
// this program asks for it only when the engine is about to be loaded. Where OpenGL cannot be
// had, the context stays invalid and the engine draws in software.
void ProvideSharedOpenGlContext() {
    if (qt_gl_global_share_context() != nullptr) {
        return;
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
}

}  // namespace

OnDemandBrowser::OnDemandBrowser(CookieStore& cookieStore, std::filesystem::path storageFolder)
    : cookieStore_(cookieStore), storageFolder_(std::move(storageFolder)) {}

// The browser goes before the module whose code it runs (members end in reverse order); the
// module itself stays loaded, as QLibrary never unloads on its own.
OnDemandBrowser::~OnDemandBrowser() = default;

QWebEngineProfile& OnDemandBrowser::Profile() {
    Q_ASSERT(browser_);
    return browser_->Profile();
}

CookieBridge& OnDemandBrowser::Bridge() {
    Q_ASSERT(browser_);
    return browser_->Bridge();
}

bool OnDemandBrowser::RunLoginWindow(SignInServices& services, QWidget* parent) {
    if (!Start()) {
        return services.state.loginCaptured;
    }
    return browser_->RunLoginWindow(services, parent);
}

bool OnDemandBrowser::Start() {
    if (browser_) {
        return true;
    }
    MakeLoginBrowser make = &CorvaneMakeLoginBrowser;
    if (make == nullptr) {
        ProvideSharedOpenGlContext();
        module_ = std::make_unique<QLibrary>(
            QString::fromStdString(ProgramModuleFile(CORVANE_BROWSER_MODULE).string()));
        // Every symbol is resolved on loading, so a module that does not fit the program fails
        // here with a message instead of at its first call.
        module_->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        make = reinterpret_cast<MakeLoginBrowser>(module_->resolve("CorvaneMakeLoginBrowser"));
        if (make == nullptr) {
            qWarning("login browser unavailable: %s", qPrintable(module_->errorString()));
            return false;
        }
    }
    browser_.reset(make(cookieStore_, storageFolder_));
    return browser_ != nullptr;
}

}  // namespace corvane
