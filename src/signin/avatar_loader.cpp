#include "signin/avatar_loader.h"

#include <QPromise>

#include <memory>
#include <thread>

#include "app/service_hosts.h"
#include "signin/avatar.h"

namespace corvane {

AvatarLoader::AvatarLoader(const ServiceHosts& hosts, QObject* parent)
    : QObject(parent), hosts_(hosts) {}

void AvatarLoader::Load(const std::string& uin) {
    Cancel();
    auto promise = std::make_shared<QPromise<QByteArray>>();
    promise->start();
    auto* watcher = new QFutureWatcher<QByteArray>(this);
    watcher_ = watcher;
    connect(watcher, &QFutureWatcher<QByteArray>::finished, this, [this, watcher] {
        const QFuture<QByteArray> future = watcher->future();
        emit avatarLoaded(future.resultCount() > 0 ? future.result() : QByteArray());
    });
    watcher->setFuture(promise->future());
    // The worker holds copies only: it may outlive the loader and the window.
    std::thread([promise, hosts = hosts_, uin] {
        promise->addResult(LoadAvatar(hosts, uin));
        promise->finish();
    }).detach();
}

void AvatarLoader::Cancel() {
    if (watcher_ != nullptr) {
        // Later, not now: Cancel may be called from a slot of this very watcher's signal.
        watcher_->disconnect(this);
        watcher_->deleteLater();
        watcher_ = nullptr;
    }
}

}  // namespace corvane
