#pragma once

#include <filesystem>

class QWebEnginePage;

namespace corvane {

// Lets the page open https addresses whose certificate chain the extra authority in caFile
// signed for that very host. Every other certificate error is refused, and all of them are when
// caFile is empty.
void AcceptCertificatesOfExtraAuthority(QWebEnginePage& page, const std::filesystem::path& caFile);

}  // namespace corvane
