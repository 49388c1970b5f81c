#pragma once
// Where graph windows open: they cascade from one rectangle kept for the whole
// program. The rectangle starts at the client area's top-left + 20 pixels with
// a third of the client width and height; each new graph window opens 60
// pixels right of and below the rectangle's corner, with its size, and the
// rectangle moves 20 pixels down and right. It starts again when it is empty
// or smaller than 320 x 240, and when the next window would open outside the
// client area.

#include <QRect>
#include <QSize>

class GraphCascade {
public:
    // The rectangle of the next graph window in a client area of `client`.
    QRect next(const QSize& client);
    void reset() { m_rect = QRect(); }
    QRect current() const { return m_rect; }

    // The program's cascade.
    static GraphCascade& shared();

private:
    QRect m_rect;
};
