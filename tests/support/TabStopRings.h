#pragma once

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>

// The stops Tab visits from the focus (or `start`), in order, until it comes
// back to one it visited.
inline QList<QWidget *> tabChain(QWidget &start, int maxStops = 80)
{
    QList<QWidget *> visited;
    for (int tab = 0; tab < maxStops; ++tab) {
        QWidget *from = QApplication::focusWidget() ? QApplication::focusWidget() : &start;
        QTest::keyClick(from, Qt::Key_Tab);
        QWidget *stop = QApplication::focusWidget();
        if (!stop || visited.contains(stop))
            break;
        visited.append(stop);
    }
    return visited;
}

// The stops of `chain` that do nothing with the keys: a frame, a page or a
// scroll view with nothing to scroll, which Tab stops on in silence or with
// a name that leads nowhere. Each is named by its object name and role.
inline QStringList idleStops(const QList<QWidget *> &chain)
{
    QStringList idle;
    for (QWidget *stop : chain) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(stop);
        const QAccessible::Role role = face ? face->role() : QAccessible::NoRole;
        const bool holdsOthers = role == QAccessible::NoRole || role == QAccessible::Client ||
                                 role == QAccessible::Pane || role == QAccessible::Grouping ||
                                 role == QAccessible::Dialog || role == QAccessible::Window;
        const auto *scroll = qobject_cast<QAbstractScrollArea *>(stop);
        const bool scrolls = scroll && (scroll->verticalScrollBar()->maximum() > 0 ||
                                        scroll->horizontalScrollBar()->maximum() > 0);
        if (holdsOthers && !scrolls)
            idle.append(QStringLiteral("%1 (role %2)").arg(stop->objectName()).arg(int(role)));
    }
    return idle;
}

// Walks the Tab chain from the focus (or `start`) and names every stop that
// does not show where the focus is: its pixels with the focus must differ
// from its pixels once Tab has moved on by a three-to-one contrast, as a
// focus indicator needs, on at least half an outline round the control or
// a ring round one of its items.
struct TabStopRings
{
    QStringList unringed;
    int stops = 0;

    explicit TabStopRings(QWidget &start, int maxStops = 80)
    {
        QList<QWidget *> visited;
        for (int tab = 0; tab < maxStops; ++tab) {
            QWidget *from = QApplication::focusWidget() ? QApplication::focusWidget() : &start;
            QTest::keyClick(from, Qt::Key_Tab);
            QCoreApplication::processEvents();
            QPointer<QWidget> stop = QApplication::focusWidget();
            if (!stop || visited.contains(stop.data()))
                break;
            visited.append(stop);
            check(stop);
            // Back to the stop, so that the next Tab leaves from it.
            if (QApplication::focusWidget())
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QCoreApplication::processEvents();
        }
        stops = int(visited.size());
    }

    // How many pixels of `stop`, which has the focus, change clearly when
    // Tab takes the focus away; -1 when the focus does not move.
    static int ringPixelsOf(QPointer<QWidget> &stop)
    {
        const QImage focused = grabbed(*stop);
        QTest::keyClick(stop, Qt::Key_Tab);
        QCoreApplication::processEvents();
        if (!stop || stop->hasFocus())
            return -1;
        return ringPixels(focused, grabbed(*stop));
    }

    // At least half an outline round the control, or a ring round one of its items.
    static int leastRingPixels(const QWidget &stop)
    {
        return std::min(stop.width() + stop.height(), 100);
    }

    // The WCAG contrast ratio of two colours, 1 to 21.
    static double contrast(const QColor &first, const QColor &second)
    {
        const double a = luminance(first);
        const double b = luminance(second);
        return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    }

private:
    void check(QPointer<QWidget> &stop)
    {
        const int ring = ringPixelsOf(stop);
        if (ring < 0 || !stop)
            return;
        if (const int least = leastRingPixels(*stop); ring < least)
            unringed.append(
                QStringLiteral("%1 \"%2\": %3 of %4")
                    .arg(QString::fromLatin1(stop->metaObject()->className()),
                         stop->objectName().isEmpty() ? stop->accessibleName() : stop->objectName())
                    .arg(ring)
                    .arg(least));
    }

    static double luminance(const QColor &color)
    {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
               0.0722 * channel(color.blueF());
    }

    static int ringPixels(const QImage &focused, const QImage &unfocused)
    {
        if (focused.size() != unfocused.size())
            return 0;
        int count = 0;
        for (int y = 0; y < focused.height(); ++y)
            for (int x = 0; x < focused.width(); ++x)
                if (contrast(focused.pixelColor(x, y), unfocused.pixelColor(x, y)) >= 3)
                    ++count;
        return count;
    }

    // The control and a few pixels round it, as its window shows them: a
    // ring may lie just outside the control, above its neighbours.
    static QImage grabbed(QWidget &widget)
    {
        constexpr int around = 4;
        QWidget *window = widget.window();
        const QRect area(widget.mapTo(window, QPoint(-around, -around)),
                         widget.size() + QSize(2 * around, 2 * around));
        return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    }
};
