/*
 * Tells whether translucent windows will be blended on the current display. Only under Qt's X11
 * platform is this checked, by asking the X server whether the compositing-manager selection of
 * screen 0 has an owner. Every other platform is assumed to composite. The X11 check looks up
 * libxcb functions at run time from the copy already in the process.
 */
#include "appearance/compositing.h"

#include <QGuiApplication>

#if defined(__linux__)
#include <QtGui/qguiapplication_platform.h>

#include <dlfcn.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#endif

namespace corvane {

#if defined(__linux__)
namespace {

// The compositing manager owns the selection _NET_WM_CM_S<screen>. libxcb is already loaded by
// Qt's X11 plugin; its functions are looked up there rather than linked a second time.
bool X11CompositorOwnsSelection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // When the program is not running on X11 or there is no connection, no compositor is reported.
    if (x11 == nullptr || x11->connection() == nullptr) {
        return false;
    }
    // With RTLD_NOLOAD, dlopen only returns a handle when the library is already loaded; it never
    // loads a second copy.
    void* library = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) {
        return false;
    }
    using InternAtom =
        xcb_intern_atom_cookie_t (*)(xcb_connection_t*, uint8_t, uint16_t, const char*);
    using InternAtomReply =
        xcb_intern_atom_reply_t* (*)(xcb_connection_t*, xcb_intern_atom_cookie_t,
                                     xcb_generic_error_t**);
    using GetOwner = xcb_get_selection_owner_cookie_t (*)(xcb_connection_t*, xcb_atom_t);
    using GetOwnerReply =
        xcb_get_selection_owner_reply_t* (*)(xcb_connection_t*, xcb_get_selection_owner_cookie_t,
                                             xcb_generic_error_t**);
    auto internAtom = reinterpret_cast<InternAtom>(dlsym(library, "xcb_intern_atom"));
    auto internAtomReply =
        reinterpret_cast<InternAtomReply>(dlsym(library, "xcb_intern_atom_reply"));
    auto getOwner = reinterpret_cast<GetOwner>(dlsym(library, "xcb_get_selection_owner"));
    auto getOwnerReply =
        reinterpret_cast<GetOwnerReply>(dlsym(library, "xcb_get_selection_owner_reply"));
    // This stays false when any of the four symbols is missing.
    bool owned = false;
    if (internAtom != nullptr && internAtomReply != nullptr && getOwner != nullptr &&
        getOwnerReply != nullptr) {
        xcb_connection_t* connection = x11->connection();
        const std::string name = "_NET_WM_CM_S0";
        xcb_intern_atom_reply_t* atom = internAtomReply(
            connection, internAtom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()),
            nullptr);
        if (atom != nullptr) {
            xcb_get_selection_owner_reply_t* owner =
                getOwnerReply(connection, getOwner(connection, atom->atom), nullptr);
            if (owner != nullptr) {
                // XCB_NONE means nobody owns the selection, so no compositing manager runs.
                owned = owner->owner != XCB_NONE;
                // XCB replies are allocated with malloc and must be released with free.
                std::free(owner);
            }
            std::free(atom);
        }
    }
    dlclose(library);
    return owned;
}

}  // namespace
#endif

bool CompositingManagerRuns() {
#if defined(__linux__)
    // "xcb" is the name of Qt's X11 platform plugin.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        return X11CompositorOwnsSelection();
    }
#endif
    // Windows (DWM), Wayland and the offscreen platform always blend translucent windows.
    return true;
}

}  // namespace corvane
