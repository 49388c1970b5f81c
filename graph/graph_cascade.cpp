/*
 * Hands out cascading window rectangles from one lazily created GraphCascade, whose rectangle
 * persists between calls.
 */
#include "graph/graph_cascade.h"

QRect GraphCascade::next(const QSize& client) {
    const bool tooSmall = m_rect.isEmpty() || m_rect.width() < 320 || m_rect.height() < 240;
    const bool outside =
        m_rect.left() + 60 >= client.width() - 40 || m_rect.top() + 60 >= client.height() - 40;
    if (tooSmall || outside)
        m_rect = QRect(QPoint(20, 20), QSize(client.width() / 3, client.height() / 3));
    // The returned frame is the rectangle before the 20-pixel step, offset by 60 pixels.
    const QRect frame(m_rect.topLeft() + QPoint(60, 60), m_rect.size());
    m_rect.translate(20, 20);
    return frame;
}

GraphCascade& GraphCascade::shared() {
    static GraphCascade cascade;
    return cascade;
}
