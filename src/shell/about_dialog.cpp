/*
 * Builds the About window and supplies the help text. The constructor appends the data-places line
 * to the About label, then PlaceLinkArea measures that label's final text. It lays a transparent
 * label over the link words. The event filter turns a left press on that label into OpenWebsite.
 * OpenWebsite decodes the stored base64 link and hands it to the injected opener only when
 * IsWebAddress accepts it.
 */
#include "shell/about_dialog.h"

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

#include "app/notice.h"
#include "platform/paths.h"
#include "qt_common/qt_text.h"
#include "ui_about_window.h"
#include "web/base64.h"

namespace corvane {

// Lines end in \r\n, and ShowHelp reads this text as UTF-8.
const char kHelpText[] =
    "1.一定要登录账号，否则无法使用Vesk音乐下载功能\r\n"
    "2."
    "选择喜欢的歌曲，右键点击下载。歌曲列表有SQ和HQ标识，有SQ是标识说明本歌曲有flac或者ape格式文件"
    "下载。\r\n"
    "HQ说明有320K音乐质量，没有任何标识说明有128K质量音乐。菜单都有标识。\r\n"
    "3.下载默认目录为软件文件夹downsong文件目录。请在设置中自行设置文件保存目录\r\n"
    "4.个人歌单中心，可以获取歌单列表，并且选择可以选择下载，下载方式和上面下载歌曲方法一样。";

std::string DecodeWebsiteLink(std::string_view base64Link) {
    const std::string bytes = DecodeBase64(base64Link);
    // A zero byte ends the address, so any bytes after it are dropped. With no zero byte, find
    // gives npos and substr keeps every byte.
    return bytes.substr(0, bytes.find('\0'));
}

QString DataPlacesLine(const DataPlaces& places) {
    if (places.mode == DataMode::Portable) {
        return QStringLiteral("数据：便携模式，保存在程序文件夹");
    }
    // The settings folder, with the home folder written as "~" to keep the line short.
    QString folder = QString::fromStdString(NativePath(places.settingsFile).parent_path().string());
    const QString home = QDir::homePath();
    // An empty or root home folder is skipped. The '/' after home keeps a sibling folder from
    // matching: for home /home/u, /home/u2/x stays as is, while /home/u/.config/x becomes
    // ~/.config/x.
    if (!home.isEmpty() && home != QStringLiteral("/") &&
        folder.startsWith(home + QLatin1Char('/'))) {
        folder = QStringLiteral("~") + folder.mid(home.size());
    }
    return QStringLiteral("数据：安装模式，设置保存在") + folder;
}

AboutDialog::AboutDialog(std::string websiteLinkBase64, OpenUrl openUrl, QWidget* parent,
                         const QString& placesLine)
    : QDialog(parent),
      form_(std::make_unique<Ui::AboutForm>()),
      websiteLinkBase64_(std::move(websiteLinkBase64)),
      openUrl_(std::move(openUrl)) {
    form_->setupUi(this);
    setFixedSize(size());
    form_->标签1->setStyleSheet(QStringLiteral("color: white;"));  // on the green header
    if (!placesLine.isEmpty()) {
        form_->标签2->setText(form_->标签2->text() + QLatin1Char('\n') + placesLine);
    }
    PlaceLinkArea();
    form_->透明标签_打开官网->setCursor(Qt::PointingHandCursor);
    form_->透明标签_打开官网->installEventFilter(this);
    connect(form_->按钮_确定, &QPushButton::clicked, this, &QDialog::accept);
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::PlaceLinkArea() {
    // The link's words lie wherever the font puts the About text's lines; the area that takes
    // the click is laid over them, a little larger than the words.
    constexpr int kMargin = 2;
    QLabel* about = form_->标签2;
    // Polishing first applies the style, so fontMetrics matches the font that is painted.
    about->ensurePolished();
    const QString words = QStringLiteral("点击这里访问");
    const QStringList lines = about->text().split(QLatin1Char('\n'));
    const QFontMetrics metrics = about->fontMetrics();
    const QRect contents = about->contentsRect();
    // Height of the first count lines laid out as the label lays them out. Zero lines gives 0, so
    // the first line starts at the top.
    const auto heightOf = [&](qsizetype count) {
        return count == 0 ? 0
                          : metrics
                                .boundingRect(contents, about->alignment(),
                                              lines.mid(0, count).join(QLatin1Char('\n')))
                                .height();
    };
    for (qsizetype line = 0; line < lines.size(); ++line) {
        const qsizetype at = lines[line].indexOf(words);
        if (at < 0) {
            continue;
        }
        const int top = heightOf(line);
        // x is the width of the text before the words. The height is the difference between the
        // heights up to and through this line: words on the third line get top = height of two
        // lines and bottom = height of three.
        const QRect area(contents.left() + metrics.horizontalAdvance(lines[line].left(at)),
                         contents.top() + top, metrics.horizontalAdvance(words),
                         heightOf(line + 1) - top);
        form_->透明标签_打开官网->setGeometry(
            area.translated(about->pos()).adjusted(-kMargin, -kMargin, kMargin, kMargin));
        // Raised so it sits above the About label and receives the press.
        form_->透明标签_打开官网->raise();
        // Only the first line holding the words gets the area. If no line holds them, the overlay
        // keeps the form's geometry.
        return;
    }
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form_->透明标签_打开官网 && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        OpenWebsite();
        // Returning true consumes the press so it goes no further.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void AboutDialog::OpenWebsite() {
    // The link is bytes, not internal text: an address is ASCII.
    const std::string address = DecodeWebsiteLink(websiteLinkBase64_);
    // A decoded address that IsWebAddress rejects opens nothing.
    if (IsWebAddress(address)) {
        openUrl_(QUrl(QString::fromLatin1(address.data(), static_cast<qsizetype>(address.size()))));
    }
}

void ShowHelp(const UserPrompts& prompts) {
    prompts.tell(QString(), QString::fromUtf8(kHelpText));
}

}  // namespace corvane
