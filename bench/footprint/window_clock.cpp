// Starts a program on the X display and measures what the footprint benchmark compares:
// the time from its start until its first top-level window is mapped, and, after an idle
// wait, the resident memory of the program and every process it started.
// Usage: window_clock <idle seconds> <program> [arguments...]
// Prints "start_seconds rss_kib" and ends the program's whole process tree.
#include <xcb/xcb.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The parent process id from /proc/<pid>/stat (the name may hold spaces and brackets).
pid_t ParentOf(const std::string& pid) {
    const std::string stat = ReadWhole("/proc/" + pid + "/stat");
    const size_t close = stat.rfind(") ");
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(stat.substr(close + 2));
    std::string state;
    pid_t parent = -1;
    fields >> state >> parent;
    return parent;
}

// The process root and all its descendants.
std::set<pid_t> ProcessTree(pid_t root) {
    std::set<pid_t> tree{root};
    bool grew = true;
    while (grew) {
        grew = false;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            const pid_t pid = std::stoi(name);
            if (!tree.contains(pid) && tree.contains(ParentOf(name))) {
                tree.insert(pid);
                grew = true;
            }
        }
    }
    return tree;
}

long ResidentKib(pid_t pid) {
    std::istringstream status(ReadWhole("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_clock <idle seconds> <program> [arguments...]\n");
        return 2;
    }
    const double idleSeconds = std::atof(argv[1]);
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "window_clock: no X display\n");
        return 2;
    }
    // Every top-level window is a child of the root: its MapNotify arrives here.
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    double startSeconds = -1;
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                            !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
        free(event);
        if (mapped) {
            startSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }
    xcb_disconnect(connection);
    if (startSeconds < 0) {
        std::fprintf(stderr, "window_clock: no window appeared\n");
        kill(-child, SIGKILL);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    long rss = 0;
    for (pid_t pid : ProcessTree(child)) {
        rss += ResidentKib(pid);
    }
    kill(-child, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(-child, SIGKILL);
    waitpid(child, nullptr, 0);
    std::printf("%.3f %ld\n", startSeconds, rss);
    return 0;
}
