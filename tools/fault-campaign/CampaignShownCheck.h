#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class CampaignMoveBirths;
class FakeGoogle;
class ModelContext;

// The checks after each step, free of the application's rules: once a side's
// sync time moved, every item of that side that the window shows, or would
// show, and that has no change of its own or of its parent waiting, is shown
// once and as Google has it, and nothing Google lacks is shown; and a
// message that quotes an item's title names an item with a change waiting.
// Each finding is a sentence.
class CampaignShownCheck
{
public:
    struct Pulled
    {
        bool tasks = false;
        bool events = false;
    };

    static QStringList check(FakeGoogle &fake, const QString &account, const ModelContext &context,
                             const CampaignMoveBirths &births, Pulled pulled,
                             const QStringList &messages);

private:
    static void checkTasks(FakeGoogle &fake, const QString &account, const ModelContext &context,
                           const CampaignMoveBirths &births, QStringList &findings);
    static void checkEvents(FakeGoogle &fake, const QString &account, const ModelContext &context,
                            QStringList &findings);
    static void checkMessage(const QString &message, const ModelContext &context,
                             QStringList &findings);
    // A change of the item with this title waits.
    static std::optional<bool> waitsByTitle(const QString &title, const ModelContext &context);
};
