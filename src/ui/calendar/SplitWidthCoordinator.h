#pragma once

#include <optional>

// What the split view remembers of its trailing pane: the width to give it,
// kept from the user's drags and from window resizes, and whether a
// re-application is pending. It holds no widget; SmoothSplitView drives it.
class SplitWidthCoordinator
{
public:
    static constexpr double minimumTrailingWidth = 224;
    static constexpr double maximumTrailingWidth = 420;
    static constexpr double minimumLeadingWidth = 420;
    static constexpr double tolerance = 0.5;

    explicit SplitWidthCoordinator(double preferredTrailingWidth);

    // Where the divider may go: `proposed` raised to max(W - 420 - t, 420),
    // then lowered to W - 224 - t. In a view too narrow for both panes the
    // trailing minimum wins.
    static double constrainedDividerPosition(double splitWidth, double dividerThickness,
                                             double proposed);
    // A width clamped to 224...420; not a number gives 224.
    static double clampedTrailingWidth(double width);

    double trailingWidth() const { return m_trailingWidth; }
    bool isCollapsed() const { return m_isCollapsed; }
    bool hasAppliedInitialWidth() const { return m_hasAppliedInitialWidth; }
    bool isApplying() const { return m_isApplying; }

    // The divider position that gives the trailing pane its width, or none
    // while the view has no width. Marks an application in progress until
    // finishApplying().
    std::optional<double> beginApplying(double splitWidth, double dividerThickness);
    void finishApplying();
    // A pending application found its view gone.
    void abandonApplying() { m_isApplying = false; }

    // After any resize of the shown trailing pane. True when one
    // re-application must be scheduled: no width was applied yet, or the
    // pane left the bounds by more than the tolerance.
    bool trailingResized(double width);

    // Collapsing remembers the shown width first (once a width was applied),
    // so showing the pane again restores it.
    void collapse(std::optional<double> shownWidth);
    void expand() { m_isCollapsed = false; }
    // A new reset request: true when it is new. The preferred width replaces
    // the remembered one; a collapsed pane gets it when shown again.
    bool takeResetRequest(int request, double preferredTrailingWidth);
    void setLastResetRequest(int request) { m_lastResetRequest = request; }
    // The width to start with, as long as none was applied yet.
    void setInitialWidth(double width)
    {
        if (!m_hasAppliedInitialWidth)
            m_trailingWidth = width;
    }

private:
    bool scheduleApplication();

    double m_trailingWidth;
    int m_lastResetRequest = 0;
    bool m_isCollapsed = false;
    bool m_hasAppliedInitialWidth = false;
    bool m_isApplying = false;
};
