// The frame every operation sheet shares, on a screen too small for its
// content: it stays whole on the screen and scrolls between the headline and
// the buttons, also when the content grows while it is open.

#include "ui/base/DorvikOverlayScrollView.h"
#include "ui/events/OperationSheet.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A sheet whose block holds `lines` wrapped lines and can grow.
class TallSheet : public OperationSheet
{
public:
    explicit TallSheet(int lines)
    {
        setHeadline(u"繰り返し予定を分割"_s);
        setCallout(u"対象の予定を確認してください。"_s);
        addLines(lines);
    }
    void addLines(int lines)
    {
        for (int i = 0; i < lines; ++i)
            blockLayout().addWidget(columnLabel(u"%1. 変更される回の日時と内容"_s.arg(i + 1),
                                                DorvikTheme::TextStyle::body, false, this));
    }
};

} // namespace

class tst_OperationSheetFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void staysOnTheScreen_data();
    void staysOnTheScreen();
};

void tst_OperationSheetFrame::staysOnTheScreen_data()
{
    QTest::addColumn<int>("linesAtOpening");
    QTest::addColumn<int>("linesAdded");
    QTest::newRow("taller than the screen at opening") << 80 << 0;
    QTest::newRow("grows past the screen while open") << 3 << 80;
    QTest::newRow("short stays unscrolled") << 3 << 0;
}

void tst_OperationSheetFrame::staysOnTheScreen()
{
    QFETCH(int, linesAtOpening);
    QFETCH(int, linesAdded);
    TallSheet sheet(linesAtOpening);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    if (linesAdded > 0) {
        sheet.addLines(linesAdded);
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }
    const QRect available = sheet.screen()->availableGeometry();
    QVERIFY2(available.contains(sheet.frameGeometry()),
             qPrintable(u"%1 px high at %2"_s.arg(sheet.frameGeometry().height())
                            .arg(sheet.frameGeometry().top())));
    auto *scroll = sheet.findChild<DorvikOverlayScrollView *>(u"operationSheetScroll"_s);
    QVERIFY(scroll);
    const bool scrolls = scroll->verticalScrollBar()->maximum() > 0;
    QCOMPARE(scrolls, linesAtOpening + linesAdded > 40);
    // The buttons stay in view below the scrolling part.
    auto *close = sheet.findChild<QPushButton *>(u"operationSheetCloseButton"_s);
    QVERIFY(sheet.rect().contains(QRect(close->mapTo(&sheet, QPoint()), close->size())));
    QVERIFY(close->mapTo(&sheet, QPoint()).y() >= scroll->geometry().bottom());
}

QTEST_MAIN(tst_OperationSheetFrame)
#include "tst_OperationSheetFrame.moc"
