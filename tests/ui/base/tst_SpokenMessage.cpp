// Messages told to a reader while the keys stay where they are: each one is
// read as it was said, also when several are said at once. A reader reads a
// message's name only after its event, so what counts is the name the told
// object has once every message is said.

#include "HeardEvents.h"

#include "ui/base/SpokenMessage.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

class tst_SpokenMessage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachMessageReadsAsSaid_data();
    void eachMessageReadsAsSaid();
};

void tst_SpokenMessage::eachMessageReadsAsSaid_data()
{
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("one") << QStringList{u"予定を削除しました"_s};
    QTest::newRow("two at once") << QStringList{u"「会議」を完了にしました"_s,
                                                u"Googleに接続できませんでした。"_s};
    QTest::newRow("three at once") << QStringList{u"一つ目"_s, u"二つ目"_s, u"三つ目"_s};
}

void tst_SpokenMessage::eachMessageReadsAsSaid()
{
    QFETCH(QStringList, messages);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *line = new QLabel(&window);
    auto *banner = new QWidget(&window);
    column->addWidget(line);
    column->addWidget(banner);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    HeardEvents reader;
    // The three ways a view says a message, in turn.
    for (qsizetype at = 0; at < messages.size(); ++at) {
        if (at % 3 == 0)
            SpokenMessage::say(window, messages.at(at));
        else if (at % 3 == 1)
            SpokenMessage::show(*line, messages.at(at));
        else
            SpokenMessage::announce(*banner, u"banner"_s, messages.at(at));
    }

    QStringList read;
    for (const HeardEvents::Event &event : reader.about(&window, QAccessible::ObjectShow)) {
        QAccessibleInterface *face = QAccessible::accessibleInterface(event.id);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Notification);
        read.append(face->text(QAccessible::Name));
    }
    QCOMPARE(read, messages);
}

QTEST_MAIN(tst_SpokenMessage)
#include "tst_SpokenMessage.moc"
