/*
 * Keeps two small records about an open map as plain values: which document it is and where it
 * came from, and how its viewport was left. Setters store what they are given without checks, and
 * nothing here reads files or notifies anyone. Callers fill the records while loading, and reset()
 * returns the load-related fields to their initial values.
 */
#pragma once

#include <QPointF>
#include <QString>

#include <cmath>

namespace quorvix {

// The map's identity and the meta data of the file it was loaded from.
class DocumentInformation {
public:
    // A null GUID is answered as an empty, non-null string, so callers can't tell "not set" from
    // "set to empty".
    QString guid() const { return m_guid.isNull() ? QStringLiteral("") : m_guid; }
    void setGuid(const QString &guid) { m_guid = guid; }
    QString loadedGuid() const { return m_loadedGuid.isNull() ? QStringLiteral("") : m_loadedGuid; }
    void setLoadedGuid(const QString &guid) { m_loadedGuid = guid; }
    bool isNewMap() const { return m_isNewMap; }
    void setIsNewMap(bool isNew) { m_isNewMap = isNew; }
    qint64 loadedVersion() const { return m_loadedVersion; }
    void setLoadedVersion(qint64 version) { m_loadedVersion = version; }
    const QString &defaultTheme() const { return m_defaultTheme; }
    void setDefaultTheme(const QString &text) { m_defaultTheme = text; }
    bool hasDefaultThemeText() const { return !m_defaultTheme.isEmpty(); }
    // Forgets the loaded meta data; the GUID stays.
    void reset() {
        m_loadedGuid = QString();
        m_defaultTheme = QString();
        m_isNewMap = false;
        m_loadedVersion = -1;
    }

private:
    QString m_guid;
    QString m_loadedGuid;
    bool m_isNewMap = false;
    // -1 marks that no version has been loaded; reset() restores it.
    qint64 m_loadedVersion = -1;
    QString m_defaultTheme;
};

// The viewport saved with a map.
class MindMapEditorScrollState {
public:
    enum RestoreMode : quint64 {
        RestorePositionOnly = 0,
        RestoreCenterAndShowSelection = 1,
        RestoreZoomAndPosition = 2
    };

    void setScrollState(const MindMapEditorScrollState &other) { *this = other; }
    // The zoom factor in whole percent, rounded half away from zero in single precision.
    int zoomPercentage() const;
    // Whole percent becomes a factor: 150 gives 1.5. The value is not limited, so 0 or a negative
    // percent is stored as well.
    void setZoomPercentage(int percent) { m_zoomScale = percent / 100.0; }

    bool offsetValid() const { return m_offsetValid; }
    void setOffsetValid(bool valid) { m_offsetValid = valid; }
    double zoomScale() const { return m_zoomScale; }
    void setZoomScale(double scale) { m_zoomScale = scale; }
    quint64 restoreMode() const { return m_restoreMode; }
    void setRestoreMode(quint64 mode) { m_restoreMode = mode; }
    QPointF offset() const { return m_offset; }
    void setOffset(const QPointF &offset) { m_offset = offset; }

private:
    bool m_offsetValid = false;
    double m_zoomScale = 1.0;
    // Held as a plain number rather than as RestoreMode, so a value outside the enum survives a
    // get and set unchanged.
    quint64 m_restoreMode = RestorePositionOnly;
    QPointF m_offset;
};

} // namespace quorvix

inline int quorvix::MindMapEditorScrollState::zoomPercentage() const {
    // Narrowing to float absorbs tiny double errors before rounding: 1.005 * 100.0 is
    // 100.49999999999999, which becomes 100.5f and rounds to 101 instead of 100.
    const float percent = float(m_zoomScale * 100.0);
    return int(std::round(percent));
}
