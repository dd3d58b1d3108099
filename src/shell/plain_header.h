#pragma once

#include <QHeaderView>

namespace corvane {

// A list header that measures its sections in the font it paints them with. Qt's own header
// measures every section in bold, in case a section is highlighted, which ours never are; with
// Chinese titles that loads a whole second CJK font face, megabytes of memory, only to measure.
class PlainHeader : public QHeaderView {
    Q_OBJECT

public:
    PlainHeader(Qt::Orientation orientation, QWidget* parent);

protected:
    [[nodiscard]] QSize sectionSizeFromContents(int logicalIndex) const override;
};

}  // namespace corvane
