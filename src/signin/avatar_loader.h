#pragma once

#include <QByteArray>
#include <QFutureWatcher>
#include <QObject>

#include <string>

namespace corvane {

struct ServiceHosts;

// Fetches and cuts the account's picture on a worker thread; the result is delivered on the UI
// thread. Only the latest request reports: a newer Load or a Cancel drops the older result, and
// nothing arrives once the loader is gone.
class AvatarLoader : public QObject {
    Q_OBJECT

public:
    explicit AvatarLoader(const ServiceHosts& hosts, QObject* parent = nullptr);

    void Load(const std::string& uin);
    void Cancel();

signals:
    // The circular PNG picture, or empty bytes when the fetch or the decoding failed.
    void avatarLoaded(const QByteArray& png);

private:
    const ServiceHosts& hosts_;
    QFutureWatcher<QByteArray>* watcher_ = nullptr;  // a child; the latest request's
};

}  // namespace corvane
