#pragma once

#include <array>

// The dialogs the window can present, one at most per slot, each named after
// the screen that will fill it. A slot holds the identity of what it shows (a
// draft's id, an event's remote key) so that a late dismissal of something it
// no longer shows changes nothing.
enum class PresentationSlot {
    newTaskCapturePanel,
    taskEditorSheet,
    taskListManagerSheet,
    newEventCapturePanel,
    eventEditorSheet,
    seriesDeleteSheet,
    seriesMetadataSheet,
    seriesTrimSheet,
    seriesSplitSheet,
    quickAddCapturePanel,
    eventDeleteConfirmation,
};

inline constexpr std::array allPresentationSlots{
    PresentationSlot::newTaskCapturePanel,     PresentationSlot::taskEditorSheet,
    PresentationSlot::newEventCapturePanel,    PresentationSlot::eventEditorSheet,
    PresentationSlot::seriesDeleteSheet,       PresentationSlot::seriesMetadataSheet,
    PresentationSlot::seriesTrimSheet,         PresentationSlot::seriesSplitSheet,
    PresentationSlot::taskListManagerSheet,    PresentationSlot::quickAddCapturePanel,
    PresentationSlot::eventDeleteConfirmation,
};

// Open, it holds automatic polling back: everything but the delete confirmation.
constexpr bool holdsPollingBack(PresentationSlot slot)
{
    return slot != PresentationSlot::eventDeleteConfirmation;
}

// Open, it holds the catch-up back too: the editors, not the series sheets.
constexpr bool isEditor(PresentationSlot slot)
{
    switch (slot) {
    case PresentationSlot::newTaskCapturePanel:
    case PresentationSlot::taskEditorSheet:
    case PresentationSlot::taskListManagerSheet:
    case PresentationSlot::newEventCapturePanel:
    case PresentationSlot::eventEditorSheet:
    case PresentationSlot::quickAddCapturePanel:
        return true;
    default:
        return false;
    }
}

// Shown in the top-anchored capture panel instead of as a window-modal sheet.
constexpr bool isCapturePanel(PresentationSlot slot)
{
    return slot == PresentationSlot::newTaskCapturePanel ||
           slot == PresentationSlot::newEventCapturePanel ||
           slot == PresentationSlot::quickAddCapturePanel;
}
