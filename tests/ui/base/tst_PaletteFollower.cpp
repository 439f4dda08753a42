// What a widget derives from its palette is done again whenever the palette
// changes, whichever way the change reaches it, and no longer once the
// widget stops following.

#include "ui/base/PaletteFollower.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

// The text colour the label held at each redo: the follower hands over the
// widget with its new palette already in place.
QList<QColor> &seenColors()
{
    static QList<QColor> colors;
    return colors;
}

// Has no state of its own to write to, so each call appends to the shared list, and the list's
// size counts the redos.
void noteTextColor(QWidget &widget)
{
    seenColors().append(widget.palette().color(QPalette::WindowText));
}

PaletteFollower &follower()
{
    static PaletteFollower follower(&noteTextColor);
    return follower;
}

enum class Source { own, parent, application };

void changePalette(Source source, QWidget &parent, QLabel &label, const QColor &text)
{
    // Starts from a copy of the palette in force at the source, so only WindowText differs; for
    // parent and application the label gets the colour by inheritance.
    QPalette palette = source == Source::own      ? label.palette()
                       : source == Source::parent ? parent.palette()
                                                  : QApplication::palette();
    palette.setColor(QPalette::WindowText, text);
    if (source == Source::own)
        label.setPalette(palette);
    else if (source == Source::parent)
        parent.setPalette(palette);
    else
        QApplication::setPalette(palette);
    // Delivers events the change may have posted, so callers count redos after they have run.
    QCoreApplication::processEvents();
}

} // namespace

class tst_PaletteFollower : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { seenColors().clear(); }
    // The application palette outlives a test; a palette with no roles set removes the override,
    // so its colour doesn't reach the next row.
    void cleanup() { QApplication::setPalette(QPalette()); }
    void redoesOnEachChange_data();
    void redoesOnEachChange();
    void stopLeavesTheWidgetAlone_data() { redoesOnEachChange_data(); }
    void stopLeavesTheWidgetAlone();
};

void tst_PaletteFollower::redoesOnEachChange_data()
{
    QTest::addColumn<Source>("source");
    QTest::newRow("its own palette") << Source::own;
    QTest::newRow("its parent's palette") << Source::parent;
    QTest::newRow("the application's palette") << Source::application;
}

void tst_PaletteFollower::redoesOnEachChange()
{
    QFETCH(Source, source);
    QWidget parent;
    auto *label = new QLabel(&parent);
    follower().follow(*label);
    // follow() itself runs the redo once, before any change.
    QCOMPARE(seenColors().size(), 1);

    const QList<QColor> texts = {QColor(0x12, 0x34, 0x56), QColor(0xab, 0xcd, 0xef)};
    for (const QColor &text : texts)
        changePalette(source, parent, *label, text);
    // One redo from follow() plus one for each of two colours makes 3; more are allowed, since one
    // change may cause several redos. The first colour is therefore looked for anywhere in the
    // list, while the second must be last.
    QVERIFY(seenColors().size() >= 3);
    QCOMPARE(seenColors().constLast(), texts.constLast());
    QVERIFY(seenColors().contains(texts.constFirst()));
}

void tst_PaletteFollower::stopLeavesTheWidgetAlone()
{
    QFETCH(Source, source);
    QWidget parent;
    auto *label = new QLabel(&parent);
    follower().follow(*label);
    follower().stop(*label);
    changePalette(source, parent, *label, QColor(0x12, 0x34, 0x56));
    // The one entry is from follow(); a redo after stop() would make it 2.
    QCOMPARE(seenColors().size(), 1);
}

QTEST_MAIN(tst_PaletteFollower)
#include "tst_PaletteFollower.moc"
