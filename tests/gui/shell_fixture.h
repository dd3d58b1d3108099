/*
 * Test doubles for the shell GUI tests. ScriptedDesktop records every prompt, opened address and
 * folder request, and answers from scripted queues. ShellFixture bundles it with a fresh program
 * folder, state, store and skin, and MakeWindow builds a MainWindow from them and runs its created
 * handler. The doubles' lambdas capture this, so a ScriptedDesktop must outlive anything built
 * from it.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>

#include "app/app_state.h"
#include "app/settings_store.h"
#include "appearance/skin.h"
#include "gui_signin/wait_for.h"
#include "platform/paths.h"
#include "shell/main_window.h"
#include "support/temp_folder.h"

namespace corvane::testing {

// Message boxes answered from a script and recorded, with the addresses handed to the desktop.
struct ScriptedDesktop {
    QStringList asked;  // "title|text"
    QStringList told;   // "title|text"
    std::deque<bool> answers;
    QList<QUrl> opened;
    std::deque<QString> folders;  // what the folder dialog returns, in turn
    int ended = 0;

    UserPrompts Prompts() {
        UserPrompts prompts;
        prompts.ask = [this](const QString& title, const QString& text) {
            asked << title + "|" + text;
            // Answers are used in order, one per question; once the script runs out, every
            // question gets No.
            const bool answer = answers.empty() ? false : answers.front();
            if (!answers.empty()) {
                answers.pop_front();
            }
            return answer;
        };
        prompts.tell = [this](const QString& title, const QString& text) {
            told << title + "|" + text;
        };
        return prompts;
    }
    OpenUrl Opener() {
        return [this](const QUrl& url) { opened << url; };
    }
    FolderChooser Chooser() {
        return [this](QWidget*, const QString&, const QString&) {
            // Returns an empty QString once the queue is empty; the browse test shows that the
            // field then keeps its old text.
            const QString folder = folders.empty() ? QString() : folders.front();
            if (!folders.empty()) {
                folders.pop_front();
            }
            return folder;
        };
    }
};

// A main window over a fresh program folder; the notice page is not reachable unless a test
// gives an address.
class ShellFixture : public ::testing::Test {
protected:
    void MakeWindow(HttpGet get = {}, std::string noticeUrl = {}) {
        ShellServices services{.state = state_,
                               .store = store_,
                               .skin = skin_,
                               .prompts = desktop_.Prompts(),
                               .openUrl = desktop_.Opener(),
                               .chooseFolder = desktop_.Chooser(),
                               .httpGet = std::move(get),
                               .noticeUrl = std::move(noticeUrl),
                               .websiteLinkBase64 = "aHR0cDovL3NpdGUuZXhhbXBsZS8=",
                               .endProgram = [this] { ++desktop_.ended; }};
        window_ = std::make_unique<MainWindow>(std::move(services));
        window_->RunCreatedHandler();
    }

    TempFolder folder_;
    std::string program_ = InternalPath(folder_.Path());
    AppState state_;
    SettingsStore store_{program_};
    SkinModule skin_;
    ScriptedDesktop desktop_;
    // Declared last so it is destroyed first, before the desktop, store and state that its
    // services refer to.
    std::unique_ptr<MainWindow> window_;
};

}  // namespace corvane::testing
