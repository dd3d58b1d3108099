/*
 * Builds every object that lasts for a run as a local of RunProgram, hands each the references it
 * needs, wires the main window's buttons and pop-up menu commands to the search, playlist,
 * download and sign-in controllers, then shows the window and runs Qt's event loop. The
 * path-taking overload only decides the data places from the folder and the environment, then
 * forwards. Locals are destroyed in reverse order when exec returns, so the controllers and
 * BatchControls go before the window, and the window goes before the engine, store and state it
 * was given.
 */
#include "shell/program.h"

#include <QByteArray>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QPushButton>

#include "app/app_state.h"
#include "app/service_hosts.h"
#include "app/settings_store.h"
#include "appearance/skin.h"
#include "download/download_pipeline.h"
#include "download/download_task_table.h"
#include "download/engine/multi_task_downloader.h"
#include "pipeline_ui/download_controller.h"
#include "pipeline_ui/playlist_controller.h"
#include "pipeline_ui/search_controller.h"
#include "platform/cookie_store.h"
#include "platform/data_places.h"
#include "platform/light_http_get.h"
#include "platform/paths.h"
#include "qt_common/save_failure_notice.h"
#include "settings_ui/settings_dialog.h"
#include "shell/batch_controls.h"
#include "shell/main_menu_window.h"
#include "shell/main_window.h"
#include "shell/shell_prompts.h"
#include "shell/song_menu_window.h"
#include "signin/login_window.h"
#include "signin/on_demand_browser.h"
#include "signin/sign_in_flow.h"
#include "ui_main_window.h"

namespace corvane {

int RunProgram(const std::string& programFolder, const std::function<void(MainWindow&)>& started,
               std::function<void()> endProgram) {
    // The places decide where settings, cookies, the login browser's files and songs are kept; all
    // later paths are derived from them.
    return RunProgram(DecideDataPlaces(programFolder, DesktopFoldersFromEnvironment()), started,
                      std::move(endProgram));
}

int RunProgram(const DataPlaces& places, const std::function<void(MainWindow&)>& started,
               std::function<void()> endProgram) {
    const std::string& programFolder = places.programFolder;
    if (!endProgram) {
        // Without a caller's hook, ending the program only asks the event loop to stop, so exec
        // below returns 0 and RunProgram returns it.
        endProgram = [] { QCoreApplication::exit(0); };
    }
    // Process start-up: the application state, the shared cookie store, the engine with the
    // table its threads report into (declared first so that it outlives them), the login
    // browser (made when the login window first opens), the skin.
    AppState state;
    const SettingsStore store(places);
    const ServiceHosts hosts = LoadServiceHosts(programFolder, places.settingsFile);
    CookieStore cookies(NativePath(places.dataFolder + "\\cookies.txt"));
    DownloadTaskTable tasks;
    // The engine, the light HTTP getter below and the sign-in services all get the same extra CA
    // file from the service hosts.
    MultiTaskDownloader engine(EngineOptions{.extraCaFile = hosts.extraCaFile});
    DownloadPipeline pipeline(engine, tasks, cookies, hosts);
    OnDemandBrowser browser(cookies, NativePath(places.dataFolder + "\\browser"));
    SkinModule skin;
    const UserPrompts prompts = ShellPrompts();
    // A sign-in that cannot be saved is told once; the store keeps it for this run.
    const SaveFailureNotice cookieNotice(prompts.tell, QStringLiteral("登录信息"),
                                         NativePath(places.dataFolder));
    cookies.OnSaveFailure(cookieNotice.Reporter());

    // Copied out of hosts so that the httpGet lambda holds its own string.
    const std::string caFile = hosts.extraCaFile;
    // The window always receives the website link in base64. With no configured websiteUrl it gets
    // the built-in constant as it stands; otherwise the configured URL is encoded here, so "ab"
    // would become "YWI=".
    MainWindow window(ShellServices{
        .state = state,
        .store = store,
        .skin = skin,
        .prompts = prompts,
        .openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); },
        .chooseFolder = SystemFolderChooser(),
        .httpGet = [caFile](const std::string& url) { return LightHttpGet(url, caFile); },
        .noticeUrl = hosts.noticeUrl,
        .websiteLinkBase64 =
            hosts.websiteUrl.empty()
                ? std::string(kWebsiteLinkBase64)
                : QByteArray::fromStdString(hosts.websiteUrl).toBase64().toStdString(),
        .endProgram = endProgram,
    });
    Ui::MainWindowForm& f = window.Form();
    // Captures the window by reference; every controller that receives it is declared after the
    // window and is therefore destroyed first.
    const auto setStatus = [&window](int part, const QString& text) {
        window.SetStatusText(part, text);
    };

    SearchController search(state, hosts, f.编辑框_搜索歌曲, f.按钮_搜索, setStatus, prompts,
                            &window);
    QObject::connect(f.按钮_搜索, &QPushButton::clicked, &search, &SearchController::Search);
    PlaylistController playlists(state, hosts, f.按钮_获取歌单列表, f.组合框_歌单列表, setStatus,
                                 &window);
    QObject::connect(f.按钮_获取歌单列表, &QPushButton::clicked, &playlists,
                     &PlaylistController::FetchPlaylists);
    QObject::connect(f.组合框_歌单列表, &QComboBox::activated, &playlists,
                     &PlaylistController::PlaylistChosen);
    DownloadController downloads(state, engine, tasks, pipeline, setStatus, prompts, &window);
    QObject::connect(f.按钮_下载_全部开始, &QPushButton::clicked, &downloads,
                     &DownloadController::StartAll);
    QObject::connect(f.按钮_下载_全部暂停, &QPushButton::clicked, &downloads,
                     &DownloadController::PauseAll);
    // The window holds only a callable, so it can ask for a library scan without knowing the
    // download controller.
    window.SetLibraryScan([&downloads] { downloads.ScanLibrary(); });

    SignInServices signInServices{state, hosts, cookies, browser};
    // The sign-in status goes to status part 2 through the window directly, while the other
    // controllers write through setStatus with the part they choose.
    SignInFlow signIn(
        signInServices,
        SignInDisplay{
            .showAvatar = [&f](const QPixmap& picture) { f.图片框_头像->setPixmap(picture); },
            .showSignInStatus = [&window](const QString& text) { window.SetStatusText(2, text); },
            .defaultAvatar = QPixmap(QStringLiteral(":/images/avatar_default.png")),
        },
        &window);
    // Clicking the avatar is the only entry point connected here for the sign-in flow.
    QObject::connect(&window, &MainWindow::avatarClicked, &signIn, &SignInFlow::OnAvatarClicked);

    // The created handler, the downloads an earlier run left unfinished, then the pop-up
    // windows' commands that belong to the download area.
    window.RunCreatedHandler();
    // Runs after the created handler and before the menu commands are connected, in the order the
    // comment above gives.
    downloads.RestoreUnfinished();
    QObject::connect(window.SongMenu(), &SongMenuWindow::qualityChosen, &downloads,
                     &DownloadController::QualityChosen);
    MainMenuWindow* menu = window.MainMenu();
    QObject::connect(menu->StartDownloadAction(), &QAction::triggered, &downloads,
                     &DownloadController::StartSelected);
    QObject::connect(menu->PauseDownloadAction(), &QAction::triggered, &downloads,
                     &DownloadController::PauseSelected);
    QObject::connect(menu->DeleteTaskAction(), &QAction::triggered, &downloads,
                     &DownloadController::DeleteSelected);
    QObject::connect(menu->DeleteFileAction(), &QAction::triggered, &downloads,
                     &DownloadController::DeleteSelectedSong);
    // Kept as a local only so that it lives until exec returns.
    BatchControls batch(window, state, downloads);

    window.show();
    // Called after show, so the hook sees a visible window.
    if (started) {
        started(window);
    }
    // Blocks until the event loop is told to exit; the locals above are then destroyed in reverse
    // order.
    return QCoreApplication::exec();
}

}  // namespace corvane
