#pragma once

#include "SeriesControllerBundle.h"
#include "SeriesOperationSheet.h"
#include "SignInClosures.h"

#include <memory>

// A series sheet over its own bundle of `Controller`: the controller is
// made with the sheet, followed by the frame, and kept alive by every
// action. Each series controller drops a recorded row the same way.
template<typename Controller> class SeriesControllerSheet : public SeriesOperationSheet
{
public:
    using Bundle = SeriesControllerBundle<Controller>;

    Controller &controller() const { return *m_bundle->controller; }

protected:
    SeriesControllerSheet(const OperationSheetServices &services, EventRow event,
                          std::function<void()> completed, const Frame &frame, QWidget *parent)
        : SeriesOperationSheet(services, std::move(event), std::move(completed), frame, parent),
          m_bundle(Bundle::make(services))
    {
        followController(*m_bundle->controller);
    }

    std::shared_ptr<void> keepAlive() const override { return m_bundle; }

    QCoro::Task<bool> discardRecorded(SameAccountCheck isCurrent) override
    {
        return controller().discardRecordedOperation(eventRow(), services().context,
                                                     tokenProvider(), std::move(isCurrent));
    }

    // Tokens of the signed-in account, for the controller's requests.
    AccessTokenProvider tokenProvider() const
    {
        return SignInClosures::tokenProvider(services().signIn);
    }

private:
    std::shared_ptr<Bundle> m_bundle;
};
