#include "ui/base/DorvikTheme.h"
#include "ui/calendar/CalendarMessageBanner.h"

#include <QLabel>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class tst_CalendarMessageBanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }

    void longMessageEndsInAnEllipsis_data();
    void longMessageEndsInAnEllipsis();
};

void tst_CalendarMessageBanner::longMessageEndsInAnEllipsis_data()
{
    QTest::addColumn<int>("sentences");
    QTest::addColumn<bool>("elided");
    QTest::addColumn<bool>("wraps");
    QTest::newRow("one line") << 1 << false << false;
    QTest::newRow("wraps within its lines") << 4 << false << true;
    QTest::newRow("needs more lines") << 40 << true << true;
}

// What the banner shows of a message fits its lines whole: a message that
// needs more ends in 「…」 on its last line instead of being cut through,
// and the tooltip keeps it all. A message that wraps takes the row up to
// its button, rather than a narrow column beside empty room.
void tst_CalendarMessageBanner::longMessageEndsInAnEllipsis()
{
    QFETCH(int, sentences);
    QFETCH(bool, elided);
    QFETCH(bool, wraps);
    QString message;
    for (int index = 0; index < sentences; ++index)
        message += u"タスク「見積書の数字を確認する」を送信できませんでした。"_s;

    QWidget window;
    CalendarMessageBanner banner(u"mutationErrorBanner"_s, u"再試行"_s, &window);
    banner.setMessage(message);
    window.resize(760, 200);
    banner.setGeometry(0, 0, 760, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto *text = banner.findChild<QLabel *>(u"mutationErrorBannerText"_s);
    QVERIFY(text);
    QCOMPARE(text->text().endsWith(u'…'), elided);
    QCOMPARE(text->text() == message, !elided);
    QVERIFY2(text->heightForWidth(text->width()) <= text->maximumHeight(),
             qPrintable(u"needs %1 px, shows %2"_s.arg(text->heightForWidth(text->width()))
                            .arg(text->maximumHeight())));
    QCOMPARE(text->toolTip(), message.toHtmlEscaped());

    auto *button = banner.findChild<QWidget *>(u"mutationErrorBannerRetry"_s);
    QVERIFY(button);
    const int emptyRoom = banner.contentsRect().right() - button->geometry().right();
    if (wraps)
        QVERIFY2(emptyRoom < 40, qPrintable(u"%1 px left empty"_s.arg(emptyRoom)));
}

QTEST_MAIN(tst_CalendarMessageBanner)
#include "tst_CalendarMessageBanner.moc"
