/*
 * A header view that sizes each section from its display text, using the header's own font
 * metrics, and asks the style for the size.
 */
#include "shell/plain_header.h"

#include <QStyle>
#include <QStyleOptionHeader>

namespace corvane {

PlainHeader::PlainHeader(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent) {
    setHighlightSections(false);
}

QSize PlainHeader::sectionSizeFromContents(int logicalIndex) const {
    if (model() == nullptr) {
        return {};
    }
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.section = logicalIndex;
    option.text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    option.fontMetrics = fontMetrics();
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
}

}  // namespace corvane
