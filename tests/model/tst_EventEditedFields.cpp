#include "model/EventEditedFields.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(EventEditedFields)
Q_DECLARE_METATYPE(std::optional<EventEditedFields>)
Q_DECLARE_METATYPE(std::optional<QString>)

// The fields a queued event update names, as stored.
class tst_EventEditedFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void decode_data();
    void decode();
    void foldedEditsAddUp();
};

void tst_EventEditedFields::roundTrip_data()
{
    QTest::addColumn<EventEditedFields>("fields");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << EventEditedFields{} << u"[]"_s;
    QTest::newRow("title") << EventEditedFields{.title = true} << u"[\"title\"]"_s;
    QTest::newRow("times and reminders")
        << EventEditedFields{.times = true, .reminders = true} << u"[\"times\",\"reminders\"]"_s;
    QTest::newRow("all") << EventEditedFields::all()
                         << u"[\"title\",\"times\",\"notes\",\"location\",\"color\",\"reminders\","
                            u"\"access\"]"_s;
}

void tst_EventEditedFields::roundTrip()
{
    QFETCH(EventEditedFields, fields);
    QFETCH(QString, text);
    QCOMPARE(fields.jsonString(), text);
    QCOMPARE(EventEditedFields::decode(text), std::optional(fields));
}

void tst_EventEditedFields::decode_data()
{
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<std::optional<EventEditedFields>>("fields");
    const std::optional<EventEditedFields> none;
    QTest::newRow("absent") << std::optional<QString>() << none;
    QTest::newRow("not JSON") << std::optional(u"title"_s) << none;
    QTest::newRow("an object") << std::optional(u"{\"title\":true}"_s) << none;
    QTest::newRow("an unknown name") << std::optional(u"[\"title\",\"colour\"]"_s) << none;
    QTest::newRow("a number") << std::optional(u"[1]"_s) << none;
    QTest::newRow("in another order, twice")
        << std::optional(u"[\"notes\",\"title\",\"notes\"]"_s)
        << std::optional(EventEditedFields{.title = true, .notes = true});
}

void tst_EventEditedFields::decode()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(std::optional<EventEditedFields>, fields);
    QCOMPARE(EventEditedFields::decode(text), fields);
}

void tst_EventEditedFields::foldedEditsAddUp()
{
    EventEditedFields folded{.location = true};
    folded |= EventEditedFields{.title = true};
    folded |= EventEditedFields{.times = true};
    QCOMPARE(folded, (EventEditedFields{.title = true, .times = true, .location = true}));
    QVERIFY(!folded.isEmpty());
    QVERIFY(EventEditedFields{}.isEmpty());
}

QTEST_GUILESS_MAIN(tst_EventEditedFields)
#include "tst_EventEditedFields.moc"
