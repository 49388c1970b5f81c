/*
 * Edits the texts, lines and rectangles or ellipses drawn on a document's graph through small
 * modal dialogs, each bound to one item by its index. Each dialog is built from an
 * AnnotationDialogContext that supplies the graph, the document, a repaint callback, the view
 * rectangle with the click point for placement, and optional font and colour choosers. The
 * constructor checks the index against the graph's counts and PL_MAX_ITEMS; every later action is
 * skipped when that check failed. Controls are loaded from the item. Colour, font and orientation
 * changes on the text dialog are written at once, while the geometry dialogs write on Apply or OK;
 * each write marks the document modified and repaints.
 */
#include "graph/widgets/annotation_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/document.h"
#include "graph/graph_interaction.h"
#include "platform/qt_plot_surface.h"
#include "platform/widgets/qt_user_dialogs.h"

namespace {

// The edit accepts at most this many characters, so a typed text stays within kTextStoreLimit;
// accept() still checks the stored limit itself.
constexpr int kTextEditLimit = 249;   // characters the text edit takes
constexpr int kTextStoreLimit = 254;  // longer texts are not stored

// Orientations as stored, by button: "0°", "90°", "270°".
constexpr int kOrientations[3] = {0, 9, 39};

// Reverses kOrientations to a button index: 0 gives 0, 9 gives 1, and any other stored value
// selects the last button.
int orientationIndex(int32_t orientation) {
    if (orientation == 0) return 0;
    return orientation == 9 ? 1 : 2;
}

// Either part may be absent: a context without a document only repaints, and one without a repaint
// callback only sets the flag.
void markModified(const AnnotationDialogContext& c) {
    if (c.doc != nullptr) c.doc->setModifiedFlag(true);
    if (c.repaint) c.repaint();
}

// Returns null for a missing group or an id with no button, so the accessors stay usable on a
// dialog whose item was out of range.
QRadioButton* buttonOf(QButtonGroup* group, int id) {
    return group ? qobject_cast<QRadioButton*>(group->button(id)) : nullptr;
}

// The picture of an arrow head beside the head-type buttons.
QIcon headIcon(bool filled) {
    QPixmap pixmap(24, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.2));
    p.drawLine(QPointF(2, 6), QPointF(21, 6));
    QPainterPath head;
    head.moveTo(14, 2);
    head.lineTo(22, 6);
    head.lineTo(14, 10);
    if (filled) {
        head.closeSubpath();
        p.setBrush(Qt::black);
        p.drawPath(head);
    } else {
        p.setBrush(Qt::NoBrush);
        p.drawPath(head);
    }
    return QIcon(pixmap);
}

// OK, Cancel and (for the property dialogs) Apply.
QDialogButtonBox* dialogButtons(QDialog* dialog, QPushButton** apply) {
    auto* box = new QDialogButtonBox(dialog);
    box->addButton(QDialogButtonBox::Ok)->setText(QObject::tr("&OK"));
    box->addButton(QDialogButtonBox::Cancel)->setText(QObject::tr("&Cancel"));
    if (apply != nullptr) {
        *apply = box->addButton(QDialogButtonBox::Apply);
        (*apply)->setText(QObject::tr("&Apply"));
    }
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

// adjustSize() comes first so frameGeometry() holds the laid-out size that the position is
// computed from; an empty view rectangle leaves the placement to Qt.
void place(QDialog* dialog, const AnnotationDialogContext& c) {
    if (c.viewRect.isEmpty()) return;
    dialog->adjustSize();
    dialog->move(annotationDialogPosition(dialog->frameGeometry().size(), c.viewRect, c.click));
}

}  // namespace

// Puts the dialog's top-left at the click, pulls it back so its far edges stay inside the view,
// then pushes it right and down so it never starts before the view's left or top edge. Example:
// view at (100, 50) sized 400 by 300, click (350, 280), size 200 by 100: start (450, 330); 650
// exceeds 500 so x becomes 300; 430 exceeds 350 so y becomes 250. A dialog larger than the view
// ends at the view's top-left.
QPoint annotationDialogPosition(QSize size, const QRect& view, QPoint click) {
    QPoint at = view.topLeft() + click;
    if (at.x() + size.width() > view.left() + view.width()) {
        at.setX(view.left() + view.width() - size.width());
    }
    if (at.y() + size.height() > view.top() + view.height()) {
        at.setY(view.top() + view.height() - size.height());
    }
    at.setX(std::max(at.x(), view.left()));
    at.setY(std::max(at.y(), view.top()));
    return at;
}

// Style byte: high nibble 0x10 means bold, bit 0x01 italic, bit 0x02 underline. An empty face
// keeps the default family, and a size outside 1 to 500 keeps the default point size.
QFont fontFromFields(const pl_font& f) {
    QFont font;
    const QString face = QString::fromStdU16String(pl_field_text(f.face, PL_FACE_LEN));
    if (!face.isEmpty()) font.setFamily(face);
    if (f.size > 0 && f.size <= 500) font.setPointSize(f.size);
    font.setWeight((f.style & 0xF0) == 0x10 ? QFont::Bold : QFont::Normal);
    font.setItalic((f.style & 0x01) != 0);
    font.setUnderline((f.style & 0x02) != 0);
    return font;
}

// The family is cut to PL_FACE_LEN - 1 characters after the field is zeroed, so the last element
// stays a terminator. A font given in pixels reports no point size; the rounded fractional size is
// tried next, and if that is not positive the stored size is left as it was. Courier 14 bold
// italic gives size 14 and style 0x11.
void fontToFields(const QFont& font, pl_font& f) {
    const QString face = font.family().left(PL_FACE_LEN - 1);
    std::fill(std::begin(f.face), std::end(f.face), u'\0');
    std::copy_n(reinterpret_cast<const char16_t*>(face.utf16()), face.size(), f.face);
    int points = font.pointSize();
    if (points <= 0) points = qRound(font.pointSizeF());
    if (points > 0) f.size = points;
    f.style = static_cast<uint8_t>((font.weight() == QFont::Bold ? 0x10 : 0) |
                                   (font.italic() ? 0x01 : 0) | (font.underline() ? 0x02 : 0));
}

// ---------------------------------------------------------------------------
// TextAnnotationDialog

TextAnnotationDialog::TextAnnotationDialog(const AnnotationDialogContext& context, int index, QWidget* parent)
    : QDialog(parent), m_context(context) {
    setWindowTitle(tr("Text"));
    setObjectName(QStringLiteral("textDialog"));
    // A negative index asks for a new text placed in the slot just past the count, usable only
    // while that slot is below PL_MAX_ITEMS; an existing index must be below both the count and
    // PL_MAX_ITEMS.
    plot_t* plot = context.graph ? &context.graph->image : nullptr;
    if (plot != nullptr) {
        const int count = plot->text_count;
        if (index < 0) {
            m_new = true;
            m_index = count;
            m_usable = count >= 0 && count < PL_MAX_ITEMS;
        } else {
            m_index = index;
            m_usable = index < count && index < PL_MAX_ITEMS;
        }
    }

    m_label = new QLabel(tr("Text:"), this);
    m_edit = new QLineEdit(this);
    m_edit->setMaxLength(kTextEditLimit);
    m_edit->setMinimumWidth(280);
    m_label->setBuddy(m_edit);
    m_color = new ColorComboBox(this);
    m_color->setChooser(context.chooseColor);
    auto* colorLabel = new QLabel(tr("Color:"), this);
    colorLabel->setBuddy(m_color);
    m_font = new QPushButton(tr("Font..."), this);
    m_font->setAutoDefault(false);

    auto* orientationBox = new QGroupBox(tr("Orientation"), this);
    auto* orientationLayout = new QHBoxLayout(orientationBox);
    m_orientation = new QButtonGroup(this);
    const QString captions[3] = {QStringLiteral("0°"), QStringLiteral("90°"),
                                 QStringLiteral("270°")};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(captions[i], orientationBox);
        m_orientation->addButton(b, i);
        orientationLayout->addWidget(b);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    auto* row = new QHBoxLayout;
    row->addWidget(colorLabel);
    row->addWidget(m_color);
    row->addStretch();
    row->addWidget(m_font);
    layout->addLayout(row);
    layout->addWidget(orientationBox);
    layout->addWidget(dialogButtons(this, nullptr));

    // An unusable index leaves the controls empty and unconnected, so the dialog only closes.
    if (!m_usable) return;
    const pl_text& t = item();
    // An existing text whose owner is 1 or more keeps its text, colour and orientation fixed; only
    // the font button stays active for it.
    m_report = !m_new && t.owner >= 1;
    if (!m_new) m_edit->setText(QString::fromStdU16String(pl_field_text(t.text, PL_TEXT_LEN)));
    m_color->setColor(t.font.color);
    m_orientation->button(orientationIndex(t.font.orientation))->setChecked(true);
    if (m_report) {
        m_edit->setEnabled(false);
        m_color->setEnabled(false);
        for (QAbstractButton* b : m_orientation->buttons()) b->setEnabled(false);
    }
    // Colour, font and orientation are written to the item as soon as they are chosen, not held
    // until OK, so Cancel does not undo them.
    connect(m_color, &ColorComboBox::colorChosen, this, &TextAnnotationDialog::applyColor);
    connect(m_font, &QPushButton::clicked, this, &TextAnnotationDialog::chooseFont);
    connect(m_orientation, &QButtonGroup::idClicked, this,
            [this](int id) { applyOrientation(kOrientations[std::clamp(id, 0, 2)]); });
    m_edit->setFocus();
    place(this, context);
}

pl_text& TextAnnotationDialog::item() const {
    return m_context.graph->image.texts[m_index];
}

QRadioButton* TextAnnotationDialog::orientationButton(int which) const {
    return buttonOf(m_orientation, which);
}

// Settings chosen for a new text are written into texts[count] before it is counted, so the
// document is left unmodified until accept() adds it.
void TextAnnotationDialog::changed() {
    // The slot of a text not yet added is not part of the graph.
    if (m_new) {
        if (m_context.repaint) m_context.repaint();
        return;
    }
    markModified(m_context);
}

void TextAnnotationDialog::applyColor(pl_rgb color) {
    if (!m_usable) return;
    item().font.color = color;
    changed();
}

// The context's chooser is preferred; without one the program's font dialog is used on a copy of
// the current font. A cancelled choice changes nothing.
void TextAnnotationDialog::chooseFont() {
    if (!m_usable) return;
    const QFont current = fontFromFields(item().font);
    std::optional<QFont> chosen;
    if (m_context.chooseFont) {
        chosen = m_context.chooseFont(current, this);
    } else {
        QFont font = current;
        if (currentUserDialogs().chooseFont(this, font)) chosen = font;
    }
    if (!chosen) return;
    // The view builds the font object from the fields when it paints.
    fontToFields(*chosen, item().font);
    changed();
}

void TextAnnotationDialog::applyOrientation(int orientation) {
    if (!m_usable || m_report) return;
    item().font.orientation = orientation;
    changed();
}

// Measures the text with the item's font on a 1 by 1 scratch image, which exists only to give the
// painter a surface. Escapement is zeroed so the extent is taken upright and then swapped for a
// turned text. If no font or extent is obtained, the size falls back to 4 pixels per character by
// 8, so "abc" gives 12 by 8.
QSize TextAnnotationDialog::measuredExtent(const std::u16string& text) const {
    const pl_text& t = item();
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    QtPlotSurface surface(painter, 1, 1, m_context.pixelsPerInch);
    pl_font_request request = pl_font_request_from(t.font, m_context.pixelsPerInch);
    request.escapement = 0;
    const pl_font_ref font = surface.create_font(request);
    pl_extent e{0, 0};
    if (font && surface.select_font(*font)) e = surface.text_extent(text);
    if (e.cx <= 0 || e.cy <= 0) {
        e.cx = static_cast<int32_t>(4 * text.size());
        e.cy = 8;
    }
    // A rotated text stands on its side.
    if (t.font.orientation != 0) std::swap(e.cx, e.cy);
    return QSize(e.cx, e.cy);
}

void TextAnnotationDialog::accept() {
    if (!m_usable || m_report) {
        QDialog::accept();
        return;
    }
    // One character past the store limit is kept so an overlong text can be told apart from one
    // that fits and then ignored. The checked orientation button is written before the text is
    // stored.
    const std::u16string text = m_edit->text().left(kTextStoreLimit + 1).toStdU16String();
    plot_t& plot = m_context.graph->image;
    if (!text.empty() && text.size() <= static_cast<size_t>(kTextStoreLimit)) {
        if (QAbstractButton* b = m_orientation->checkedButton()) {
            item().font.orientation = kOrientations[std::clamp(m_orientation->id(b), 0, 2)];
        }
        if (m_new) {
            // A new text is counted only through addTextAnnotation, which gets the click point and
            // the measured size; the document is marked modified only when it returns a slot of 0
            // or more.
            const int added = addTextAnnotation(plot, text, m_context.click, measuredExtent(text));
            if (added >= 0) markModified(m_context);
        } else {
            setAnnotationText(item(), text);
            markModified(m_context);
        }
    } else if (text.empty() && !m_new) {
        removeTextAnnotation(*m_context.graph, m_index);
        markModified(m_context);
    }
    if (m_context.repaint) m_context.repaint();
    QDialog::accept();
}

// ---------------------------------------------------------------------------
// LineGeometryDialog

LineGeometryDialog::LineGeometryDialog(const AnnotationDialogContext& context, int index,
                                     QWidget* parent)
    : QDialog(parent), m_context(context), m_index(index) {
    setWindowTitle(tr("Line Properties"));
    setObjectName(QStringLiteral("lineDialog"));
    const plot_t* plot = context.graph ? &context.graph->image : nullptr;
    // The index must be below the graph's line_count and PL_MAX_ITEMS; otherwise the controls stay
    // empty and Apply and OK write nothing.
    m_usable = plot != nullptr && index >= 0 && index < plot->line_count && index < PL_MAX_ITEMS;

    m_style = new LineStyleComboBox(this);
    m_width = new LineWidthComboBox(this);
    m_color = new ColorComboBox(this);
    m_color->setChooser(context.chooseColor);
    auto* form = new QFormLayout;
    form->addRow(tr("&Style:"), m_style);
    form->addRow(tr("&Width:"), m_width);
    form->addRow(tr("Co&lor:"), m_color);

    auto* arrowBox = new QGroupBox(tr("Arrow"), this);
    auto* arrowLayout = new QHBoxLayout(arrowBox);
    m_arrows = new QButtonGroup(this);
    const QString arrowCaptions[4] = {tr("&Begin"), tr("&End"), tr("B&oth"), tr("&None")};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(arrowCaptions[i], arrowBox);
        m_arrows->addButton(b, i);
        arrowLayout->addWidget(b);
    }
    auto* headBox = new QGroupBox(tr("Head"), this);
    auto* headLayout = new QHBoxLayout(headBox);
    m_heads = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(headBox);
        b->setIcon(headIcon(i == 0));
        b->setIconSize(QSize(24, 12));
        b->setAccessibleName(i == 0 ? tr("Filled head") : tr("Open head"));
        b->setToolTip(b->accessibleName());
        m_heads->addButton(b, i);
        headLayout->addWidget(b);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(arrowBox);
    layout->addWidget(headBox);
    layout->addWidget(dialogButtons(this, &m_apply));
    connect(m_apply, &QPushButton::clicked, this, &LineGeometryDialog::apply);
    if (!m_usable) return;

    const pl_line& line = context.graph->image.lines[index];
    m_width->setWidth(line.width);
    m_style->setSampleColor(line.color);
    m_style->setStyle(line.style);
    m_color->setColor(line.color);
    // The style samples are drawn in the chosen colour as soon as it is chosen, even before Apply.
    connect(m_color, &ColorComboBox::colorChosen, m_style, &LineStyleComboBox::setSampleColor);
    // The arrows byte keeps the arrow position in bits 0x30 and the head type in the low nibble.
    // Position 0 checks None (button 3); positions 1 to 3 check Begin, End or Both (buttons 0 to
    // 2). A head value of 2 checks the open head, any other value the filled one.
    const int position = (line.arrows & 0x30) >> 4;  // 1 begin, 2 end, 3 both
    m_arrows->button(position == 0 ? 3 : position - 1)->setChecked(true);
    m_heads->button((line.arrows & 0x0F) == 2 ? 1 : 0)->setChecked(true);
    place(this, context);
}

QRadioButton* LineGeometryDialog::arrowButton(int which) const {
    return buttonOf(m_arrows, which);
}
QRadioButton* LineGeometryDialog::headButton(int which) const {
    return buttonOf(m_heads, which);
}

// Width is always written. Colour and style are written only when their combo reports a change,
// and the flags are cleared afterwards so a later Apply does not rewrite them. Example: End with
// the open head gives 0x20 + 2 = 0x22; None with the filled head gives 0x01.
void LineGeometryDialog::apply() {
    if (!m_usable) return;
    pl_line& line = m_context.graph->image.lines[m_index];
    line.width = m_width->width();
    if (m_color->changed()) line.color = m_color->color();
    if (m_style->changed()) line.style = m_style->style();
    static constexpr uint8_t kPositions[4] = {0x10, 0x20, 0x30, 0x00};
    const int arrow = std::clamp(m_arrows->checkedId(), 0, 3);
    const uint8_t head = m_heads->checkedId() == 1 ? 2 : 1;
    // With no arrow button checked the None position is used.
    line.arrows = static_cast<uint8_t>(kPositions[m_arrows->checkedId() < 0 ? 3 : arrow] + head);
    m_color->setChanged(false);
    m_style->setChanged(false);
    markModified(m_context);
}

// OK writes the same fields Apply does before closing.
void LineGeometryDialog::accept() {
    apply();
    QDialog::accept();
}

// ---------------------------------------------------------------------------
// RectGeometryDialog

RectGeometryDialog::RectGeometryDialog(const AnnotationDialogContext& context, int index,
                                     bool ellipse, QWidget* parent)
    : QDialog(parent), m_context(context), m_index(index), m_ellipse(ellipse) {
    setWindowTitle(ellipse ? tr("Ellipse Properties") : tr("Rectangle Properties"));
    setObjectName(QStringLiteral("shapeDialog"));
    // The index is checked against the ellipse count or the rectangle count, whichever the dialog
    // edits, and against PL_MAX_ITEMS.
    const plot_t* plot = context.graph ? &context.graph->image : nullptr;
    if (plot != nullptr) {
        const int count = ellipse ? plot->ellipse_count : plot->rect_count;
        m_usable = index >= 0 && index < count && index < PL_MAX_ITEMS;
    }

    m_style = new LineStyleComboBox(this);
    m_width = new LineWidthComboBox(this);
    m_color = new ColorComboBox(this);
    m_color->setChooser(context.chooseColor);
    m_fillColor = new ColorComboBox(this);
    m_fillColor->setChooser(context.chooseColor);
    m_fill = new QCheckBox(tr("Fill"), this);
    auto* form = new QFormLayout;
    form->addRow(tr("&Style:"), m_style);
    form->addRow(tr("&Width:"), m_width);
    form->addRow(tr("Co&lor:"), m_color);
    form->addRow(tr("Fill Color"), m_fillColor);
    form->addRow(QString(), m_fill);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(dialogButtons(this, &m_apply));
    connect(m_apply, &QPushButton::clicked, this, &RectGeometryDialog::apply);
    if (!m_usable) return;

    const pl_shape& shape = item();
    m_width->setWidth(shape.width);
    m_style->setSampleColor(shape.line_color);
    m_style->setStyle(shape.style);
    m_color->setColor(shape.line_color);
    m_fillColor->setColor(shape.fill_color);
    // Fill is shown from bit 0x01 of the style byte, which also holds the line style.
    m_fill->setChecked((shape.style & 0x01) != 0);
    connect(m_color, &ColorComboBox::colorChosen, m_style, &LineStyleComboBox::setSampleColor);
    place(this, context);
}

// The ellipse flag chosen at construction picks which array the index refers to.
pl_shape& RectGeometryDialog::item() const {
    plot_t& p = m_context.graph->image;
    return m_ellipse ? p.ellipses[m_index] : p.rects[m_index];
}

void RectGeometryDialog::apply() {
    if (!m_usable) return;
    pl_shape& shape = item();
    shape.width = m_width->width();
    if (m_color->changed()) shape.line_color = m_color->color();
    if (m_fillColor->changed()) shape.fill_color = m_fillColor->color();
    // A changed line style is combined with the low nibble of the stored byte. The Fill box then
    // either sets bit 0x01 or keeps only the high nibble: stored 0x21 with Fill cleared becomes
    // 0x20, and stored 0x20 with Fill checked becomes 0x21.
    uint8_t style = shape.style;
    if (m_style->changed()) style = static_cast<uint8_t>((style & 0x0F) | m_style->style());
    style = m_fill->isChecked() ? static_cast<uint8_t>(style | 0x01)
                                : static_cast<uint8_t>(style & 0xF0);
    shape.style = style;
    m_color->setChanged(false);
    m_fillColor->setChanged(false);
    m_style->setChanged(false);
    markModified(m_context);
}

void RectGeometryDialog::accept() {
    apply();
    QDialog::accept();
}
