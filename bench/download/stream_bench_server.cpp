// Serves one simulator stream on 127.0.0.1 with every reply paced to a fixed rate from its first
// byte, so that no request, however short, gets an unthrottled start. Prints "<port> <sha256>"
// and serves until its standard input closes.
// Usage: stream_bench_server <size in bytes> <bytes per second>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include <httplib.h>

#include "stream_server.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <size> <bytes per second>\n", argv[0]);
        return 2;
    }
    const uint64_t size = std::strtoull(argv[1], nullptr, 10);
    vesk_sim::StreamFaults faults;
    faults.rateLimitBytesPerSecond = std::strtoll(argv[2], nullptr, 10);

    httplib::Server server;
    server.Get("/small.bin", [&](const httplib::Request& request, httplib::Response& response) {
        vesk_sim::ServeStream(request, response, "bench", size, faults);
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { server.listen_after_bind(); });
    std::printf("%d %s\n", port, vesk_sim::StreamSha256("bench", size).c_str());
    std::fflush(stdout);
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    server.stop();
    listener.join();
    return 0;
}
