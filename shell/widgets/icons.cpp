/*
 * Supplies the command icons and the application icon. For commands it has a design for,
 * commandIcon wraps the design in a DrawnIconEngine, which scales the painter so a design written
 * in a 16 by 16 box fills any rectangle and device pixel ratio, and fades it when disabled. Other
 * commands fall back to a named theme icon, or to an empty icon. When no theme other than hicolor
 * is set, initIconTheme makes Adwaita the fallback theme if it is installed, so the theme names
 * can resolve. The designs share the palette constants and the helpers for pens, the page, text
 * lines, axes and the I-V curve.
 */
#include "shell/widgets/icons.h"

#include <QFileInfo>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <functional>

namespace {

using Drawing = std::function<void(QPainter&)>;  // draws in a 16 x 16 box

// An icon engine that draws a 16 x 16 design at any size and device ratio.
class DrawnIconEngine : public QIconEngine {
public:
    // The engine keeps only the drawing function; clone copies it into a new engine, and the
    // designs in this file hold no state beyond a captured bool.
    explicit DrawnIconEngine(Drawing drawing) : m_drawing(std::move(drawing)) {}

    // The painter's state is saved and restored because every design changes pens, brushes and
    // transforms. Mapping from the design box stretches with the rectangle: for a 32 x 24 rect, x
    // is scaled by 2 and y by 1.5. The icon state is ignored, so on and off look the same.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 16.0, rect.height() / 16.0);
        // Only Disabled differs: the same design at 35% opacity. Active and Selected look like
        // Normal.
        if (mode == QIcon::Disabled) painter->setOpacity(0.35);
        m_drawing(*painter);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // A transparent pixmap of exactly the requested size, with the design painted over all of
        // it.
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        // The pixmap holds size times scale device pixels but has a device pixel ratio of scale,
        // so painting over `size` in logical units fills it. At size 16 and scale 2 it is 32 x 32
        // pixels: the rectangle maps the design at 1:1 and the ratio doubles it.
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine* clone() const override { return new DrawnIconEngine(m_drawing); }

private:
    Drawing m_drawing;
};

// The shared palette; designs also use a few colours of their own inline, some of them
// translucent.
const QColor kInk(60, 60, 60);
const QColor kBlue(40, 100, 190);
const QColor kRed(200, 40, 40);
const QColor kPaper(252, 252, 252);
const QColor kGreen(40, 140, 70);

// Round caps and joins. The width is in design units, 1.2 by default, so strokes grow with the
// icon.
QPen pen(const QColor& c, qreal w = 1.2) {
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// A sheet with its top-right corner cut off from (10, 1.5) to (12.5, 4). The .5 coordinates centre
// 1-unit lines on pixel centres when the icon is 16 pixels.
void page(QPainter& p) {
    QPainterPath path;
    path.moveTo(3.5, 1.5);
    path.lineTo(10, 1.5);
    path.lineTo(12.5, 4);
    path.lineTo(12.5, 14.5);
    path.lineTo(3.5, 14.5);
    path.closeSubpath();
    p.setPen(pen(kInk, 1));
    p.setBrush(kPaper);
    p.drawPath(path);
}

void textLines(QPainter& p, qreal x0, qreal x1, qreal y0, int n) {
    p.setPen(pen(kInk.lighter(150), 1));
    // The lines are spaced 2 units apart from y0: with y0 7.5 and n 3 they fall at 7.5, 9.5 and
    // 11.5.
    for (int i = 0; i < n; ++i) p.drawLine(QPointF(x0, y0 + 2 * i), QPointF(x1, y0 + 2 * i));
}

void axes(QPainter& p) {
    // The y axis runs along x 2.5 and the x axis along y 13.5, meeting at (2.5, 13.5); the graph
    // designs draw over them.
    p.setPen(pen(kInk, 1));
    p.drawLine(QPointF(2.5, 1.5), QPointF(2.5, 13.5));
    p.drawLine(QPointF(2.5, 13.5), QPointF(14.5, 13.5));
}

// An illuminated I-V characteristic: flat, then falling at the knee.
QPainterPath ivCurve() {
    // Shared by the graph, PV-performance and fit designs, so all three show the same curve.
    QPainterPath path;
    path.moveTo(3, 4);
    path.lineTo(9, 4.5);
    path.cubicTo(11.5, 5, 12.5, 8, 13.5, 12.5);
    return path;
}

Drawing drawingFor(Cmd cmd) {
    // Commands without a design get an empty Drawing, which commandIcon tests to fall back to the
    // theme.
    switch (cmd) {
        case Cmd::FileNew:
            return [](QPainter& p) { page(p); };
        case Cmd::FileOpen:
            return [](QPainter& p) {
                p.setPen(pen(kInk, 1));
                p.setBrush(QColor(230, 190, 90));
                // The folder's back, then a lighter front slanted forward over it.
                p.drawRect(QRectF(1.5, 4.5, 13, 9));
                p.setBrush(QColor(245, 215, 120));
                QPolygonF lid(
                    {QPointF(3.5, 7.5), QPointF(15, 7.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5)});
                p.drawPolygon(lid);
            };
        case Cmd::FileSave:
            return [](QPainter& p) {
                p.setPen(pen(kInk, 1));
                p.setBrush(kBlue);
                // A blue disk with a paper label at the top and a grey shutter at the bottom.
                p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
                p.setBrush(kPaper);
                p.drawRect(QRectF(4.5, 1.5, 7, 5));
                p.setBrush(QColor(220, 220, 220));
                p.drawRect(QRectF(4.5, 9.5, 7, 5));
            };
        case Cmd::EditCopy:
            return [](QPainter& p) {
                p.setPen(pen(kInk, 1));
                p.setBrush(kPaper);
                // The second sheet, drawn later, overlaps the first; its text lines lie on the
                // front sheet only, from x 8.5 to 12.5.
                p.drawRect(QRectF(1.5, 1.5, 8, 10));
                p.drawRect(QRectF(6.5, 4.5, 8, 10));
                textLines(p, 8.5, 12.5, 7.5, 3);
            };
        case Cmd::EditPaste:
            return [](QPainter& p) {
                p.setPen(pen(kInk, 1));
                p.setBrush(QColor(200, 160, 100));
                // A board with paper over its lower right and a grey clip across the board's top
                // edge.
                p.drawRoundedRect(QRectF(2.5, 2.5, 10, 12), 1, 1);
                p.setBrush(kPaper);
                p.drawRect(QRectF(5.5, 5.5, 9, 9));
                p.setBrush(QColor(150, 150, 150));
                p.drawRect(QRectF(5.5, 1.5, 4, 2));
            };
        case Cmd::EditUndo:
        case Cmd::EditRedo: {
            // The braces give `undo` a scope of its own inside the switch.
            const bool undo = cmd == Cmd::EditUndo;
            return [undo](QPainter& p) {
                if (!undo) {
                    // Redo mirrors the undo arrow about the vertical centre: translating by 16 and
                    // then scaling x by -1 maps x to 16 - x, so the arrow tip at x 1 lands at x
                    // 15.
                    p.translate(16, 0);
                    p.scale(-1, 1);
                }
                QPainterPath path;
                path.moveTo(4, 6);
                path.lineTo(10, 6);
                path.cubicTo(14, 6, 14, 13, 10, 13);
                path.lineTo(6, 13);
                p.setPen(pen(kBlue, 1.8));
                p.setBrush(Qt::NoBrush);
                p.drawPath(path);
                p.setBrush(kBlue);
                p.setPen(Qt::NoPen);
                p.drawPolygon(QPolygonF({QPointF(1, 6), QPointF(5.5, 2), QPointF(5.5, 10)}));
            };
        }
        case Cmd::ToggleConsole:
            return [](QPainter& p) {
                p.setPen(pen(kInk, 1));
                p.setBrush(QColor(40, 40, 40));
                p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1, 1);
                // A light prompt chevron and cursor bar on a dark screen.
                p.setPen(pen(QColor(220, 220, 220), 1.3));
                p.drawPolyline(QPolygonF({QPointF(4, 6), QPointF(6.5, 8), QPointF(4, 10)}));
                p.drawLine(QPointF(8, 10.5), QPointF(11.5, 10.5));
            };
        case Cmd::ToggleOutput:
            return [](QPainter& p) {
                p.setPen(pen(kInk, 1));
                // A window with a blue title bar and text lines; document_windows also uses it as
                // the spreadsheet fallback.
                p.setBrush(kPaper);
                p.drawRect(QRectF(1.5, 1.5, 13, 13));
                p.setBrush(kBlue);
                p.drawRect(QRectF(1.5, 1.5, 13, 3));
                textLines(p, 3.5, 12.5, 7.5, 3);
            };
        case Cmd::ImportAscii:
        case Cmd::ImportAsciiDialog: {
            // Both imports share the page with a green arrow pointing into it; the dialog variant
            // adds a small box in the lower right.
            const bool dialog = cmd == Cmd::ImportAsciiDialog;
            return [dialog](QPainter& p) {
                page(p);
                textLines(p, 5.5, 10.5, 5.5, 4);
                p.setPen(pen(kGreen, 1.8));
                p.drawLine(QPointF(1, 11), QPointF(7, 11));
                p.setPen(Qt::NoPen);
                p.setBrush(kGreen);
                p.drawPolygon(QPolygonF({QPointF(9, 11), QPointF(6, 8), QPointF(6, 14)}));
                if (dialog) {
                    p.setPen(pen(kInk, 1));
                    p.setBrush(QColor(230, 230, 230));
                    p.drawRect(QRectF(10.5, 10.5, 5, 5));
                    p.drawLine(QPointF(11.5, 12.5), QPointF(14.5, 12.5));
                }
            };
        }
        case Cmd::ViewGraph:
            return [](QPainter& p) {
                p.setPen(pen(kInk, 1));
                p.setBrush(kPaper);
                // A framed plot whose border sits half a unit inside the design box, with axes and
                // the curve inside it.
                p.drawRect(QRectF(0.5, 0.5, 15, 15));
                axes(p);
                p.setPen(pen(kRed, 1.4));
                p.setBrush(Qt::NoBrush);
                p.drawPath(ivCurve());
            };
        case Cmd::ViewSemiLog:
            return [](QPainter& p) {
                axes(p);
                // A straight diode line through the measured points.
                p.setPen(pen(kGreen, 1.4));
                // The line climbs from (3, 13) to (15, 2), and the squares below sit near it.
                p.drawLine(QPointF(3, 13), QPointF(15, 2));
                p.setPen(Qt::NoPen);
                p.setBrush(kBlue);
                for (const QPointF& c : {QPointF(4.5, 12), QPointF(7.5, 9.5), QPointF(10.5, 6.5),
                                         QPointF(13, 4.5)})
                    p.drawRect(QRectF(c.x() - 1.3, c.y() - 1.3, 2.6, 2.6));
            };
        case Cmd::ViewResiduals:
            return [](QPainter& p) {
                axes(p);
                p.setPen(pen(kInk, 1));
                p.drawLine(QPointF(2, 8.5), QPointF(15.5, 8.5));
                p.setPen(Qt::NoPen);
                p.setBrush(kBlue);
                // Each square is centred on ys[k]; the centres alternate above and below the zero
                // line at y 8.5, with x steps of 2.2 units from 3.2.
                const qreal ys[] = {6, 11, 7.5, 10, 5.5, 9.5};
                for (int k = 0; k < 6; ++k) p.drawRect(QRectF(3.2 + 2.2 * k, ys[k] - 1.2, 2.4, 2.4));
            };
        case Cmd::ViewPvPerformances:
            return [](QPainter& p) {
                axes(p);
                p.setPen(pen(kRed, 1.4));
                p.setBrush(Qt::NoBrush);
                p.drawPath(ivCurve());
                // The maximum-power rectangle under the knee.
                p.setPen(pen(kGreen, 1));
                p.setBrush(QColor(40, 140, 70, 60));
                // The rectangle runs from the y axis at x 2.5 to x 11 and from y 5 down to the x
                // axis at 13.5. Its top-right corner (11, 5) is where the yellow dot marks the
                // maximum-power point.
                p.drawRect(QRectF(2.5, 5, 8.5, 8.5));
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(230, 170, 0));
                p.drawEllipse(QPointF(11, 5), 1.8, 1.8);
            };
        case Cmd::FitCurve:
            return [](QPainter& p) {
                axes(p);
                p.setPen(pen(kRed, 1.3));
                p.setBrush(Qt::NoBrush);
                p.drawPath(ivCurve());
                p.setPen(Qt::NoPen);
                p.setBrush(kBlue);
                // Measured points scattered on either side of the fitted curve, as 2-unit squares
                // centred on each point.
                const QPointF pts[] = {{4, 3.5}, {7, 5}, {10, 4.8}, {12, 7}, {13, 10.5}};
                for (const QPointF& pt : pts) p.drawRect(QRectF(pt - QPointF(1, 1), QSizeF(2, 2)));
            };
        case Cmd::AutoScale:
            return [](QPainter& p) {
                p.setPen(pen(kInk, 1));
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(3.5, 3.5, 9, 9));
                p.setPen(pen(kBlue, 1.4));
                const QPointF c(8, 8);
                // Each line runs from a corner of the design box 45% of the way towards the centre
                // (8, 8). From (1, 1) that ends at 1 + 7 * 0.45 = 4.15, just inside the frame
                // drawn from 3.5 to 12.5.
                const QPointF corners[] = {{1, 1}, {15, 1}, {1, 15}, {15, 15}};
                for (const QPointF& k : corners) {
                    const QPointF in = c + (k - c) * 0.45;
                    p.drawLine(k, in);
                }
            };
        case Cmd::ZoomIn:
        case Cmd::ZoomOut: {
            // Both share the lens and its handle. The horizontal bar alone reads as minus; ZoomIn
            // adds the vertical bar for plus.
            const bool in = cmd == Cmd::ZoomIn;
            return [in](QPainter& p) {
                p.setPen(pen(kInk, 1.4));
                p.setBrush(kPaper);
                p.drawEllipse(QPointF(6.5, 6.5), 5, 5);
                p.setPen(pen(kInk, 2.4));
                p.drawLine(QPointF(10.2, 10.2), QPointF(14.5, 14.5));
                p.setPen(pen(kBlue, 1.4));
                p.drawLine(QPointF(4, 6.5), QPointF(9, 6.5));
                if (in) p.drawLine(QPointF(6.5, 4), QPointF(6.5, 9));
            };
        }
        case Cmd::AddText:
            return [](QPainter& p) {
                QFont f = p.font();
                // The pixel size is in design units, so the letter scales with the icon. "Serif"
                // is a generic family that the font system resolves.
                f.setPixelSize(13);
                f.setBold(true);
                f.setFamily(QStringLiteral("Serif"));
                p.setFont(f);
                p.setPen(kInk);
                p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("A"));
            };
        case Cmd::AddLine:
            return [](QPainter& p) {
                p.setPen(pen(kInk, 1.5));
                // A diagonal segment with a blue handle at each end.
                p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
                p.setBrush(kBlue);
                p.setPen(pen(kInk, 0.8));
                p.drawEllipse(QPointF(2.5, 13.5), 1.5, 1.5);
                p.drawEllipse(QPointF(13.5, 2.5), 1.5, 1.5);
            };
        case Cmd::AddRectangle:
            return [](QPainter& p) {
                p.setPen(pen(kInk, 1.4));
                // A translucent blue fill: alpha 50 of 255.
                p.setBrush(QColor(40, 100, 190, 50));
                p.drawRect(QRectF(2, 4, 12, 8));
            };
        case Cmd::AddEllipse:
            return [](QPainter& p) {
                p.setPen(pen(kInk, 1.4));
                p.setBrush(QColor(40, 100, 190, 50));
                p.drawEllipse(QRectF(1.5, 3.5, 13, 9));
            };
        case Cmd::GraphOptions:
            return [](QPainter& p) {
                p.setPen(pen(kInk, 1));
                p.setBrush(kPaper);
                p.drawRect(QRectF(1.5, 1.5, 13, 13));
                // Three slider rows at y 4.5, 8 and 11.5. Their knobs sit at x 5.5, 9.5 and 7.5,
                // so they do not line up.
                for (int i = 0; i < 3; ++i) {
                    const qreal y = 4.5 + 3.5 * i;
                    p.setPen(pen(kInk.lighter(150), 1.2));
                    p.drawLine(QPointF(3.5, y), QPointF(12.5, y));
                    p.setPen(pen(kInk, 0.8));
                    p.setBrush(kBlue);
                    const qreal x = i == 1 ? 9.5 : (i == 0 ? 5.5 : 7.5);
                    p.drawRect(QRectF(x - 1.2, y - 1.5, 2.4, 3));
                }
            };
        default:
            return {};
    }
}

}  // namespace

void initIconTheme() {
    // Does nothing when a real theme is set. With no theme or only hicolor, Adwaita becomes the
    // fallback theme, but only if its index.theme exists in one of the search paths.
    const QString theme = QIcon::themeName();
    if (!theme.isEmpty() && theme != QLatin1String("hicolor")) return;
    for (const QString& dir : QIcon::themeSearchPaths()) {
        if (QFileInfo::exists(dir + QStringLiteral("/Adwaita/index.theme"))) {
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
            return;
        }
    }
}

QString commandIconThemeName(Cmd cmd) {
    // Names from the freedesktop icon naming specification; commands without a standard name get
    // an empty string.
    switch (cmd) {
        case Cmd::FileNew:
            return QStringLiteral("document-new");
        case Cmd::FileOpen:
            return QStringLiteral("document-open");
        case Cmd::FileSave:
            return QStringLiteral("document-save");
        case Cmd::FileSaveAs:
            return QStringLiteral("document-save-as");
        case Cmd::Print:
            return QStringLiteral("document-print");
        case Cmd::PrintPreview:
            return QStringLiteral("document-print-preview");
        case Cmd::FileClose:
            return QStringLiteral("window-close");
        case Cmd::AppExit:
            return QStringLiteral("application-exit");
        case Cmd::EditCopy:
            return QStringLiteral("edit-copy");
        case Cmd::EditPaste:
            return QStringLiteral("edit-paste");
        case Cmd::EditUndo:
            return QStringLiteral("edit-undo");
        case Cmd::EditRedo:
            return QStringLiteral("edit-redo");
        case Cmd::ToggleConsole:
            return QStringLiteral("utilities-terminal");
        case Cmd::ZoomIn:
            return QStringLiteral("zoom-in");
        case Cmd::ZoomOut:
            return QStringLiteral("zoom-out");
        case Cmd::AutoScale:
            return QStringLiteral("zoom-fit-best");
        case Cmd::HelpContents:
            return QStringLiteral("help-contents");
        case Cmd::About:
            return QStringLiteral("help-about");
        default:
            return QString();
    }
}

QIcon commandIcon(Cmd cmd) {
    // The program's own drawings first: they all look alike, and an enabled
    // one is plainly darker than a disabled one (a theme's pale legacy icons
    // looked disabled beside them). The theme serves the other commands.
    if (Drawing drawing = drawingFor(cmd)) return QIcon(new DrawnIconEngine(std::move(drawing)));
    // Only commands without a design reach this point. The name is used only when the current or
    // fallback theme has that icon; otherwise the icon is empty.
    const QString name = commandIconThemeName(cmd);
    if (!name.isEmpty() && QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    return QIcon();
}

QIcon applicationIcon() {
    // An installed theme icon under the program's name wins. Otherwise a drawn badge is used: a
    // dark rounded square with grid lines and the curve.
    if (QIcon::hasThemeIcon(QStringLiteral("junctiometer")))
        return QIcon::fromTheme(QStringLiteral("junctiometer"));
    return QIcon(new DrawnIconEngine([](QPainter& p) {
        p.setPen(pen(kInk, 0.8));
        p.setBrush(QColor(30, 60, 120));
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 2.5, 2.5);
        // Cell grid lines.
        p.setPen(pen(QColor(120, 160, 220), 0.6));
        // Three grid lines at x 0.5 + 3.75i, that is 4.25, 8 and 11.75, splitting the badge into
        // four columns.
        for (int i = 1; i < 4; ++i)
            p.drawLine(QPointF(0.5 + 3.75 * i, 1), QPointF(0.5 + 3.75 * i, 15));
        // The I-V characteristic in warm yellow.
        p.setPen(pen(QColor(255, 200, 40), 1.8));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(2, 4);
        path.lineTo(9, 4.5);
        // This curve ends lower, at (13.8, 13) instead of ivCurve's (13.5, 12.5), and is drawn
        // with a thicker pen.
        path.cubicTo(11.5, 5, 12.5, 8, 13.8, 13);
        p.drawPath(path);
    }));
}
