/*
 * Pure geometry and policy functions for the shell's windows, taking sizes and flags and returning
 * rectangles, actions, captions or file lists. toolWindowRect and fractionsOf are inverses: one
 * turns saved fractions into a rectangle, the other turns a rectangle back into fractions, and
 * both need a main window of at least 320 x 240. The rest decide captions, close behaviour,
 * datasheet frame placement and which dropped files are opened.
 */
#include "shell/window_rules.h"

#include <QString>
#include <algorithm>
#include <cmath>

bool isValidPlacement(const WindowFractions& f) {
    // The negated test also rejects NaN, which fails every comparison.
    for (double v : f)
        if (!(v >= 0.0 && v <= 1.0)) return false;
    return f[2] > f[0] + 0.05 && f[3] > f[1] + 0.05;
}

bool canPlaceByFractions(const QSize& mainSize) {
    return mainSize.width() >= 320 && mainSize.height() >= 240;
}

QRect toolWindowRect(const QSize& mainSize, const QSize& ownSize, const WindowFractions& saved,
                     bool wholeRect) {
    if (canPlaceByFractions(mainSize) && isValidPlacement(saved)) {
        // Worked example: main 1000 x 800 with {0.5, 0.25, 0.9, 0.75} gives left 500, top 200,
        // right 900, bottom 600, so the whole rectangle is 400 x 400.
        const int left = static_cast<int>(std::lround(saved[0] * mainSize.width()));
        const int top = static_cast<int>(std::lround(saved[1] * mainSize.height()));
        if (!wholeRect) return QRect(QPoint(left, top), ownSize);
        const int right = static_cast<int>(std::lround(saved[2] * mainSize.width()));
        const int bottom = static_cast<int>(std::lround(saved[3] * mainSize.height()));
        // QRect's right and bottom are inclusive, hence the -1; fractionsOf adds the 1 back.
        return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    }
    // Fallback example: main 1000 x 800 and own 460 x 220 give x = 984 - 460 = 524 and y = 400 -
    // 32 = 368.
    const int right = mainSize.width() - 16;
    const int top = mainSize.height() / 2 - 32;
    return QRect(QPoint(right - ownSize.width(), top), ownSize);
}

bool fractionsOf(const QSize& mainSize, const QRect& window, WindowFractions& out) {
    if (!canPlaceByFractions(mainSize)) return false;
    const double w = mainSize.width();
    const double h = mainSize.height();
    // For the rectangle (500,200)-(899,599) in 1000 x 800 this yields {0.5, 0.25, 0.9, 0.75}
    // again.
    out = {window.left() / w, window.top() / h, (window.right() + 1) / w,
           (window.bottom() + 1) / h};
    return true;
}

bool isGraphFrame(FrameKind kind) {
    return kind == FrameKind::Graph || kind == FrameKind::Residuals || kind == FrameKind::SemiLog;
}

FrameCloseAction closeActionFor(FrameKind kind, bool dataVisible, bool fitVisible,
                                bool graphVisible) {
    switch (kind) {
        case FrameKind::Data:
            return graphVisible ? FrameCloseAction::Hide : FrameCloseAction::CloseDocument;
        case FrameKind::Fit:
            return (dataVisible || graphVisible) ? FrameCloseAction::Hide
                                                 : FrameCloseAction::CloseDocument;
        case FrameKind::Graph:
            return dataVisible ? FrameCloseAction::HideAndShowData
                               : FrameCloseAction::CloseDocument;
        case FrameKind::Residuals:
        case FrameKind::SemiLog:
            return FrameCloseAction::CloseWindow;
    }
    (void)fitVisible;
    // Reached only for a value that is none of the listed kinds.
    return FrameCloseAction::CloseDocument;
}

QString frameCaption(FrameKind kind, const QString& documentTitle) {
    QString title = documentTitle;
    while (title.endsWith(u'*')) title.chop(1);
    switch (kind) {
        case FrameKind::Data:
            return title + QStringLiteral(" : Datasheet");
        case FrameKind::Fit:
            return title + QStringLiteral(" : Datasheet (Fit)");
        case FrameKind::Graph:
            return title + QStringLiteral(" : Graph");
        case FrameKind::Residuals:
            return title + QStringLiteral(" : Residuals");
        case FrameKind::SemiLog:
            return title + QStringLiteral(" : Semi-log |I|");
    }
    return title;
}

QSize datasheetFrameSize(const QSize& grid, int captionOffset) {
    // Example: a 400 x 300 grid with offset 20 gives 440 x 340.
    return grid + QSize(2 * captionOffset, 2 * captionOffset);
}

QPoint datasheetFramePosition(const QRect& remembered, int captionOffset) {
    // Only the top is tested: a remembered rectangle at (50, 0) still opens at (offset, offset).
    const QPoint origin = remembered.top() != 0 ? remembered.topLeft() : QPoint(0, 0);
    return origin + QPoint(captionOffset, captionOffset);
}

QStringList droppedFilesToOpen(const QStringList& files, int openDocuments) {
    // Room is counted before the length filter, so a skipped name still uses a slot: with 14
    // documents open only the first two files are looked at, and if the first has 3 characters
    // just one opens. With 16 or more open, nothing does.
    const int room = std::max(0, 16 - openDocuments);
    QStringList out;
    for (qsizetype i = 0; i < files.size() && i < room; ++i) {
        const qsizetype n = files[i].size();
        if (n >= 5 && n <= 254) out << files[i];
    }
    return out;
}
