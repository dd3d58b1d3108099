// The vesk-sim program: its help, the configuration it prints and writes, and a clean stop.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ini_profile.h"
#include "platform/paths.h"
#include "support/temp_folder.h"

namespace {

// Runs the program with arguments; its standard output goes to outputFile.
pid_t StartProgram(const std::vector<std::string>& arguments,
                   const std::filesystem::path& outputFile) {
    // The child points its standard output at outputFile and then replaces itself with the
    // program; the parent just gets the pid.
    const pid_t child = fork();
    if (child == 0) {
        std::FILE* output = std::fopen(outputFile.c_str(), "w");
        dup2(fileno(output), STDOUT_FILENO);
        // execv wants non-const char pointers; argv[0] is the program path, and the list must end
        // with nullptr.
        std::vector<char*> argv{const_cast<char*>(VESK_SIM_PROGRAM)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(VESK_SIM_PROGRAM, argv.data());
        // This runs only if execv fails. _exit leaves the copied test process's exit handlers
        // unrun, and 127 marks the failure.
        _exit(127);
    }
    return child;
}

int WaitForExit(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gives -1, so an exit code of 0 after SIGTERM means the program
    // handled the signal and exited normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream stream(file);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Waits (up to ten seconds) until the file holds text ending in marker.
std::string WaitForText(const std::filesystem::path& file, const std::string& marker) {
    // 1000 polls at 10 ms each is about ten seconds. The marker may sit anywhere in the file, and
    // on timeout the text is returned anyway so the caller's assertion can print it.
    for (int i = 0; i < 1000; ++i) {
        const std::string text = ReadText(file);
        if (text.find(marker) != std::string::npos) {
            return text;
        }
        usleep(10000);
    }
    return ReadText(file);
}

TEST(SimProgram, HelpNamesEveryOption) {
    corvane::testing::TempFolder folder;
    const pid_t child = StartProgram({"--help"}, folder.Path() / "out.txt");
    EXPECT_EQ(WaitForExit(child), 0);
    const std::string help = ReadText(folder.Path() / "out.txt");
    for (const char* option :
         {"--demo", "--http-port", "--https-port", "--stream-size", "--cert-dir",
          "--notice-version", "--fault", "--print-config", "--write-config", "--help"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

TEST(SimProgram, BadOptionsEndWithAUsageError) {
    corvane::testing::TempFolder folder;
    // Each list must end with exit code 2. They cover an unknown option, port 70000 (above 65535),
    // a fault with no kind, a fault the search endpoint does not take, and an option missing its
    // value. Every run rewrites out.txt.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--bogus"},
                                                      {"--http-port", "70000"},
                                                      {"--fault", "search"},
                                                      {"--fault", "search:ignore-range"},
                                                      {"--stream-size"}}) {
        EXPECT_EQ(WaitForExit(StartProgram(arguments, folder.Path() / "out.txt")), 2)
            << arguments[0];
    }
}

TEST(SimProgram, WritesItsHostsIntoTheIniKeepingTheRestAndStopsOnTerm) {
    corvane::testing::TempFolder folder;
    // The profile functions take the InternalPath form; the program is given the NativePath form
    // of the same file.
    const std::string ini = corvane::InternalPath(folder.Path() / "data" / "musicsetting.ini");
    ASSERT_TRUE(corvane::WriteProfileString(ini, "musicset", "downnum", "5"));
    ASSERT_TRUE(corvane::WriteProfileString(ini, "hosts", "search", "old.example"));
    const std::filesystem::path output = folder.Path() / "out.txt";
    const pid_t child = StartProgram(
        {"--print-config", "--write-config", corvane::NativePath(ini).string()}, output);
    // The program keeps running after printing its configuration, so the test waits for the marker
    // instead of for an exit.
    const std::string printed = WaitForText(output, "simulator=1\n");
    ASSERT_TRUE(printed.starts_with("[hosts]\nlogin=127.0.0.1:")) << printed;

    // Writing the hosts must keep keys in other sections, replace the old search host and add
    // simulator=1.
    EXPECT_EQ(corvane::ReadProfileString(ini, "musicset", "downnum", ""), "5");
    EXPECT_EQ(corvane::ReadProfileString(ini, "hosts", "simulator", ""), "1");
    const std::string search = corvane::ReadProfileString(ini, "hosts", "search", "");
    EXPECT_TRUE(search.starts_with("127.0.0.1:")) << search;
    // The printed configuration and the written INI must agree on the search host.
    EXPECT_NE(printed.find("search=" + search + "\n"), std::string::npos);
    // The CA certificate lies beside the INI file.
    const std::string caFile = corvane::ReadProfileString(ini, "hosts", "cafile", "");
    EXPECT_EQ(corvane::NativePath(caFile), folder.Path() / "data" / "vesk-sim-ca.pem");
    EXPECT_TRUE(std::filesystem::exists(corvane::NativePath(caFile)));

    // The program serves until signalled; WaitForExit then has to report a normal exit with code
    // 0.
    kill(child, SIGTERM);
    EXPECT_EQ(WaitForExit(child), 0);
}

}  // namespace
