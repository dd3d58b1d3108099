/*
 * Tests for LoadServiceHosts, which reads service addresses from the hosts section of
 * data\musicsetting.ini under a program folder. With no file, every role still gets a non-empty
 * default and there is no extra CA file. With a file, section and key names match regardless of
 * case and values are trimmed. A relative CA path is resolved under the program folder, and a
 * rooted one has its backslashes turned into slashes.
 */
#include <gtest/gtest.h>

#include "app/service_hosts.h"
#include "platform/ini_profile.h"
#include "platform/paths.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

TEST(ServiceHosts, MissingFileGivesDefaultsForEveryRole) {
    testing::TempFolder folder;
    const ServiceHosts hosts = LoadServiceHosts(InternalPath(folder.Path()));
    for (const std::string* host :
         {&hosts.login, &hosts.loginService, &hosts.loginXui, &hosts.socialSpace, &hosts.home,
          &hosts.search, &hosts.playlists, &hosts.playlistDetail, &hosts.songKey, &hosts.stream,
          &hosts.avatar, &hosts.noticeUrl, &hosts.websiteUrl}) {
        EXPECT_FALSE(host->empty());
    }
    EXPECT_TRUE(hosts.extraCaFile.empty());
}

TEST(ServiceHosts, ValuesComeFromTheHostsSectionBesideOtherSettings) {
    testing::TempFolder folder;
    const std::string program = InternalPath(folder.Path());
    const std::string ini = program + "\\data\\musicsetting.ini";
    // The same key in another section must not leak into the result.
    ASSERT_TRUE(WriteProfileString(ini, "musicset", "search", "not this one"));
    ASSERT_TRUE(WriteProfileString(ini, "HOSTS", "Search", " 127.0.0.1:8443 "));
    ASSERT_TRUE(WriteProfileString(ini, "hosts", "songkey", "127.0.0.1:8080"));
    ASSERT_TRUE(WriteProfileString(ini, "hosts", "notice", "http://127.0.0.1:8080/notice.html"));
    ASSERT_TRUE(WriteProfileString(ini, "hosts", "cafile", "data\\ca.pem"));
    const ServiceHosts hosts = LoadServiceHosts(program);
    EXPECT_EQ(hosts.search, "127.0.0.1:8443");
    EXPECT_EQ(hosts.songKey, "127.0.0.1:8080");
    EXPECT_EQ(hosts.noticeUrl, "http://127.0.0.1:8080/notice.html");
    EXPECT_EQ(hosts.extraCaFile, (folder.Path() / "data" / "ca.pem").string());
    // A key left unset keeps the value it would have with no settings file at all.
    EXPECT_EQ(hosts.playlists, LoadServiceHosts(program + "\\elsewhere").playlists);

    ASSERT_TRUE(WriteProfileString(ini, "hosts", "cafile", "\\etc\\corvane\\ca.pem"));
    EXPECT_EQ(LoadServiceHosts(program).extraCaFile, "/etc/corvane/ca.pem");
}

}  // namespace
}  // namespace corvane
