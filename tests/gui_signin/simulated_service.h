#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/service_hosts.h"
#include "platform/cookie_store.h"
#include "platform/ini_profile.h"
#include "platform/paths.h"
#include "signin/login_browser.h"
#include "signin/login_window.h"
#include "simulator.h"
#include "support/temp_folder.h"

namespace corvane::testing {

// vesk-sim on loopback and everything signing in needs, pointed at it: the hosts as the
// program reads them from its settings file, a cookie store with its file and a login browser
// with its folder, all in a fresh program folder.
class SimulatedServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(simulator_.Start(error)) << error;
        const std::string programFolder = InternalPath(folder_.Path());
        const std::string settingsFile = programFolder + "\\data\\musicsetting.ini";
        std::filesystem::create_directories(folder_.Path() / "data");
        for (const auto& [key, value] : simulator_.HostsEntries()) {
            ASSERT_TRUE(WriteProfileString(settingsFile, kHostsSection, key, value));
        }
        hosts_ = LoadServiceHosts(programFolder);
        cookieStore_ = std::make_unique<CookieStore>(folder_.Path() / "data" / "cookies.txt");
        browser_ =
            std::make_unique<LoginBrowser>(*cookieStore_, folder_.Path() / "data" / "browser");
        services_ = std::make_unique<SignInServices>(
            SignInServices{state_, hosts_, *cookieStore_, *browser_});
    }

    void TearDown() override {
        services_.reset();
        browser_.reset();
        simulator_.Stop();
    }

    TempFolder folder_;
    vesk_sim::Simulator simulator_;
    ServiceHosts hosts_;
    AppState state_;
    std::unique_ptr<CookieStore> cookieStore_;
    std::unique_ptr<LoginBrowser> browser_;
    std::unique_ptr<SignInServices> services_;
};

}  // namespace corvane::testing
