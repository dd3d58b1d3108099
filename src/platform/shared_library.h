#pragma once

#include <string>

namespace corvane {

// A system library opened at run time rather than linked. It stays loaded for the rest of the
// process: code and data handed out from it may be in use on any thread.
class SharedLibrary {
public:
    // Opens the library by its file name as the system loader finds it ("libcurl.so.4").
    explicit SharedLibrary(const std::string& fileName);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    [[nodiscard]] bool Loaded() const { return handle_ != nullptr; }
    // Why the library or the last symbol asked for could not be found.
    [[nodiscard]] const std::string& Error() const { return error_; }

    // Looks up one entry point into *entry; false, with Error() set, when it is missing.
    template <typename Function>
    bool Find(const char* name, Function*& entry) {
        void* address = FindAddress(name);
        entry = reinterpret_cast<Function*>(address);
        return address != nullptr;
    }

private:
    void* FindAddress(const char* name);

    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace corvane
