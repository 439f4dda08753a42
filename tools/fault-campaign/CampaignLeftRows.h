#pragma once

class ModelContext;
struct CampaignVerdict;

// Every queued row still stored once the user answered everything the window
// asks and the queues ran their passes: each one is a change that waits for
// ever, counted by "side/kind" whatever it shows.
class CampaignLeftRows
{
public:
    static void check(const ModelContext &context, CampaignVerdict &verdict);

private:
    static void checkTaskRows(const ModelContext &context, CampaignVerdict &verdict);
    static void checkEventRows(const ModelContext &context, CampaignVerdict &verdict);
};
