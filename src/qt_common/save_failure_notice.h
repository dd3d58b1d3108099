#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace corvane {

// Tells the user, once, that a file could not be saved, with the reason and the folder. Reports
// may come from any thread, also after the notice is gone; the message shows on the UI thread.
class SaveFailureNotice {
public:
    using Tell = std::function<void(const QString& title, const QString& text)>;

    // what: the kind of thing that was not saved, as the message names it.
    SaveFailureNotice(Tell tell, QString what, const std::filesystem::path& folder);

    // A reporter to hand to the core; each call posts the message unless it was shown already.
    [[nodiscard]] std::function<void(const std::string& reason)> Reporter() const;

    // The message for a reason.
    [[nodiscard]] static QString Text(const QString& what, const QString& reason,
                                      const QString& folder);

private:
    struct Shared {
        Tell tell;
        QString what;
        QString folder;
        bool told = false;
    };
    std::shared_ptr<Shared> shared_;
};

}  // namespace corvane
