/*
 * Builds the modal About box. A 48-pixel program icon sits on the left, and a bold
 * name-and-version line sits over selectable credit text on the right. A single OK button accepts
 * the dialog.
 */
#include "shell/widgets/about_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "shell/widgets/icons.h"

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(tr("About Junctiometer"));
    auto* icon = new QLabel(this);
    // The icon is drawn at 48×48. Top alignment keeps it level with the name line when the credit
    // text makes the row taller.
    icon->setPixmap(applicationIcon().pixmap(QSize(48, 48)));
    icon->setAlignment(Qt::AlignTop);
    // JM_VERSION is joined to the literal by the preprocessor, so it must expand to a string
    // literal; this line is not passed through tr().
    auto* name = new QLabel(QStringLiteral("Junctiometer, version " JM_VERSION), this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    auto* credit = new QLabel(tr("Current-Voltage Characteristic Analysis software.\n"
                                 "Written by the Junctiometer developers.\n"
                                 "Two-diode model fitting, photovoltaic performances and graphs\n"
                                 "for the I-V characteristics of solar cells."),
                              this);
    // The credit text can be selected with the mouse, so a reader can copy it.
    credit->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(credit);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addSpacing(12);
    // The stretch factor of 1 gives the text column any width left over after the icon and the
    // 12-pixel gap.
    row->addLayout(text, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // SetFixedSize makes the dialog take its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
