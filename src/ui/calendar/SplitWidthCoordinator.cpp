#include "ui/calendar/SplitWidthCoordinator.h"

#include <algorithm>
#include <cmath>

SplitWidthCoordinator::SplitWidthCoordinator(double preferredTrailingWidth)
    : m_trailingWidth(preferredTrailingWidth)
{}

double SplitWidthCoordinator::constrainedDividerPosition(double splitWidth, double dividerThickness,
                                                         double proposed)
{
    const double lower =
        std::max(splitWidth - maximumTrailingWidth - dividerThickness, minimumLeadingWidth);
    const double upper = splitWidth - minimumTrailingWidth - dividerThickness;
    return std::min(std::max(proposed, lower), upper);
}

double SplitWidthCoordinator::clampedTrailingWidth(double width)
{
    if (std::isnan(width) || width < minimumTrailingWidth)
        return minimumTrailingWidth;
    return std::min(width, maximumTrailingWidth);
}

std::optional<double> SplitWidthCoordinator::beginApplying(double splitWidth,
                                                           double dividerThickness)
{
    if (splitWidth <= 0)
        return std::nullopt;
    m_isApplying = true;
    return std::max(0.0, splitWidth - clampedTrailingWidth(m_trailingWidth) - dividerThickness);
}

void SplitWidthCoordinator::finishApplying()
{
    m_hasAppliedInitialWidth = true;
    m_isApplying = false;
}

bool SplitWidthCoordinator::trailingResized(double width)
{
    if (m_isCollapsed || width <= 0)
        return false;
    if (!m_hasAppliedInitialWidth)
        return scheduleApplication();
    const double clamped = clampedTrailingWidth(width);
    m_trailingWidth = clamped;
    if (std::abs(width - clamped) <= tolerance)
        return false;
    return scheduleApplication();
}

// The flag keeps the resizes an application causes, and any further resize
// before it runs, from scheduling a second one.
bool SplitWidthCoordinator::scheduleApplication()
{
    if (m_isApplying)
        return false;
    m_isApplying = true;
    return true;
}

void SplitWidthCoordinator::collapse(std::optional<double> shownWidth)
{
    // A pane never given a width has none the user chose.
    if (m_hasAppliedInitialWidth && shownWidth && *shownWidth > 0)
        m_trailingWidth = clampedTrailingWidth(*shownWidth);
    m_isCollapsed = true;
}

bool SplitWidthCoordinator::takeResetRequest(int request, double preferredTrailingWidth)
{
    if (request == m_lastResetRequest)
        return false;
    m_lastResetRequest = request;
    m_trailingWidth = preferredTrailingWidth;
    return true;
}
