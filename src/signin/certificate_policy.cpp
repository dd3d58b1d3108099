/*
 * Connects a handler to the page's certificateError signal that decides each error as it is
 * reported. It copies the error's chain as DER byte strings and accepts only when an extra CA file
 * is set, the error can be overridden, the address is https and ChainTrustedByCaFile vouches for
 * the chain and host; every other error is rejected.
 */
#include "signin/certificate_policy.h"

#include <QSslCertificate>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>

#include <string>
#include <vector>

#include "service/certificate_trust.h"

namespace corvane {

void AcceptCertificatesOfExtraAuthority(QWebEnginePage& page, const std::filesystem::path& caFile) {
    QObject::connect(&page, &QWebEnginePage::certificateError, &page,
                     [caFile](const QWebEngineCertificateError& reported) {
                         // The reported error is const, while accepting or rejecting needs a copy
                         // that can be changed.
                         QWebEngineCertificateError error = reported;
                         std::vector<std::string> chain;
                         for (const QSslCertificate& certificate : error.certificateChain()) {
                             chain.push_back(certificate.toDer().toStdString());
                         }
                         // The cheap checks come first, so the chain is verified against the file
                         // only when they all pass.
                         const bool trusted =
                             !caFile.empty() && error.isOverridable() &&
                             error.url().scheme() == QStringLiteral("https") &&
                             ChainTrustedByCaFile(chain, caFile, error.url().host().toStdString());
                         if (trusted) {
                             error.acceptCertificate();
                         } else {
                             error.rejectCertificate();
                         }
                     });
}

}  // namespace corvane
