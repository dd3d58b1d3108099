#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <thread>
#include <utility>

namespace corvane {

// Runs work on the UI thread later, and only if the receiver still exists then. The guard is
// made on the UI thread and only copied by the worker; it is looked at on the UI thread alone.
template <typename Receiver, typename Work>
void PostToUi(const QPointer<Receiver>& receiver, Work&& work) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [receiver, work = std::forward<Work>(work)]() mutable {
            if (receiver) {
                work();
            }
        },
        Qt::QueuedConnection);
}

// Starts a worker thread that is never joined, as every long action of the window does; what it
// needs is copied into it, and results go back through PostToUi.
template <typename Work>
void StartWorker(Work&& work) {
    std::thread(std::forward<Work>(work)).detach();
}

}  // namespace corvane
