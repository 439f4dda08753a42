#pragma once

#include "SidePanel.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QStackedWidget;
class QWidget;
class SeriesResultBanner;
class UndoNoticeBanner;

// What the window draws over its screens, and where: the side panel that
// slides in beside the sidebar, the series result banner hanging at the top
// and the undo notice near the bottom. Each takes only its own size, so
// that the screen beneath stays usable.
class WindowOverlays : public QObject
{
    Q_OBJECT

public:
    struct Actions
    {
        SidePanel::Actions sidePanel;
        std::function<void()> openSeriesResult;
        std::function<void()> undoFromNotice;
    };

    // The overlays are children of `window`; the undo notice keeps clear of
    // the message banners of the screen `screens` shows.
    WindowOverlays(QWidget &window, const QStackedWidget &screens, Actions actions);

    // Places every overlay for the window's size now.
    void place();
    // Shows the panel with `contents`, sliding it in when it was hidden; none hides it.
    void setSidePanel(const std::optional<SidePanel::Contents> &contents);
    // The banner of a series operation of `kind`; none hides it.
    void setSeriesResult(const std::optional<QString> &kind);
    void setUndoNotice(const std::optional<QString> &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSidePanel(SidePanel::Actions actions);
    static QWidget *makeBannerSlot(QWidget &window, const QString &name);
    void placeUndoNotice();

    QWidget &m_window;
    const QStackedWidget &m_screens;
    SidePanel *m_sidePanel = nullptr;
    QWidget *m_seriesBannerSlot = nullptr;
    SeriesResultBanner *m_seriesBanner = nullptr;
    QWidget *m_undoBannerSlot = nullptr;
    UndoNoticeBanner *m_undoBanner = nullptr;
};
