/*
 * Turns a picture into a circular PNG avatar. LoadAvatar fetches the bytes over HTTP, blocking,
 * and hands them to MakeCircularAvatar; a failed fetch, an undecodable picture or a failed PNG
 * encoding each give empty bytes.
 */
#include "signin/avatar.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <optional>
#include <string>

#include "app/service_hosts.h"
#include "platform/http_transport.h"
#include "service/service_urls.h"

namespace corvane {

QByteArray MakeCircularAvatar(const QByteArray& pictureBytes) {
    QImage picture;
    if (!picture.loadFromData(pictureBytes) || picture.isNull()) {
        return {};
    }
    // For a 200 x 120 picture the side is 120, and the circle is cut from the left 120 x 120
    // square.
    const int side = std::min(picture.width(), picture.height());
    QImage circle(side, side, QImage::Format_ARGB32);
    // ARGB32 with a transparent fill keeps the four corners outside the circle see-through in the
    // PNG.
    circle.fill(Qt::transparent);
    {
        QPainter painter(&circle);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The texture starts at the origin at its own size, so a picture that is not square
        // loses its right or bottom part.
        painter.setBrush(QBrush(picture));
        painter.drawEllipse(QRectF(0, 0, side, side));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!circle.save(&buffer, "PNG")) {
        return {};
    }
    return png;
}

QByteArray LoadAvatar(const ServiceHosts& hosts, std::string_view uin) {
    const std::optional<std::string> picture =
        HttpGetBytes(AvatarUrl(hosts.avatar, uin), hosts.extraCaFile);
    if (!picture) {
        return {};
    }
    return MakeCircularAvatar(QByteArray::fromStdString(*picture));
}

}  // namespace corvane
