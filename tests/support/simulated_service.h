#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/account_record.h"
#include "app/service_hosts.h"
#include "platform/cookie_store.h"
#include "platform/ini_profile.h"
#include "platform/paths.h"
#include "simulator.h"
#include "web/text_search.h"

namespace corvane::testing {

// The simulator on loopback, and the hosts configuration of a program folder pointing at it.
struct SimulatedService {
    std::unique_ptr<vesk_sim::Simulator> sim;
    ServiceHosts hosts;

    // Starts the simulator and writes its [hosts] section into programFolder's settings file.
    [[nodiscard]] ::testing::AssertionResult Start(const std::filesystem::path& programFolder,
                                                   vesk_sim::SimulatorOptions options = {}) {
        sim = std::make_unique<vesk_sim::Simulator>(options);
        std::string error;
        if (!sim->Start(error)) {
            return ::testing::AssertionFailure() << "simulator: " << error;
        }
        const std::string ini = InternalPath(programFolder / "data" / "musicsetting.ini");
        for (const auto& [key, value] : sim->HostsEntries()) {
            if (!WriteProfileString(ini, "hosts", key, value)) {
                return ::testing::AssertionFailure() << "cannot write " << ini;
            }
        }
        hosts = LoadServiceHosts(InternalPath(programFolder));
        return ::testing::AssertionSuccess();
    }

    // Signs the demo account in as the login browser does: its cookies go into the store for
    // the song-key host. Returns the account values the capture would give.
    AccountRecord SignIn(CookieStore& store) {
        const std::string uin(vesk_sim::kDemoAccount);
        const std::string cookie = sim->SignInCookies(uin);
        for (const std::string& item : SplitText(cookie, "; ")) {
            const auto equals = item.find('=');
            EXPECT_TRUE(store.SetCookie("http://" + hosts.songKey, item.substr(0, equals),
                                        item.substr(equals + 1) + "; path=/"));
        }
        const std::string skey = TextBetween(cookie + ";", "skey=", ";");
        return {uin, cookie, vesk_sim::TokenOfSkey(skey)};
    }
};

}  // namespace corvane::testing
