/*
 * Opens a library with LoadLibraryA on Windows or dlopen elsewhere and looks up its symbols; each
 * failure leaves a readable reason in error_ for Error(). Nothing here closes the handle, so
 * addresses handed out stay usable.
 */
#include "platform/shared_library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace corvane {

#ifdef _WIN32

SharedLibrary::SharedLibrary(const std::string& fileName)
    : handle_(LoadLibraryA(fileName.c_str())) {
    if (handle_ == nullptr) {
        // GetLastError is read at once, before any other call can replace the failed load's code.
        error_ = fileName + ": cannot be loaded (error " + std::to_string(GetLastError()) + ")";
    }
}

void* SharedLibrary::FindAddress(const char* name) {
    if (handle_ == nullptr) {
        return nullptr;
    }
    void* address = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
    if (address == nullptr) {
        error_ = std::string(name) + ": not found";
    }
    return address;
}

#else

SharedLibrary::SharedLibrary(const std::string& fileName)
    // Local binding: the library's names do not join the program's, so nothing loaded later
    // resolves to them by accident.
    : handle_(dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        error_ = reason != nullptr ? reason : fileName + ": cannot be loaded";
    }
}

void* SharedLibrary::FindAddress(const char* name) {
    if (handle_ == nullptr) {
        return nullptr;
    }
    // Clears any earlier error, so the dlerror call below reports only this lookup.
    dlerror();
    void* address = dlsym(handle_, name);
    if (address == nullptr) {
        const char* reason = dlerror();
        // When dlerror gives no reason, the symbol's name makes the message.
        error_ = reason != nullptr ? reason : std::string(name) + ": not found";
    }
    return address;
}

#endif

}  // namespace corvane
