// vesk-sim: the Vesk service simulator as a program, for the demo and for benchmarks.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fault_options.h"
#include "platform/ini_profile.h"
#include "platform/paths.h"
#include "simulator.h"

namespace {

constexpr int kDemoHttpPort = 18080;
constexpr int kDemoHttpsPort = 18443;
// 3 MiB plus 54321 bytes is 3200049, the size the help text gives for --demo.
constexpr uint64_t kDemoStreamSize = 3 * 1048576 + 54321;

constexpr std::string_view kHelp = R"(Usage: vesk-sim [options]

A simulator of the Vesk music service on 127.0.0.1: one HTTP and one HTTPS listener serving
the login page, search, playlists, song keys, streams, avatars and the notice page. A new test
CA is made at every start; its certificate is written as vesk-sim-ca.pem.
Runs until it receives SIGINT or SIGTERM.

Options:
  --demo                  listen on ports 18080 (HTTP) and 18443 (HTTPS) when they are free,
                          other free ports otherwise; streams of a few MiB
  --http-port N           HTTP port (default: any free port)
  --https-port N          HTTPS port (default: any free port)
  --stream-size BYTES     size of every stream (default 262144; --demo 3200049); streams
                          are MP3, FLAC or Monkey's Audio files of exactly that size
  --cert-dir DIR          folder for vesk-sim-ca.pem (default: beside the --write-config file,
                          else a temporary folder removed at exit)
  --notice-version TEXT   version named by the notice page (default 1.7)
  --fault WHERE:WHAT      switch a fault on; WHERE is an endpoint (login, home, search,
                          playlists, playlistsongs, songkey, avatar, notice), "endpoints" for
                          all of them, "stream" for every stream, or a stream name such as
                          M500003dBd2A0001.mp3. WHAT is one of:
                            403, 429, 500 (any status), empty, malformed, slow=MS,
                            and for streams also ignore-range, wrong-range, cut=BYTES,
                            rate=BYTES_PER_SECOND, no-length, and random (random bytes
                            in place of the audio file)
                          May be given more than once.
  --print-config          print the [hosts] section that points Corvane at the simulator
  --write-config FILE     write that [hosts] section, with simulator=1, into the INI file FILE,
                          keeping the rest of the file
  --help                  show this text

Demo account: )";

// The same rule as the parser in fault_options: 1 to 15 decimal digits, so no sign, no spaces and
// no overflow.
std::optional<uint64_t> Number(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos ||
        text.size() > 15) {
        return std::nullopt;
    }
    return std::strtoull(std::string(text).c_str(), nullptr, 10);
}

// Status 2 marks a bad command line; failures after parsing return 1.
int Usage(const char* problem) {
    std::fprintf(stderr, "vesk-sim: %s (see --help)\n", problem);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    vesk_sim::SimulatorOptions options;
    bool demo = false;
    bool printConfig = false;
    bool streamSizeGiven = false;
    std::string writeConfig;
    std::vector<vesk_sim::FaultOption> faults;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // next consumes the following argument by advancing i, so the loop skips it. At the last
        // argument it returns nullopt and leaves i unchanged.
        auto next = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) {
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        if (argument == "--help" || argument == "-h") {
            // kHelp ends with "Demo account: ", so the account and password are printed on that
            // same line.
            std::printf("%s%s / %s\n", kHelp.data(), vesk_sim::kDemoAccount.data(),
                        vesk_sim::kDemoPassword.data());
            return 0;
        } else if (argument == "--demo") {
            demo = true;
        } else if (argument == "--print-config") {
            printConfig = true;
        } else if (argument == "--http-port" || argument == "--https-port" ||
                   argument == "--stream-size") {
            const auto value = next();
            const auto number = value ? Number(*value) : std::nullopt;
            // Ports are limited to 65535 and 0 is accepted, which the help text calls any free
            // port. A stream size may be any number of up to 15 digits.
            if (!number || (argument != "--stream-size" && *number > 65535)) {
                return Usage("a number is missing or out of range");
            }
            if (argument == "--http-port") {
                options.httpPort = static_cast<int>(*number);
            } else if (argument == "--https-port") {
                options.httpsPort = static_cast<int>(*number);
            } else {
                options.streamSize = *number;
                streamSizeGiven = true;
            }
        } else if (argument == "--cert-dir" || argument == "--notice-version" ||
                   argument == "--write-config" || argument == "--fault") {
            const auto value = next();
            if (!value) {
                return Usage("an option value is missing");
            }
            if (argument == "--cert-dir") {
                options.certificateFolder = *value;
            } else if (argument == "--notice-version") {
                options.noticeVersion = *value;
            } else if (argument == "--write-config") {
                writeConfig = *value;
            } else {
                const size_t colon = value->find(':');
                if (colon == std::string::npos) {
                    return Usage("--fault needs WHERE:WHAT");
                }
                // The value is split at the first colon, so WHAT may itself contain colons. Faults
                // are only collected here; they are checked after Start.
                faults.push_back({value->substr(0, colon), value->substr(colon + 1)});
            }
        } else {
            return Usage(("unknown option " + std::string(argument)).c_str());
        }
    }
    if (demo) {
        // Explicitly given ports win over the demo ports. fallBackToAnyPort lets other ports be
        // used when those are busy.
        options.httpPort = options.httpPort != 0 ? options.httpPort : kDemoHttpPort;
        options.httpsPort = options.httpsPort != 0 ? options.httpsPort : kDemoHttpsPort;
        options.fallBackToAnyPort = true;
        // An explicit --stream-size wins too, in whatever order the options came.
        if (!streamSizeGiven) {
            options.streamSize = kDemoStreamSize;
        }
    }
    if (!writeConfig.empty() && options.certificateFolder.empty()) {
        // With --write-config and no --cert-dir, the CA file goes beside the INI file. The path is
        // made absolute first, so a bare file name yields the working folder.
        options.certificateFolder = std::filesystem::absolute(writeConfig).parent_path();
    }

    // Signals are taken by sigwait below, so every thread must have them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit the signal mask of the thread that creates them, so this must run before
    // the simulator starts any thread.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    vesk_sim::Simulator simulator(options);
    std::string error;
    // On failure, error carries the reason and nothing is served.
    if (!simulator.Start(error)) {
        std::fprintf(stderr, "vesk-sim: %s\n", error.c_str());
        return 1;
    }
    for (const vesk_sim::FaultOption& fault : faults) {
        // The first fault that cannot be understood ends the program with status 2, which happens
        // after the listeners have started.
        if (!vesk_sim::ApplyFault(simulator, fault)) {
            return Usage(("cannot understand --fault " + fault.where + ":" + fault.what).c_str());
        }
    }
    auto entries = simulator.HostsEntries();
    for (auto& [key, value] : entries) {
        if (key == "cafile") {
            // Only the cafile entry is a path. It is made absolute so the written config works
            // from any working folder.
            value = corvane::InternalPath(std::filesystem::absolute(value));
        }
    }
    if (!writeConfig.empty()) {
        const std::string ini = corvane::InternalPath(std::filesystem::absolute(writeConfig));
        bool written = true;
        for (const auto& [key, value] : entries) {
            // WriteProfileString comes before && so every key is still attempted after a failed
            // write. written ends false if any write failed.
            written = corvane::WriteProfileString(ini, "hosts", key, value) && written;
        }
        // simulator=1 is written after the host entries.
        written = corvane::WriteProfileString(ini, "hosts", "simulator", "1") && written;
        if (!written) {
            std::fprintf(stderr, "vesk-sim: cannot write %s\n", writeConfig.c_str());
            return 1;
        }
    }
    if (printConfig) {
        std::printf("[hosts]\n");
        for (const auto& [key, value] : entries) {
            std::printf("%s=%s\n", key.c_str(), value.c_str());
        }
        std::printf("simulator=1\n");
        // The flush is needed because the program next blocks in sigwait; without it, a reader on
        // a pipe could see nothing while the simulator runs.
        std::fflush(stdout);
    }
    // The status line goes to stderr, so with --print-config stdout holds only the [hosts]
    // section.
    std::fprintf(stderr, "vesk-sim: serving %s and %s (CA %s)\n", simulator.HttpBase().c_str(),
                 simulator.HttpsBase().c_str(), simulator.CaFile().c_str());

    int received = 0;
    // Because both signals are blocked, no default action ends the process. sigwait returns when
    // one arrives, and Stop runs before exit.
    sigwait(&stopSignals, &received);
    simulator.Stop();
    return 0;
}
