#pragma once

#include <QDialog>

#include <functional>
#include <memory>

#include "pipeline_ui/user_prompts.h"
#include "platform/data_places.h"

namespace Ui {
class AboutForm;
}

namespace corvane {

// Hands an address to the desktop (the default browser, the file manager).
using OpenUrl = std::function<void(const QUrl& url)>;

// The web-site link of the About window as it is stored: base64 of the address.
inline constexpr char kWebsiteLinkBase64[] = "aHR0cHM6Ly9jb3J2YW5lLmRldi8=";

// The address a stored link names: the decoded bytes up to the first zero byte.
[[nodiscard]] std::string DecodeWebsiteLink(std::string_view base64Link);

// The About window: name, version, author and a link to the web site.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    // placesLine, when not empty, is added to the About text as its last line.
    AboutDialog(std::string websiteLinkBase64, OpenUrl openUrl, QWidget* parent,
                const QString& placesLine = {});
    ~AboutDialog() override;

    [[nodiscard]] Ui::AboutForm& Form() { return *form_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Lays the link area over the words "点击这里访问" of the About text.
    void PlaceLinkArea();
    void OpenWebsite();

    std::unique_ptr<Ui::AboutForm> form_;
    std::string websiteLinkBase64_;
    OpenUrl openUrl_;
};

// The About window's line on where the program keeps its data, for the places decided at
// start-up.
[[nodiscard]] QString DataPlacesLine(const DataPlaces& places);

// The help text, shown in a message box with the default caption.
void ShowHelp(const UserPrompts& prompts);

extern const char kHelpText[];

}  // namespace corvane
