// Where the keyboard is, one ring shows: none nested inside it, and none
// left on a control the pointer has moved on from.

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"

#include <QCheckBox>
#include <QFocusFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using Scheme = DorvikTheme::ColorScheme;

namespace {

struct Window
{
    QWidget window;
    QPushButton *previous = new QPushButton(u"‹"_s, &window);
    QPushButton *next = new QPushButton(u"›"_s, &window);
    QCheckBox *box = new QCheckBox(u"標準の通知を使う"_s, &window);
    QLineEdit *field = new QLineEdit(u"クイック追加"_s, &window);
    QWidget *area = new QWidget(&window);

    Window()
    {
        auto *column = new QVBoxLayout(&window);
        for (QWidget *widget : {static_cast<QWidget *>(previous), static_cast<QWidget *>(next),
                                static_cast<QWidget *>(box), static_cast<QWidget *>(field), area})
            column->addWidget(widget);
        area->setMinimumHeight(80);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    // The ring is a frame of its own above the control.
    QWidget *ringed() const
    {
        const auto *frame = window.findChild<QFocusFrame *>();
        return frame && frame->isVisible() ? frame->widget() : nullptr;
    }
};

QImage looks(QWidget &widget)
{
    QCoreApplication::processEvents();
    return widget.grab().toImage();
}

} // namespace

class tst_FocusRing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void cleanup() { DorvikTheme::applyColorScheme(std::nullopt); }

    // The control draws nothing of its own for the focus: the ring round it
    // is the only one, in light and dark.
    void controlDrawsNoSecondRing_data()
    {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<QString>("control");
        for (const auto &[scheme, name] :
             {std::pair{Scheme::light, "light"}, std::pair{Scheme::dark, "dark"}}) {
            QTest::addRow("%s check box", name) << scheme << u"box"_s;
            QTest::addRow("%s text field", name) << scheme << u"field"_s;
        }
    }
    void controlDrawsNoSecondRing()
    {
        QFETCH(Scheme, scheme);
        QFETCH(QString, control);
        DorvikTheme::applyColorScheme(scheme);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        // A read-only field draws no text cursor, which blinks with the focus.
        w.field->setReadOnly(true);
        QWidget *widget = control == u"box" ? static_cast<QWidget *>(w.box) : w.field;
        const QImage unfocused = looks(*widget);
        if (widget == w.box) {
            // By Tab, after which a style marks the focus inside controls.
            w.next->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(w.next, Qt::Key_Tab);
        } else {
            // Not by Tab, which selects a field's whole text.
            widget->setFocus(Qt::OtherFocusReason);
        }
        QVERIFY(widget->hasFocus());
        QTRY_COMPARE(w.ringed(), widget);
        QCOMPARE(looks(*widget), unfocused);
    }

    // Tab into a page that scrolls brings each control below the fold into
    // sight, and its ring with it, all round it.
    void ringFollowsIntoAScrolledPage()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *scroll = new QScrollArea(&window);
        scroll->setWidgetResizable(true);
        scroll->setFixedHeight(160);
        column->addWidget(scroll);
        auto *page = new QWidget;
        auto *rows = new QVBoxLayout(page);
        rows->setContentsMargins(12, 12, 12, 12);
        rows->setSpacing(12);
        QList<QPushButton *> buttons;
        for (int index = 0; index < 12; ++index) {
            buttons.append(new QPushButton(u"行事の色 %1"_s.arg(index), page));
            rows->addWidget(buttons.last());
        }
        scroll->setWidget(page);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        buttons.first()->setFocus(Qt::TabFocusReason);
        const QColor ring = DorvikPalette::focusRing(QApplication::palette());
        for (int index = 1; index < buttons.size(); ++index) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QPushButton *button = buttons.at(index);
            QVERIFY(button->hasFocus());
            const QImage shown = looks(window);
            const QRect edge(button->mapTo(&window, QPoint()), button->size());
            const auto ringed = [&](QPoint at) {
                return shown.pixelColor(at * shown.devicePixelRatio()).name() == ring.name();
            };
            const int middleY = edge.center().y();
            const int middleX = edge.center().x();
            QVERIFY2(ringed({edge.left() - 4, middleY}) && ringed({edge.right() + 4, middleY}) &&
                         ringed({middleX, edge.top() - 4}) && ringed({middleX, edge.bottom() + 4}),
                     qPrintable(button->text()));
        }
    }

    // A click that gives a button the focus shows no ring on it; Tab does;
    // a click elsewhere puts the ring away though the focus stays. A text
    // field keeps its ring: the keys go there.
    void ringOnlyForTheKeyboard()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QTest::mouseClick(w.previous, Qt::LeftButton);
        QVERIFY(w.previous->hasFocus());
        QCOMPARE(w.ringed(), nullptr);

        QTest::keyClick(w.previous, Qt::Key_Tab);
        QVERIFY(w.next->hasFocus());
        QCOMPARE(w.ringed(), w.next);

        QTest::mouseClick(w.area, Qt::LeftButton);
        QVERIFY(w.next->hasFocus());
        QCOMPARE(w.ringed(), nullptr);

        QTest::mouseClick(w.field, Qt::LeftButton);
        QVERIFY(w.field->hasFocus());
        QCOMPARE(w.ringed(), w.field);
    }
};

QTEST_MAIN(tst_FocusRing)
#include "tst_FocusRing.moc"
