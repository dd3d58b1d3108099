#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDesktopServices>

#include "app/app_state.h"
#include "app/service_hosts.h"
#include "app/settings_store.h"
#include "appearance/skin.h"
#include "platform/http_transport.h"
#include "platform/paths.h"
#include "settings_ui/settings_dialog.h"
#include "shell/main_window.h"
#include "shell/shell_prompts.h"

// Builds the program's objects in start-up order and hands each the references it needs.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);  // the one way out is ConfirmExit

    corvane::AppState state;
    const std::string programFolder = corvane::ProgramFolder();
    const corvane::SettingsStore store(programFolder);
    const corvane::ServiceHosts hosts = corvane::LoadServiceHosts(programFolder);
    corvane::SkinModule skin;

    const std::string caFile = hosts.extraCaFile;
    corvane::ShellServices services{
        .state = state,
        .store = store,
        .skin = skin,
        .prompts = corvane::ShellPrompts(),
        .openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); },
        .chooseFolder = corvane::SystemFolderChooser(),
        .httpGet = [caFile](const std::string& url) { return corvane::HttpGetBytes(url, caFile); },
        .noticeUrl = hosts.noticeUrl,
        .websiteLinkBase64 =
            hosts.websiteUrl.empty()
                ? std::string(corvane::kWebsiteLinkBase64)
                : QByteArray::fromStdString(hosts.websiteUrl).toBase64().toStdString(),
        .endProgram = [] { QCoreApplication::exit(0); },
    };
    corvane::MainWindow window(std::move(services));
    window.RunCreatedHandler();
    window.show();
    return app.exec();
}
