#pragma once

#include <QSizeF>
#include <QtGlobal>

namespace quorvix {

// The page grid of one print job: columns and rows of pages (each at least 1)
// and whether the pages are used upright.
class PrintMatrix {
public:
    PrintMatrix() = default;
    // One page, portrait when the size is at least as high as wide.
    explicit PrintMatrix(const QSizeF &size);

    // Copies the other grid; null changes nothing.
    void assign(const PrintMatrix *other);
    // Columns and rows below 1 become 1; pages follow.
    void validate();

    qint64 columns() const { return m_columns; }
    qint64 rows() const { return m_rows; }
    qint64 pages() const { return m_pages; }
    bool isPortrait() const { return m_isPortrait; }
    void setColumns(qint64 columns);
    void setRows(qint64 rows);
    void setIsPortrait(bool portrait) { m_isPortrait = portrait; }

    bool operator==(const PrintMatrix &other) const = default;

private:
    bool m_isPortrait = true;
    qint64 m_columns = 1;
    qint64 m_rows = 1;
    qint64 m_pages = 1;
};

} // namespace quorvix
