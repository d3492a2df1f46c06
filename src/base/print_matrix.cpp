/*
 * Keeps the page count equal to columns times rows: both setters and validate recompute it after
 * raising their counts to at least 1, and assign copies the three values together.
 */
#include "base/print_matrix.h"

#include "base/page_format.h"

namespace quorvix {

// Only the orientation comes from the size; the counts keep their defaults.
PrintMatrix::PrintMatrix(const QSizeF &size) : m_isPortrait(isPortraitSize(size.width(), size.height())) {}

void PrintMatrix::assign(const PrintMatrix *other) {
    if (!other)
        return;
    m_columns = other->m_columns;
    m_rows = other->m_rows;
    m_pages = other->m_pages;
    m_isPortrait = other->m_isPortrait;
}

void PrintMatrix::validate() {
    m_columns = qMax<qint64>(1, m_columns);
    m_rows = qMax<qint64>(1, m_rows);
    m_pages = m_columns * m_rows;
}

void PrintMatrix::setColumns(qint64 columns) {
    m_columns = qMax<qint64>(1, columns);
    m_pages = m_columns * m_rows;
}

void PrintMatrix::setRows(qint64 rows) {
    m_rows = qMax<qint64>(1, rows);
    m_pages = m_columns * m_rows;
}

} // namespace quorvix
