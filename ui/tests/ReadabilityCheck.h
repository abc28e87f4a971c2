// What a screenshot cannot be trusted to show a reviewer: text too faint against what is painted
// under it, and controls or texts drawn over one another. Both are computed from the rendered
// items' own colours and scene geometry. Main thread, on a window that has been laid out.
#pragma once

#include <QColor>
#include <QQuickWindow>
#include <QStringList>

namespace harbory::test {

// Each visible, enabled text whose colour reads below `minimum` contrast against the colour
// under its centre: the window's colour with every filled rectangle painted before the text
// composed over it, open popups and dialogs included. One line per text: its words, both
// colours and the ratio.
QStringList faintTexts(QQuickWindow* window, double minimum = 4.5);

// Each pair of visible texts, images and controls whose visible areas (after the clipping of
// their ancestors) cross by more than a pixel each way, when neither holds the other. Popups
// are left out: they are meant to cover the screen.
QStringList overlappingItems(QQuickWindow* window);

} // namespace harbory::test
