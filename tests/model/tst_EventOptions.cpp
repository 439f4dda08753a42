#include "model/EventAccessError.h"
#include "model/EventAccessSettings.h"
#include "model/EventOptions.h"
#include "model/EventOptionsError.h"
#include "model/EventReminders.h"
#include "model/EventRequestBody.h"
#include "platform/JsonReader.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

using Reminders = std::optional<QList<EventReminder>>;
using Text = std::optional<QString>;

class tst_EventOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reminderValidation_data();
    void reminderValidation();
    void remindersRoundTrip_data();
    void remindersRoundTrip();
    void optionsBody_data();
    void optionsBody();
    void accessPatchFields_data();
    void accessPatchFields();
    void accessChanges_data();
    void accessChanges();
    void accessMatchesPendingEdit_data();
    void accessMatchesPendingEdit();
    void accessJsonAndLabels();
    void descriptionAndLocation();
    void errorSentences();
};

static QList<EventReminder> popups(int count, qint64 minutes = 10)
{
    return QList<EventReminder>(count, EventReminder{u"popup"_s, minutes});
}

void tst_EventOptions::reminderValidation_data()
{
    QTest::addColumn<bool>("useDefault");
    QTest::addColumn<Reminders>("overrides");
    QTest::addColumn<bool>("valid");

    const QList<EventReminder> sevenSms(7, EventReminder{u"sms"_s, -5});
    QTest::newRow("default ignores the overrides") << true << Reminders(sevenSms) << true;
    QTest::newRow("same overrides without default") << false << Reminders(sevenSms) << false;
    QTest::newRow("no overrides at all") << false << Reminders() << true;
    QTest::newRow("empty overrides") << false << Reminders(QList<EventReminder>()) << true;
    QTest::newRow("five") << false << Reminders(popups(5)) << true;
    QTest::newRow("six") << false << Reminders(popups(6)) << false;
    QTest::newRow("zero minutes") << false << Reminders(popups(1, 0)) << true;
    QTest::newRow("four weeks") << false << Reminders(popups(1, 40320)) << true;
    QTest::newRow("one minute more") << false << Reminders(popups(1, 40321)) << false;
    QTest::newRow("negative") << false << Reminders(popups(1, -1)) << false;
    QTest::newRow("email") << false << Reminders({EventReminder{u"email"_s, 30}}) << true;
    QTest::newRow("method in capitals")
        << false << Reminders({EventReminder{u"Popup"_s, 30}}) << false;
}

void tst_EventOptions::reminderValidation()
{
    QFETCH(bool, useDefault);
    QFETCH(Reminders, overrides);
    QFETCH(bool, valid);
    QCOMPARE(EventReminders::validate(useDefault, overrides), valid);
}

void tst_EventOptions::remindersRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("decodes");

    QTest::newRow("default") << uR"({"useDefault":true})"_s << true;
    QTest::newRow("overrides")
        << uR"({"overrides":[{"method":"email","minutes":30}],"useDefault":false})"_s << true;
    QTest::newRow("empty overrides kept") << uR"({"overrides":[],"useDefault":false})"_s << true;
    QTest::newRow("missing useDefault") << uR"({"overrides":[]})"_s << false;
    QTest::newRow("useDefault as text") << uR"({"useDefault":"true"})"_s << false;
    QTest::newRow("fractional minutes")
        << uR"({"overrides":[{"method":"email","minutes":1.5}],"useDefault":false})"_s << false;
    QTest::newRow("reminder without minutes")
        << uR"({"overrides":[{"method":"email"}],"useDefault":false})"_s << false;
    QTest::newRow("array") << u"[]"_s << false;
    QTest::newRow("not JSON") << u"useDefault"_s << false;
}

void tst_EventOptions::remindersRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(bool, decodes);
    const auto reminders = EventReminders::decode(text);
    QCOMPARE(reminders.has_value(), decodes);
    if (!reminders)
        return;
    QCOMPARE(EventReminders::jsonString(reminders->useDefault, reminders->overrides), Text(text));
}

void tst_EventOptions::optionsBody_data()
{
    QTest::addColumn<Text>("colorID");
    QTest::addColumn<Text>("reminders");
    QTest::addColumn<bool>("creating");
    QTest::addColumn<QString>("expected"); // empty: EventOptionsError

    const QString base = uR"("summary":"会議")"_s;
    QTest::newRow("nothing to add") << Text() << Text() << false << u"{%1}"_s.arg(base);
    QTest::newRow("absent colour when creating") << Text() << Text() << true << u"{%1}"_s.arg(base);
    QTest::newRow("colour") << Text(u"5"_s) << Text() << true
                            << uR"({"colorId":"5",%1})"_s.arg(base);
    QTest::newRow("empty colour clears on update")
        << Text(QString()) << Text() << false << uR"({"colorId":null,%1})"_s.arg(base);
    QTest::newRow("empty colour ignored on create")
        << Text(QString()) << Text() << true << u"{%1}"_s.arg(base);
    QTest::newRow("own reminders")
        << Text()
        << Text(uR"({"useDefault":false,"overrides":[{"method":"email","minutes":30}]})"_s) << false
        << uR"({"reminders":{"overrides":[{"method":"email","minutes":30}],"useDefault":false},%1})"_s
               .arg(base);
    QTest::newRow("no reminders at all") << Text() << Text(uR"({"useDefault":false})"_s) << true
                                         << uR"({"reminders":{"useDefault":false},%1})"_s.arg(base);
    QTest::newRow("other members dropped")
        << Text() << Text(uR"({"useDefault":false,"note":"x"})"_s) << true
        << uR"({"reminders":{"useDefault":false},%1})"_s.arg(base);
    // Google refuses overrides beside useDefault true. An update is merged
    // into the overrides Google holds, so it clears them with an empty list.
    const Text defaultWithOverrides(
        uR"({"useDefault":true,"overrides":[{"method":"popup","minutes":10}]})"_s);
    QTest::newRow("default clears overrides on update")
        << Text(u"3"_s) << defaultWithOverrides << false
        << uR"({"colorId":"3","reminders":{"overrides":[],"useDefault":true},%1})"_s.arg(base);
    QTest::newRow("default drops overrides on create")
        << Text(u"3"_s) << defaultWithOverrides << true
        << uR"({"colorId":"3","reminders":{"useDefault":true},%1})"_s.arg(base);
    QTest::newRow("missing useDefault")
        << Text(u"3"_s) << Text(uR"({"overrides":[]})"_s) << false << QString();
    QTest::newRow("six overrides")
        << Text() << Text(EventReminders::jsonString(false, popups(6))) << false << QString();
    QTest::newRow("reminders not JSON") << Text() << Text(u"{"_s) << false << QString();
}

void tst_EventOptions::optionsBody()
{
    QFETCH(Text, colorID);
    QFETCH(Text, reminders);
    QFETCH(bool, creating);
    QFETCH(QString, expected);

    const QJsonObject body{{u"summary"_s, u"会議"_s}};
    if (expected.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(EventOptionsError,
                                 EventOptions::body(colorID, reminders, body, creating));
        return;
    }
    QCOMPARE(toJsonText(EventOptions::body(colorID, reminders, body, creating)), expected);
}

void tst_EventOptions::accessPatchFields_data()
{
    QTest::addColumn<Text>("access");
    QTest::addColumn<QString>("expected"); // "invalid" or "json": the error raised

    QTest::newRow("absent") << Text() << uR"({"summary":"x"})"_s;
    QTest::newRow("empty object") << Text(u"{}"_s) << uR"({"summary":"x"})"_s;
    QTest::newRow("visibility only")
        << Text(uR"({"visibility":"private"})"_s) << uR"({"summary":"x","visibility":"private"})"_s;
    QTest::newRow("both")
        << Text(uR"({"transparency":"transparent","visibility":"confidential"})"_s)
        << uR"({"summary":"x","transparency":"transparent","visibility":"confidential"})"_s;
    QTest::newRow("unknown visibility") << Text(uR"({"visibility":"secret"})"_s) << u"invalid"_s;
    QTest::newRow("visibility in capitals")
        << Text(uR"({"visibility":"Private"})"_s) << u"invalid"_s;
    QTest::newRow("unknown transparency") << Text(uR"({"transparency":"busy"})"_s) << u"invalid"_s;
    QTest::newRow("other key") << Text(uR"({"visibility":"public","summary":"y"})"_s)
                               << u"invalid"_s;
    QTest::newRow("null visibility") << Text(uR"({"visibility":null})"_s) << u"invalid"_s;
    QTest::newRow("number visibility") << Text(uR"({"visibility":1})"_s) << u"invalid"_s;
    QTest::newRow("array") << Text(uR"(["public"])"_s) << u"invalid"_s;
    QTest::newRow("not JSON") << Text(u"public"_s) << u"json"_s;
}

void tst_EventOptions::accessPatchFields()
{
    QFETCH(Text, access);
    QFETCH(QString, expected);

    const QJsonObject body{{u"summary"_s, u"x"_s}};
    if (expected == "invalid"_L1) {
        try {
            EventAccessSettings::patchFields(access, body);
            QFAIL("no error raised");
        } catch (const EventAccessError &error) {
            QCOMPARE(error.errorCase(), EventAccessError::Case::invalid);
        }
    } else if (expected == "json"_L1) {
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, EventAccessSettings::patchFields(access, body));
    } else {
        QCOMPARE(toJsonText(EventAccessSettings::patchFields(access, body)), expected);
    }
}

void tst_EventOptions::accessChanges_data()
{
    QTest::addColumn<Text>("edited");
    QTest::addColumn<Text>("stored");
    QTest::addColumn<Text>("changed");

    QTest::newRow("unchanged") << Text(u"public"_s) << Text(u"public"_s) << Text();
    QTest::newRow("stored absent") << Text(u"public"_s) << Text() << Text(u"public"_s);
    QTest::newRow("different") << Text(u"private"_s) << Text(u"public"_s) << Text(u"private"_s);
    QTest::newRow("edited absent") << Text() << Text(u"public"_s) << Text();
}

void tst_EventOptions::accessChanges()
{
    QFETCH(Text, edited);
    QFETCH(Text, stored);
    QFETCH(Text, changed);

    // The same rule applies to each field on its own.
    const auto visibility =
        EventAccessSettings::changes({edited, u"opaque"_s}, {stored, u"opaque"_s});
    QCOMPARE(visibility, (EventAccessSettings{changed, std::nullopt}));
    const auto transparency =
        EventAccessSettings::changes({u"default"_s, edited}, {u"private"_s, stored});
    QCOMPARE(transparency, (EventAccessSettings{u"default"_s, changed}));
}

void tst_EventOptions::accessMatchesPendingEdit_data()
{
    QTest::addColumn<Text>("cached");
    QTest::addColumn<Text>("pending");
    QTest::addColumn<bool>("matches");

    QTest::newRow("carried") << Text(uR"({"visibility":"default","transparency":"transparent"})"_s)
                             << Text(uR"({"transparency":"transparent"})"_s) << true;
    QTest::newRow("cached lacks the field")
        << Text(uR"({"visibility":"default"})"_s) << Text(uR"({"transparency":"transparent"})"_s)
        << false;
    QTest::newRow("cached differs")
        << Text(uR"({"visibility":"public"})"_s) << Text(uR"({"visibility":"private"})"_s) << false;
    QTest::newRow("nothing pending") << Text() << Text() << true;
    QTest::newRow("empty pending edit") << Text(u"{}"_s) << Text(u"{}"_s) << true;
    QTest::newRow("no cached text") << Text() << Text(u"{}"_s) << false;
    QTest::newRow("pending value not accepted")
        << Text(uR"({"visibility":"secret"})"_s) << Text(uR"({"visibility":"secret"})"_s) << false;
    QTest::newRow("pending unreadable") << Text(u"{}"_s) << Text(u"{"_s) << false;
    QTest::newRow("cached unreadable") << Text(uR"({"visibility":3})"_s) << Text(u"{}"_s) << false;
}

void tst_EventOptions::accessMatchesPendingEdit()
{
    QFETCH(Text, cached);
    QFETCH(Text, pending);
    QFETCH(bool, matches);
    QCOMPARE(EventAccessSettings::matchesPendingEdit(cached, pending), matches);
}

void tst_EventOptions::accessJsonAndLabels()
{
    QCOMPARE(EventAccessSettings::jsonString(u"private"_s, u"opaque"_s),
             Text(uR"({"transparency":"opaque","visibility":"private"})"_s));
    QCOMPARE(EventAccessSettings::jsonString(std::nullopt, std::nullopt), Text(u"{}"_s));
    QCOMPARE(EventAccessSettings::decode(uR"({"visibility":"public","extra":1})"_s),
             (EventAccessSettings{u"public"_s, std::nullopt}));
    QCOMPARE(EventAccessSettings::decode(uR"({"visibility":null})"_s), (EventAccessSettings{}));
    QCOMPARE(EventAccessSettings::decode(uR"({"transparency":true})"_s), std::nullopt);
    QCOMPARE(EventAccessSettings::decode(std::nullopt), std::nullopt);

    const QList<std::pair<Text, QString>> visibilities{
        {Text(), u"カレンダーの設定に従う"_s},
        {Text(u"default"_s), u"カレンダーの設定に従う"_s},
        {Text(u"private"_s), u"非公開"_s},
        {Text(u"public"_s), u"公開"_s},
        {Text(u"confidential"_s), u"非公開（互換設定）"_s},
        {Text(u"PUBLIC"_s), u"未対応の公開範囲（保持）"_s},
    };
    for (const auto &[value, label] : visibilities)
        QCOMPARE(EventAccessSettings::visibilityLabel(value), label);
    const QList<std::pair<Text, QString>> transparencies{
        {Text(), u"予定あり"_s},
        {Text(u"opaque"_s), u"予定あり"_s},
        {Text(u"transparent"_s), u"空き時間"_s},
        {Text(u"free"_s), u"未対応の空き時間設定（保持）"_s},
    };
    for (const auto &[value, label] : transparencies)
        QCOMPARE(EventAccessSettings::transparencyLabel(value), label);
}

void tst_EventOptions::descriptionAndLocation()
{
    const QJsonObject body{{u"summary"_s, u"x"_s}, {u"location"_s, u"old"_s}};
    QCOMPARE(addDescriptionAndLocation(std::nullopt, std::nullopt, body), body);
    QCOMPARE(toJsonText(addDescriptionAndLocation(u"<b>メモ</b>"_s, QString(), body)),
             uR"({"description":"<b>メモ</b>","location":"","summary":"x"})"_s);
}

void tst_EventOptions::errorSentences()
{
    QCOMPARE(EventOptionsError(EventOptionsError::Case::invalid).description(),
             u"通知は最大5件、0〜40,320分前で指定してください。"_s);
    QCOMPARE(EventAccessError(EventAccessError::Case::invalid).description(),
             u"公開範囲・空き時間の設定を確認できません。変更せず停止しました。"_s);
    QCOMPARE(
        QString::fromStdString(EventAccessError(EventAccessError::Case::unsupported).what()),
        u"公開範囲・空き時間の変更は、自分が主催するゲストなしの通常の単発予定のみ対応しています。Google側の状態を同期して確認してください。"_s);
}

QTEST_GUILESS_MAIN(tst_EventOptions)
#include "tst_EventOptions.moc"
