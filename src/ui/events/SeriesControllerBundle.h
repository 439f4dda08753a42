#pragma once

#include "OperationSheetServices.h"

#include "platform/HttpTransport.h"
#include "sync/calendar/CalendarSyncEngine.h"
#include "sync/series/CalendarSeriesEngine.h"

#include <memory>

// A series controller with everything it refers to: its own transport, the
// Calendar client on it and the series engine over that. A controller keeps
// only a reference to its engine, so an action keeps the whole bundle alive
// by copying its pointer before it first suspends: the sheet may close, for
// a sign-out, while a request is out.
template<typename Controller> struct SeriesControllerBundle
{
    std::unique_ptr<HttpTransport> transport;
    std::unique_ptr<CalendarSyncEngine> client;
    std::unique_ptr<CalendarSeriesEngine> engine;
    // Last, so that it goes first.
    std::shared_ptr<Controller> controller;

    static std::shared_ptr<SeriesControllerBundle> make(const OperationSheetServices &services)
    {
        auto bundle = std::make_shared<SeriesControllerBundle>();
        bundle->transport = std::make_unique<HttpTransport>();
        bundle->client = std::make_unique<CalendarSyncEngine>(*bundle->transport, services.clock,
                                                              services.calendarRoot);
        bundle->engine = std::make_unique<CalendarSeriesEngine>(*bundle->client);
        bundle->controller =
            std::make_shared<Controller>(*bundle->engine, services.sampleMode, services.clock);
        return bundle;
    }
};
