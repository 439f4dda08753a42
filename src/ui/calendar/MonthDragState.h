#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

// The one drag in progress on a month grid: which item floats, the image of it
// and where that image's top-left corner is, in grid coordinates. Idle while
// `identifier` is none. Every setter signals only a real change.
class MonthDragState : public QObject
{
    Q_OBJECT

public:
    explicit MonthDragState(QObject *parent = nullptr);
    // A state destroyed mid-drag still gives the cursor back.
    ~MonthDragState() override;

    // The payload text of the floating item; none when nothing floats.
    const std::optional<QString> &identifier() const { return m_identifier; }
    // The image of the item as it was lifted; null when none.
    const QPixmap &preview() const { return m_preview; }
    QPointF point() const { return m_point; }
    // The item's frame when the drag started; kept after a clear.
    const QRectF &sourceFrame() const { return m_sourceFrame; }
    // Whether this state pushed the closed hand and still has to pop it.
    bool ownsDragCursor() const { return m_ownsDragCursor; }
    // Whether the grid shows the floating item where it would land, whole,
    // instead of its image (a band of several days); cleared with the drag.
    bool showsLanding() const { return m_showsLanding; }

    void setIdentifier(const std::optional<QString> &identifier);
    void setPreview(const QPixmap &preview);
    void setPoint(QPointF point);
    void setSourceFrame(const QRectF &frame);
    void setShowsLanding(bool shows);

    // Pushes the closed-hand override cursor unless this state already did.
    void showDragCursor();
    // Ends the drag: no identifier, no preview, no landing shown, and the
    // cursor popped once if it was pushed. The point and the frame stay.
    void clear();

Q_SIGNALS:
    void identifierChanged();
    void previewChanged();
    void pointChanged();
    void sourceFrameChanged();
    void ownsDragCursorChanged();
    void showsLandingChanged();

private:
    void setOwnsDragCursor(bool owns);

    std::optional<QString> m_identifier;
    QPixmap m_preview;
    QPointF m_point;
    QRectF m_sourceFrame;
    bool m_ownsDragCursor = false;
    bool m_showsLanding = false;
};
