#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cookie.h"

namespace corvane {

// The program's cookie store, shared by the login browser, both request routines and the
// download engine. Persistent cookies are kept in a Netscape cookie file that is replaced
// atomically after every change; session cookies live only as long as the store. All methods
// may be called from any thread.
// The most cookies kept for one domain and in all, as browsers bound their stores.
inline constexpr size_t kMostCookiesPerDomain = 180;
inline constexpr size_t kMostCookies = 3000;

class CookieStore {
public:
    using Clock = std::function<int64_t()>;  // seconds since 1970
    using SaveFailure = std::function<void(const std::string& reason)>;

    // file: the cookie file, read now and written after each change; empty keeps the store in
    // memory only; a file that exists but cannot be read is left alone and the store keeps its
    // cookies in memory (the save failure is reported). The file holds the sign-in, so it is made
    // the owner's alone (0600, its folder 0700), now and whenever it is written; temporaries a
    // crashed run left are removed. clock: the time used for expiry (the system clock when empty).
    explicit CookieStore(std::filesystem::path file = {}, Clock clock = {});

    CookieStore(const CookieStore&) = delete;
    CookieStore& operator=(const CookieStore&) = delete;

    // "name=value; name=value" of the live cookies that go to url, most specific path first.
    // Without includeHttpOnly, HttpOnly cookies are left out, as scripts see the cookie text.
    [[nodiscard]] std::string CookieTextFor(std::string_view url, bool includeHttpOnly) const;

    // Sets a cookie as if url had sent "Set-Cookie: name=data" (name may be empty, data may carry
    // attributes). An expiry in the past deletes the cookie. False when url or data is unusable,
    // names a foreign domain or a public suffix, or would replace a Secure cookie over plain HTTP.
    bool SetCookie(std::string_view url, std::string_view name, std::string_view data);

    // Stores the cookies of every Set-Cookie line (any letter case) of a reply's header block.
    void StoreFromHeaders(std::string_view url, std::string_view headerBlock);

    // Adds, replaces (same name, domain and path) or, when expired, removes one cookie. False,
    // and nothing stored, when the cookie is not storable (IsStorableCookie). Cookies set by a
    // plain http reply never replace or delete a Secure one (ShadowsSecureCookie); past
    // kMostCookiesPerDomain or kMostCookies the oldest make room.
    bool Insert(const Cookie& cookie);

    // Every live cookie, in the order they were first stored.
    [[nodiscard]] std::vector<Cookie> AllCookies() const;

    // Whether the last write of the cookie file succeeded (true for a memory-only store).
    [[nodiscard]] bool LastSaveSucceeded() const;

    // Called once, on the thread whose change could not be saved, with the reason, the first time
    // the file cannot be written. The cookies stay in the store and the old file stays as it was.
    void OnSaveFailure(SaveFailure report);

private:
    [[nodiscard]] int64_t Now() const;
    [[nodiscard]] bool IsExpired(const Cookie& cookie, int64_t now) const;
    // fromSecureSource: the cookie came from an https reply, the browser or the file. False when
    // the cookie was refused.
    bool InsertLocked(const Cookie& cookie, int64_t now, bool fromSecureSource);
    void LoadLocked();
    void SaveLocked();
    // Tells the failure of the last save, once; called without the lock held.
    void ReportSaveFailure();

    std::filesystem::path file_;
    Clock clock_;
    mutable std::mutex mutex_;
    std::vector<Cookie> cookies_;
    bool lastSaveSucceeded_ = true;
    bool unreadableFile_ = false;  // the file exists but could not be read at start-up
    std::string lastSaveFailure_;
    SaveFailure reportSaveFailure_;
    bool saveFailureReported_ = false;
};

// The Netscape cookie file text of the cookies (session cookies are skipped), and back.
[[nodiscard]] std::string FormatCookieFile(const std::vector<Cookie>& cookies);
[[nodiscard]] std::vector<Cookie> ParseCookieFile(std::string_view text);

}  // namespace corvane
