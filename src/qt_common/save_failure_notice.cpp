/*
 * Shows a save failure at most once per notice: reporters hold only a weak reference to the shared
 * state and queue the message onto the application object's thread, where the told flag is read
 * and set, so reports from any thread never touch it directly.
 */
#include "qt_common/save_failure_notice.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace corvane {

SaveFailureNotice::SaveFailureNotice(Tell tell, QString what, const std::filesystem::path& folder)
    : shared_(std::make_shared<Shared>(Shared{std::move(tell), std::move(what),
                                              QString::fromStdString(folder.string()), false})) {}

std::function<void(const std::string& reason)> SaveFailureNotice::Reporter() const {
    std::weak_ptr<Shared> weak = shared_;
    return [weak](const std::string& reason) {
        const QString why = QString::fromStdString(reason);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, why] {
                // Locking on the UI thread, not in the reporter, drops a message whose notice was
                // destroyed while it waited in the queue.
                const std::shared_ptr<Shared> shared = weak.lock();
                if (!shared || shared->told || !shared->tell) {
                    return;
                }
                // Set before tell runs, so a report queued meanwhile finds it set and shows
                // nothing.
                shared->told = true;
                shared->tell(QStringLiteral("提示"), Text(shared->what, why, shared->folder));
            },
            Qt::QueuedConnection);
    };
}

QString SaveFailureNotice::Text(const QString& what, const QString& reason, const QString& folder) {
    return QStringLiteral("无法保存%1，已保存的内容保持不变。\n原因：%2\n文件夹：%3")
        .arg(what, reason, folder);
}

}  // namespace corvane
