#pragma once

// The checks the series sheets share: each keeps an uncertain write as a
// recorded row and checks it read-only, and may discard it. `Traits` names
// the sheet, its write route, its action button, its uncertain text and how
// the user readies the action (fillIn).

#include "OperationSheetFixture.h"

#include "ui/events/SeriesOperationSheet.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>

template<typename Traits> struct SeriesSheetChecks
{
    using Sheet = typename Traits::Sheet;
    using Mode = SeriesOperationSheet::Mode;

    std::unique_ptr<OperationSheetFixture> f;
    QPointer<Sheet> sheet;

    void init()
    {
        f = std::make_unique<OperationSheetFixture>();
        f->seedWeekly(Traits::title());
    }
    void cleanup()
    {
        delete sheet.data();
        f.reset();
    }

    void open()
    {
        sheet = new Sheet(f->services(), f->selected(), f->countCompletion(), f->window.get());
        sheet->open();
        QVERIFY(waitUntilIdle(*sheet));
    }

    void confirm(const QString &typed, bool tick)
    {
        typeConfirmation(*sheet, typed);
        ::tick(*sheet, tick);
    }

    // Readies and presses the action; returns when it ended.
    void act()
    {
        Traits::fillIn(*sheet);
        QVERIFY(canPress(*sheet, Traits::actionButton()));
        QTest::mouseClick(sheetButton(*sheet, Traits::actionButton()), Qt::LeftButton);
        QVERIFY(waitUntilIdle(*sheet));
    }

    // The deletions: the typed series title and the tick.
    static void enabling_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("enabled");
        const QString title = Traits::title();
        QTest::newRow("the title, ticked") << title << true << true;
        QTest::newRow("a trailing space") << title + u' ' << true << false;
        QTest::newRow("another letter case") << title.toUpper() << true << false;
        QTest::newRow("another normalisation form")
            << title.normalized(QString::NormalizationForm_D) << true << true;
        QTest::newRow("not ticked") << title << false << false;
        QTest::newRow("nothing typed") << QString() << true << false;
    }
    void enabling()
    {
        QFETCH(QString, typed);
        QFETCH(bool, ticked);
        QFETCH(bool, enabled);
        QVERIFY(title().normalized(QString::NormalizationForm_D) != title());
        open();
        QCOMPARE(sheet->mode(), Mode::normal);
        QCOMPARE(headline(), Traits::Sheet::headlineText);
        QCOMPARE(sheet->windowTitle(), Traits::Sheet::headlineText);
        confirm(typed, ticked);
        QCOMPARE(canPress(*sheet, Traits::actionButton()), enabled);
    }
    static QString title() { return Traits::title(); }
    QString headline() const
    {
        auto *label = sheet->template findChild<QLabel *>(QStringLiteral("operationSheetHeadline"));
        return label ? label->text() : QString();
    }

    void uncertainThenSettled()
    {
        f->fake->injectFault(Traits::writeRoute(), FakeFault::applyThenDrop());
        open();
        act();
        // In place: the message stays, the inputs and the action go.
        QCOMPARE(sheet->mode(), Mode::resultCheck);
        QCOMPARE(errorLine(*sheet), Traits::uncertainText());
        QVERIFY(!sheetButton(*sheet, Traits::actionButton())->isVisibleTo(sheet));
        QVERIFY(canPress(*sheet, QStringLiteral("resultCheckButton")));
        QCOMPARE(f->rows().size(), 1);
        QCOMPARE(f->completions, 0);

        // A restart finds the row and checks it without loading anything.
        delete sheet.data();
        f->reopenStore();
        const int requestsBefore = int(f->fake->requests().size());
        open();
        QCOMPARE(sheet->mode(), Mode::resultCheck);
        QCOMPARE(int(f->fake->requests().size()), requestsBefore);
        QCOMPARE(headline(), Traits::Sheet::resultHeadlineText);
        QCOMPARE(sheet->windowTitle(), Traits::Sheet::resultHeadlineText);

        pressAndWait(*sheet, QStringLiteral("resultCheckButton"));
        QCOMPARE(f->completions, 1);
        QVERIFY(!sheet || !sheet->isVisible());
        QVERIFY(f->rows().isEmpty());
        QCOMPARE(f->fake->requestCount(Traits::writeRoute()), 1);
    }

    static void discard_data()
    {
        QTest::addColumn<FakeFault>("fault");
        QTest::addColumn<bool>("discarded");
        QTest::newRow("dropped before it was applied") << FakeFault::dropBeforeApply() << true;
        QTest::newRow("applied, then its answer lost") << FakeFault::applyThenDrop() << false;
    }
    void discard()
    {
        QFETCH(FakeFault, fault);
        QFETCH(bool, discarded);
        f->fake->injectFault(Traits::writeRoute(), fault);
        open();
        act();
        QCOMPARE(sheet->mode(), Mode::resultCheck);

        QVERIFY(canPress(*sheet, QStringLiteral("discardRecordButton")));
        QTest::mouseClick(sheetButton(*sheet, QStringLiteral("discardRecordButton")),
                          Qt::LeftButton);
        auto *box =
            sheet->template findChild<QMessageBox *>(QStringLiteral("discardRecordConfirmation"));
        QVERIFY(box);
        QCOMPARE(box->text(), SeriesOperationSheet::discardQuestion);
        QCOMPARE(box->informativeText(), SeriesOperationSheet::discardExplanation);
        auto *yes = box->template findChild<QPushButton *>(QStringLiteral("confirmDiscardButton"));
        QVERIFY(yes);
        QVERIFY(box->defaultButton());
        QCOMPARE(box->defaultButton()->text(), SeriesOperationSheet::discardCancelText);
        QTest::mouseClick(yes, Qt::LeftButton);
        QVERIFY(waitUntilIdle(*sheet));

        QCOMPARE(f->completions, discarded ? 1 : 0);
        QCOMPARE(f->rows().isEmpty(), discarded);
        if (!discarded) {
            QVERIFY(sheet->isVisible());
            QCOMPARE(sheet->mode(), Mode::resultCheck);
            QCOMPARE(errorLine(*sheet), Traits::uncertainText());
        }
        QCOMPARE(f->fake->requestCount(Traits::writeRoute()), 1);
    }

    // Only "閉じる" acts, and nothing reaches Google.
    void expectOnlyCloseAndNoRequest(int requestsBefore)
    {
        expectOnlyClose(*sheet, {Traits::actionButton(), QStringLiteral("resultCheckButton"),
                                 QStringLiteral("discardRecordButton")});
        QCOMPARE(int(f->fake->requests().size()), requestsBefore);
    }

    void lookupFailsOnOpen()
    {
        f->failLookups();
        const int requestsBefore = int(f->fake->requests().size());
        open();
        expectOnlyCloseAndNoRequest(requestsBefore);
    }

    void lookupFailsAfterAFalseResult()
    {
        f->fake->injectFault(Traits::writeRoute(), FakeFault::dropBeforeApply());
        f->failLookupsOnRequest(Traits::writeRoute());
        open();
        act();
        expectOnlyCloseAndNoRequest(int(f->fake->requests().size()));
    }

    void busyLocksTheSheet()
    {
        f->fake->injectFault(Traits::writeRoute(), FakeFault::hold());
        open();
        Traits::fillIn(*sheet);
        f->pressEveryWayUntilHeld(*sheetButton(*sheet, Traits::actionButton()));

        QVERIFY(sheet->isBusy());
        for (QPushButton *button : sheet->template findChildren<QPushButton *>())
            QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
        expectUndismissable(*sheet);
        f->releaseAndExpectOneWrite(*sheet, Traits::writeRoute());
    }

    void closingMidActionIsHarmless()
    {
        f->fake->injectFault(Traits::writeRoute(), FakeFault::hold());
        open();
        Traits::fillIn(*sheet);
        QTest::mouseClick(sheetButton(*sheet, Traits::actionButton()), Qt::LeftButton);
        f->deleteWhileHeld(sheet.data(), Traits::writeRoute());
    }

    // A series with a changed occurrence is refused as the sheet opens:
    // nothing is left to confirm, so no tick waits under the refusal.
    void changedOccurrenceOffersNoTick()
    {
        const QString second = f->series + QStringLiteral("_20250310T010000Z");
        f->store().patchEvent(f->account, second,
                              {{QStringLiteral("summary"), QStringLiteral("別件")}});
        f->syncCache();
        open();
        QCOMPARE(errorLine(*sheet), Traits::refusalText());
        for (const QCheckBox *box : sheet->template findChildren<QCheckBox *>())
            QVERIFY2(!box->isVisibleTo(sheet), qPrintable(box->text()));
        QVERIFY(!sheetButton(*sheet, Traits::actionButton())->isVisibleTo(sheet));
    }

    void closeAndEscape()
    {
        open();
        expectNoDefaultButton(*sheet);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!sheet->isVisible());
        QCOMPARE(sheet->result(), int(QDialog::Rejected));
        QCOMPARE(f->completions, 0);
        QVERIFY(f->rows().isEmpty());
    }
};
