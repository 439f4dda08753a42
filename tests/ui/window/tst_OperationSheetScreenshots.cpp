// Grabs the series result banner over the week view and each series sheet
// as the window presents it, light and dark, to PNG files under the build
// folder ("screenshots"), for a person to look at; and checks that no
// label of a sheet is cut off.

#include "SeriesSheetWindowFixture.h"

#include "model/PendingCalendarKind.h"

#include <QDir>
#include <QLocale>

#include <QLabel>
#include <ctime>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(PresentationSlot)

class tst_OperationSheetScreenshots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void bannerOverTheWeek_data();
    void bannerOverTheWeek();
    void sheets_data();
    void sheets();

private:
    void save(QWidget &widget, const QString &name);

    std::unique_ptr<SeriesSheetWindowFixture> m_f;
};

void tst_OperationSheetScreenshots::initTestCase()
{
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    DorvikTheme::installApplicationLook();
    QVERIFY(QDir().mkpath(QCoreApplication::applicationDirPath() + u"/screenshots"_s));
}

void tst_OperationSheetScreenshots::cleanup()
{
    m_f.reset();
    DorvikTheme::applyColorScheme(std::nullopt);
}

void tst_OperationSheetScreenshots::save(QWidget &widget, const QString &name)
{
    const QString path =
        QCoreApplication::applicationDirPath() + u"/screenshots/"_s + name + u".png"_s;
    QVERIFY(widget.grab().save(path));
}

void tst_OperationSheetScreenshots::bannerOverTheWeek_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void tst_OperationSheetScreenshots::bannerOverTheWeek()
{
    QFETCH(bool, dark);
    m_f = std::make_unique<SeriesSheetWindowFixture>();
    m_f->settings->setValue(SettingsKeys::appearance, dark ? u"dark"_s : u"light"_s);
    m_f->seedWeekly();
    ContentView &view = m_f->signedIn();
    view.resize(1280, 800);
    const auto event = m_f->selected();
    m_f->context->insert(std::make_shared<PendingCalendarMutation>(
        PendingCalendarKind::seriesTrim, event->calendarID(), event->remoteKey(), m_f->series,
        event->title(), *event->startAt(), *event->endAt(), false, std::nullopt));
    m_f->context->save();
    QVERIFY(m_f->bannerShown());
    QWidget *slot = m_f->bannerSlot();
    // Centred over the screen, at its top, wide enough for its text.
    QCOMPARE(slot->y(), 0);
    const QLabel *text = m_f->find<QLabel>(u"seriesResultBannerText"_s);
    QVERIFY(text->width() >= text->sizeHint().width());
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(250); // the screen lays itself out on a later turn
    save(view, dark ? u"series-banner-dark"_s : u"series-banner-light"_s);
}

void tst_OperationSheetScreenshots::sheets_data()
{
    QTest::addColumn<PresentationSlot>("slot");
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("longTitle");
    const std::array<std::pair<PresentationSlot, const char *>, 4> slots{
        {{PresentationSlot::seriesDeleteSheet, "delete"},
         {PresentationSlot::seriesTrimSheet, "trim"},
         {PresentationSlot::seriesMetadataSheet, "metadata"},
         {PresentationSlot::seriesSplitSheet, "split"}}};
    for (const auto &[slot, name] : slots) {
        for (const bool dark : {false, true}) {
            const char *scheme = dark ? "dark" : "light";
            QTest::addRow("%s-%s", name, scheme) << slot << false << dark << false;
            QTest::addRow("%s-long-%s", name, scheme) << slot << false << dark << true;
            QTest::addRow("%s-recorded-%s", name, scheme) << slot << true << dark << false;
        }
    }
}

void tst_OperationSheetScreenshots::sheets()
{
    QFETCH(PresentationSlot, slot);
    QFETCH(bool, recorded);
    QFETCH(bool, dark);
    QFETCH(bool, longTitle);
    m_f = std::make_unique<SeriesSheetWindowFixture>();
    m_f->settings->setValue(SettingsKeys::appearance, dark ? u"dark"_s : u"light"_s);
    if (longTitle)
        m_f->title = QString(200, u'長') + u"い会議名"_s;
    m_f->seedWeekly();
    ContentView &view = m_f->signedIn();
    view.resize(1280, 800);
    if (recorded) {
        const auto event = m_f->selected();
        const QString kind =
            slot == PresentationSlot::seriesDeleteSheet     ? PendingCalendarKind::seriesDelete
            : slot == PresentationSlot::seriesTrimSheet     ? PendingCalendarKind::seriesTrim
            : slot == PresentationSlot::seriesMetadataSheet ? PendingCalendarKind::seriesUpdate
                                                            : PendingCalendarKind::seriesSplit;
        m_f->context->insert(std::make_shared<PendingCalendarMutation>(
            kind, event->calendarID(), event->remoteKey(), m_f->series, event->title(),
            *event->startAt(), *event->endAt(), false, std::nullopt));
        m_f->context->save();
    }
    m_f->sheets().open(slot, m_f->selected());
    QPointer<SeriesOperationSheet> sheet = m_f->sheets().sheet(slot);
    QVERIFY(sheet);
    QVERIFY(waitUntilIdle(sheet));
    QCOMPARE(sheet->mode(), recorded ? SeriesOperationSheet::Mode::resultCheck
                                     : SeriesOperationSheet::Mode::normal);
    sheet->adjustSize();
    for (const QLabel *label : sheet->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(sheet) || label->text().isEmpty())
            continue;
        const QPoint right = label->mapTo(sheet, QPoint(label->width(), 0));
        QVERIFY2(right.x() <= sheet->width(), qPrintable(label->objectName()));
        QVERIFY2(label->wordWrap() || label->width() >= label->sizeHint().width() ||
                     label->toolTip() == label->text(),
                 qPrintable(label->objectName() + u": "_s + label->text()));
    }
    save(*sheet, QString::fromLatin1(QTest::currentDataTag()));
}

QTEST_MAIN(tst_OperationSheetScreenshots)
#include "tst_OperationSheetScreenshots.moc"
