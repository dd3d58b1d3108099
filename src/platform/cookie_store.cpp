/*
 * Keeps cookies in memory under one mutex and mirrors the persistent ones into a Netscape cookie
 * file. Each entry point parses its input (an address, a Set-Cookie value, a header block or a
 * finished cookie) outside the lock. It then takes the lock, passes every cookie through
 * InsertLocked and rewrites the file with SaveLocked. ReportSaveFailure runs after the lock is
 * released, so the callback runs without it held. The constructor loads the file through the same
 * InsertLocked path, so loaded cookies obey the same replacement rules and per-domain and total
 * bounds.
 */
#include "platform/cookie_store.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/atomic_file.h"

namespace corvane {
namespace {

// Netscape files mark HttpOnly cookies with this prefix before the domain field, so a line
// carrying it is a cookie even though it begins with '#'.
constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

// Compares ASCII letters without regard to case, so "Set-Cookie:", "SET-COOKIE:" and "set-cookie:"
// all match. Bytes go through unsigned char because tolower is undefined for negative char values.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

// Splits on every tab and keeps empty fields: "a\t\tb" gives three fields, and a line without a
// tab gives one. On the last field, tab is npos, so tab - start wraps around and substr clamps it
// to the rest of the line.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

}  // namespace

// Session cookies (expires 0) are skipped, so they never reach the disk. A domain cookie gets a
// leading dot, and the second field repeats that flag. For example, a host-only Secure cookie
// "id=x" for example.com on "/" expiring at 1700000000 becomes
// "example.com\tFALSE\t/\tTRUE\t1700000000\tid\tx".
std::string FormatCookieFile(const std::vector<Cookie>& cookies) {
    std::string text = "# Netscape HTTP Cookie File\n";
    for (const Cookie& cookie : cookies) {
        if (cookie.expires == 0) {
            continue;
        }
        if (cookie.httpOnly) {
            text += kHttpOnlyPrefix;
        }
        text += cookie.hostOnly ? cookie.domain : "." + cookie.domain;
        text += cookie.hostOnly ? "\tFALSE\t" : "\tTRUE\t";
        text += cookie.path;
        text += cookie.secure ? "\tTRUE\t" : "\tFALSE\t";
        text += std::to_string(cookie.expires) + "\t" + cookie.name + "\t" + cookie.value + "\n";
    }
    return text;
}

// Accepts "\n" or "\r\n" line ends. It skips blank and '#' lines unless they carry the HttpOnly
// prefix. A line is kept only with exactly seven tab fields, a non-empty domain, a path starting
// with '/', an expiry field that is wholly a positive number, and IsStorableCookie passing. The
// second field is ignored; the leading dot alone decides hostOnly.
std::vector<Cookie> ParseCookieFile(std::string_view text) {
    std::vector<Cookie> cookies;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a newline, the remaining text is the last line, and emptying text ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        Cookie cookie;
        // This is tested before the '#' check because the prefix itself starts with '#'.
        if (line.starts_with(kHttpOnlyPrefix)) {
            cookie.httpOnly = true;
            line.remove_prefix(kHttpOnlyPrefix.size());
        } else if (line.empty() || line.starts_with('#')) {
            continue;
        }
        const std::vector<std::string_view> fields = SplitTabs(line);
        if (fields.size() != 7 || fields[0].empty() || !fields[2].starts_with('/')) {
            continue;
        }
        std::string_view domain = fields[0];
        cookie.hostOnly = !domain.starts_with('.');
        if (!cookie.hostOnly) {
            domain.remove_prefix(1);
        }
        cookie.domain = domain;
        std::transform(cookie.domain.begin(), cookie.domain.end(), cookie.domain.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        cookie.path = fields[2];
        cookie.secure = fields[3] == "TRUE";
        const std::string expires(fields[4]);
        char* parsedEnd = nullptr;
        // strtoll needs a terminated string, hence the copy. The check below requires parsedEnd to
        // reach the terminator, so the whole field was consumed. An expiry of 0 would read back as
        // a session cookie, so it is rejected along with negative ones.
        cookie.expires = std::strtoll(expires.c_str(), &parsedEnd, 10);
        if (expires.empty() || *parsedEnd != '\0' || cookie.expires <= 0) {
            continue;
        }
        cookie.name = fields[5];
        cookie.value = fields[6];
        if (IsStorableCookie(cookie)) {
            cookies.push_back(std::move(cookie));
        }
    }
    return cookies;
}

// Stale temporaries are removed and the file made private before the first read. The lock is taken
// only because LoadLocked expects it to be held.
CookieStore::CookieStore(std::filesystem::path file, Clock clock)
    : file_(std::move(file)), clock_(std::move(clock)) {
    if (!file_.empty()) {
        RemoveStaleTemporaries(file_);
        MakePrivate(file_);
    }
    std::lock_guard lock(mutex_);
    LoadLocked();
}

// A supplied clock takes precedence; otherwise the result is wall-clock seconds since 1970.
int64_t CookieStore::Now() const {
    if (clock_) {
        return clock_();
    }
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A session cookie (expires 0) never expires here. A cookie whose expiry equals now already counts
// as expired.
bool CookieStore::IsExpired(const Cookie& cookie, int64_t now) const {
    return cookie.expires != 0 && cookie.expires <= now;
}

// Returns empty text for an unusable url or when nothing matches. The pointers in matching point
// into cookies_, so they are sorted and read only while the lock is held. A nameless cookie
// contributes its bare value; for example, "b=2" on "/docs" and "a=1" on "/" give "b=2; a=1".
std::string CookieStore::CookieTextFor(std::string_view url, bool includeHttpOnly) const {
    const std::optional<CookieUrl> parsed = ParseCookieUrl(url);
    if (!parsed) {
        return {};
    }
    const int64_t now = Now();
    std::vector<const Cookie*> matching;
    {
        std::lock_guard lock(mutex_);
        for (const Cookie& cookie : cookies_) {
            if (!IsExpired(cookie, now) && (includeHttpOnly || !cookie.httpOnly) &&
                CookieMatches(cookie, *parsed)) {
                matching.push_back(&cookie);
            }
        }
        // Longer paths first; among equal paths, the order of storing.
        std::stable_sort(matching.begin(), matching.end(), [](const Cookie* a, const Cookie* b) {
            return a->path.size() > b->path.size();
        });
        std::string text;
        for (const Cookie* cookie : matching) {
            if (!text.empty()) {
                text += "; ";
            }
            text += cookie->name.empty() ? cookie->value : cookie->name + "=" + cookie->value;
        }
        return text;
    }
}

// Joins name and data into one Set-Cookie value. Whether url is https is passed on so that plain
// HTTP cannot overwrite a Secure cookie. The file is rewritten even when the cookie was refused.
bool CookieStore::SetCookie(std::string_view url, std::string_view name, std::string_view data) {
    const std::optional<CookieUrl> parsed = ParseCookieUrl(url);
    if (!parsed) {
        return false;
    }
    const std::string line =
        name.empty() ? std::string(data) : std::string(name) + "=" + std::string(data);
    const int64_t now = Now();
    const std::optional<Cookie> cookie = ParseSetCookie(line, *parsed, now);
    if (!cookie) {
        return false;
    }
    bool stored = false;
    {
        std::lock_guard lock(mutex_);
        stored = InsertLocked(*cookie, now, parsed->secure);
        SaveLocked();
    }
    ReportSaveFailure();
    return stored;
}

// Every Set-Cookie line is parsed before the lock is taken, then stored in header order, so a
// later line with the same name, domain and path replaces an earlier one. The file is written once
// per block, and not at all when no line yielded a cookie.
void CookieStore::StoreFromHeaders(std::string_view url, std::string_view headerBlock) {
    const std::optional<CookieUrl> parsed = ParseCookieUrl(url);
    if (!parsed) {
        return;
    }
    constexpr std::string_view kHeader = "set-cookie:";
    const int64_t now = Now();
    std::vector<Cookie> received;
    while (!headerBlock.empty()) {
        const size_t end = headerBlock.find('\n');
        std::string_view line = headerBlock.substr(0, end);
        headerBlock =
            end == std::string_view::npos ? std::string_view{} : headerBlock.substr(end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (StartsWithNoCase(line, kHeader)) {
            if (auto cookie = ParseSetCookie(line.substr(kHeader.size()), *parsed, now)) {
                received.push_back(std::move(*cookie));
            }
        }
    }
    if (received.empty()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        for (const Cookie& cookie : received) {
            (void)InsertLocked(cookie, now, parsed->secure);
        }
        SaveLocked();
    }
    ReportSaveFailure();
}

// The cookie did not come through ParseSetCookie, so IsStorableCookie guards it here. With
// fromSecureSource true, InsertLocked takes no refusing path, so true means stored, replaced or
// deleted.
bool CookieStore::Insert(const Cookie& cookie) {
    if (!IsStorableCookie(cookie)) {
        return false;
    }
    const int64_t now = Now();
    {
        std::lock_guard lock(mutex_);
        (void)InsertLocked(cookie, now, true);  // the browser applied the same rules already
        SaveLocked();
    }
    ReportSaveFailure();
    return true;
}

// The steps run in this order: the Secure-shadowing check, the lookup by name, domain and path
// (hostOnly is not part of the key), deletion for an expired cookie, replacement in place, or an
// append followed by the bounds. Replacing in place keeps the old position, so a refreshed cookie
// stays as old as its first storing when room is made.
bool CookieStore::InsertLocked(const Cookie& cookie, int64_t now, bool fromSecureSource) {
    if (!fromSecureSource && !cookie.secure &&
        std::any_of(cookies_.begin(), cookies_.end(), [&](const Cookie& stored) {
            return !IsExpired(stored, now) && ShadowsSecureCookie(stored, cookie);
        })) {
        return false;  // plain HTTP neither replaces nor deletes a Secure cookie
    }
    auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const Cookie& stored) {
        return stored.name == cookie.name && stored.domain == cookie.domain &&
               stored.path == cookie.path;
    });
    // An expired incoming cookie is never stored. The result is true whether or not a stored one
    // was removed.
    if (IsExpired(cookie, now)) {
        if (same != cookies_.end()) {
            cookies_.erase(same);
        }
        return true;
    }
    if (same != cookies_.end()) {
        *same = cookie;
        return true;
    }
    cookies_.push_back(cookie);
    // Bounded like a browser's store: the domain's oldest cookies make room first, so one site
    // cannot push out the others', then the oldest of all. Expired ones go before either.
    const auto sameDomain = [&](const Cookie& stored) { return stored.domain == cookie.domain; };
    // Expired cookies are swept out only when a bound is crossed, and before any live cookie is
    // evicted.
    if (static_cast<size_t>(std::count_if(cookies_.begin(), cookies_.end(), sameDomain)) >
            kMostCookiesPerDomain ||
        cookies_.size() > kMostCookies) {
        std::erase_if(cookies_, [&](const Cookie& stored) { return IsExpired(stored, now); });
    }
    // cookies_ is in storing order, so find_if finds the domain's oldest. For example, with 181
    // cookies for one domain, its first-stored cookie goes and the new one, which is last, stays.
    while (static_cast<size_t>(std::count_if(cookies_.begin(), cookies_.end(), sameDomain)) >
           kMostCookiesPerDomain) {
        cookies_.erase(std::find_if(cookies_.begin(), cookies_.end(), sameDomain));
    }
    // The front of cookies_ holds the oldest cookie of all.
    while (cookies_.size() > kMostCookies) {
        cookies_.erase(cookies_.begin());
    }
    return true;
}

// Copies the cookies under the lock and leaves out those expired at the current time.
std::vector<Cookie> CookieStore::AllCookies() const {
    const int64_t now = Now();
    std::lock_guard lock(mutex_);
    std::vector<Cookie> live;
    for (const Cookie& cookie : cookies_) {
        if (!IsExpired(cookie, now)) {
            live.push_back(cookie);
        }
    }
    return live;
}

bool CookieStore::LastSaveSucceeded() const {
    std::lock_guard lock(mutex_);
    return lastSaveSucceeded_;
}

// A missing file is a normal first start. An existing file that cannot be read sets
// unreadableFile_, which makes every later save refuse to replace it.
void CookieStore::LoadLocked() {
    if (file_.empty()) {
        return;
    }
    bool missing = false;
    const std::optional<std::string> text = ReadWholeFile(file_, &missing);
    if (!text) {
        // A sign-in that cannot be read now is still the user's: it is never written over.
        unreadableFile_ = !missing;
        return;
    }
    const int64_t now = Now();
    // Loaded lines go through InsertLocked as a secure source, so a repeated name, domain and path
    // keeps the later line, and the bounds apply.
    for (const Cookie& cookie : ParseCookieFile(*text)) {
        (void)InsertLocked(cookie, now, true);
    }
}

// A memory-only store returns before touching the status, so LastSaveSucceeded stays true. Expired
// cookies are purged before writing, and lastSaveFailure_ is cleared so it describes only this
// attempt.
void CookieStore::SaveLocked() {
    if (file_.empty()) {
        return;
    }
    const int64_t now = Now();
    std::erase_if(cookies_, [&](const Cookie& cookie) { return IsExpired(cookie, now); });
    lastSaveFailure_.clear();
    if (unreadableFile_) {
        lastSaveSucceeded_ = false;
        lastSaveFailure_ = "cannot read " + file_.string() + ", so it is not replaced";
        return;
    }
    lastSaveSucceeded_ = WriteFileAtomically(file_, FormatCookieFile(cookies_),
                                             FileAccess::kPrivate, &lastSaveFailure_);
}

// Replaces any earlier callback; it does not reset whether a failure was already reported.
void CookieStore::OnSaveFailure(SaveFailure report) {
    std::lock_guard lock(mutex_);
    reportSaveFailure_ = std::move(report);
}

// Reports at most once per store, because saveFailureReported_ is never reset, even after a later
// successful save. The callback and reason are copied under the lock and called after it is
// released.
void CookieStore::ReportSaveFailure() {
    SaveFailure report;
    std::string reason;
    {
        std::lock_guard lock(mutex_);
        if (lastSaveSucceeded_ || saveFailureReported_ || !reportSaveFailure_) {
            return;
        }
        saveFailureReported_ = true;
        report = reportSaveFailure_;
        reason = lastSaveFailure_;
    }
    report(reason);
}

}  // namespace corvane
