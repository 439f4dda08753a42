#include "model/EventCreationTimeZones.h"
#include "model/EventTimeZone.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace Qt::Literals::StringLiterals;

class tst_EventTimeZone : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void resolvedTimeZone_data();
    void resolvedTimeZone();
    void defaultZoneFollowsTheSetting_data();
    void defaultZoneFollowsTheSetting();
    void defaultZoneFollowsLaterSystemChanges();
    void creationZonesJson_data();
    void creationZonesJson();
    void creationZonesValidity_data();
    void creationZonesValidity();

private:
    QTemporaryDir m_dir;
};

static void setSystemZone(const char *name)
{
    qputenv("TZ", name);
    tzset();
}

void tst_EventTimeZone::init()
{
    setSystemZone("America/New_York");
}

void tst_EventTimeZone::resolvedTimeZone_data()
{
    QTest::addColumn<std::optional<QString>>("identifier");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("known zone") << std::optional(u"Asia/Tokyo"_s) << "Asia/Tokyo"_ba;
    QTest::newRow("UTC") << std::optional(u"UTC"_s) << "UTC"_ba;
    // The zone of many a Linux system; Qt leaves the Etc area out of its list.
    QTest::newRow("Etc/UTC") << std::optional(u"Etc/UTC"_s) << "Etc/UTC"_ba;
    QTest::newRow("Etc fixed offset") << std::optional(u"Etc/GMT-9"_s) << "Etc/GMT-9"_ba;
    QTest::newRow("Etc offset out of range")
        << std::optional(u"Etc/GMT-15"_s) << "Europe/Berlin"_ba;
    QTest::newRow("absent") << std::optional<QString>() << "Europe/Berlin"_ba;
    QTest::newRow("empty") << std::optional(QString()) << "Europe/Berlin"_ba;
    QTest::newRow("unknown name") << std::optional(u"Mars/Olympus"_s) << "Europe/Berlin"_ba;
    QTest::newRow("wrong case") << std::optional(u"asia/tokyo"_s) << "Europe/Berlin"_ba;
    QTest::newRow("POSIX rule string") << std::optional(u"JST-9"_s) << "Europe/Berlin"_ba;
    QTest::newRow("offset name") << std::optional(u"UTC+09:00"_s) << "Europe/Berlin"_ba;
    QTest::newRow("path-like") << std::optional(u"../../etc/passwd"_s) << "Europe/Berlin"_ba;
}

void tst_EventTimeZone::resolvedTimeZone()
{
    QFETCH(std::optional<QString>, identifier);
    QFETCH(QByteArray, expected);
    QCOMPARE(::resolvedTimeZone(identifier, QTimeZone("Europe/Berlin")).id(), expected);
}

void tst_EventTimeZone::defaultZoneFollowsTheSetting_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: key absent
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("absent") << QVariant() << "America/New_York"_ba;
    QTest::newRow("known zone") << QVariant(u"Asia/Tokyo"_s) << "Asia/Tokyo"_ba;
    QTest::newRow("empty") << QVariant(QString()) << "America/New_York"_ba;
    QTest::newRow("unknown zone") << QVariant(u"Atlantis/Capital"_s) << "America/New_York"_ba;
}

void tst_EventTimeZone::defaultZoneFollowsTheSetting()
{
    QFETCH(QVariant, stored);
    QFETCH(QByteArray, expected);

    Settings settings(m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".ini"_s));
    if (stored.isValid())
        settings.setValue(SettingsKeys::defaultEventTimeZoneID, stored);
    QCOMPARE(defaultEventTimeZone(settings).id(), expected);
}

void tst_EventTimeZone::defaultZoneFollowsLaterSystemChanges()
{
    Settings settings(m_dir.filePath(u"system.ini"_s));
    QCOMPARE(defaultEventTimeZone(settings).id(), "America/New_York"_ba);
    setSystemZone("Asia/Tokyo");
    QCOMPARE(defaultEventTimeZone(settings).id(), "Asia/Tokyo"_ba);

    // A chosen zone wins over the system's.
    settings.setValue(SettingsKeys::defaultEventTimeZoneID, u"Europe/Berlin"_s);
    QCOMPARE(defaultEventTimeZone(settings).id(), "Europe/Berlin"_ba);
}

void tst_EventTimeZone::creationZonesJson_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<std::optional<QString>>("start");
    QTest::addColumn<std::optional<QString>>("end");
    QTest::addColumn<QString>("encoded");

    const std::optional<QString> none;
    const std::optional<QString> tokyo(u"Asia/Tokyo"_s);
    const std::optional<QString> newYork(u"America/New_York"_s);
    QTest::newRow("both") << uR"({"start":"Asia/Tokyo","end":"America/New_York"})"_s << true
                          << tokyo << newYork
                          << uR"({"end":"America/New_York","start":"Asia/Tokyo"})"_s;
    QTest::newRow("empty object") << u"{}"_s << true << none << none << u"{}"_s;
    QTest::newRow("only start") << uR"({"start":"Asia/Tokyo"})"_s << true << tokyo << none
                                << uR"({"start":"Asia/Tokyo"})"_s;
    QTest::newRow("null start") << uR"({"start":null,"end":"Asia/Tokyo"})"_s << true << none
                                << tokyo << uR"({"end":"Asia/Tokyo"})"_s;
    QTest::newRow("other keys ignored") << uR"({"start":"Asia/Tokyo","x":5})"_s << true << tokyo
                                        << none << uR"({"start":"Asia/Tokyo"})"_s;
    QTest::newRow("number start") << uR"({"start":9})"_s << false << none << none << QString();
    QTest::newRow("array") << uR"(["Asia/Tokyo"])"_s << false << none << none << QString();
    QTest::newRow("not JSON") << u"Asia/Tokyo"_s << false << none << none << QString();
}

void tst_EventTimeZone::creationZonesJson()
{
    QFETCH(QString, text);
    QFETCH(bool, decodes);
    QFETCH(std::optional<QString>, start);
    QFETCH(std::optional<QString>, end);
    QFETCH(QString, encoded);

    const auto value = EventCreationTimeZones::decode(text);
    QCOMPARE(value.has_value(), decodes);
    if (!value)
        return;
    QCOMPARE(value->start, start);
    QCOMPARE(value->end, end);
    QCOMPARE(value->jsonString(), encoded);
    QCOMPARE(EventCreationTimeZones::decode(value->jsonString()), value);
}

void tst_EventTimeZone::creationZonesValidity_data()
{
    QTest::addColumn<std::optional<QString>>("start");
    QTest::addColumn<std::optional<QString>>("end");
    QTest::addColumn<bool>("valid");

    const std::optional<QString> none;
    QTest::newRow("both absent") << none << none << true;
    QTest::newRow("both known") << std::optional(u"Asia/Tokyo"_s) << std::optional(u"UTC"_s)
                                << true;
    QTest::newRow("only end") << none << std::optional(u"Europe/Berlin"_s) << true;
    QTest::newRow("empty start") << std::optional(QString()) << none << false;
    QTest::newRow("unknown end") << std::optional(u"Asia/Tokyo"_s)
                                 << std::optional(u"Asia/Nowhere"_s) << false;
    QTest::newRow("offset name") << std::optional(u"UTC+09:00"_s) << none << false;
}

void tst_EventTimeZone::creationZonesValidity()
{
    QFETCH(std::optional<QString>, start);
    QFETCH(std::optional<QString>, end);
    QFETCH(bool, valid);
    QCOMPARE((EventCreationTimeZones{start, end}.isValid()), valid);
}

QTEST_GUILESS_MAIN(tst_EventTimeZone)
#include "tst_EventTimeZone.moc"
