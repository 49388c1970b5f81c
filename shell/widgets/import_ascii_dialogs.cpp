/*
 * Qt front ends for the two Import ASCII dialogs, each bound by reference to a logic object whose
 * options it reads at construction and writes back on OK. In the full dialog, "..." asks the
 * injected ChooseFile callback for a path and passes it to logic.choose together with a
 * PreviewSink, so the logic can write the preview text. It then shows the file name, file info and
 * row count that the logic now holds. The drop dialog only shows the name and info already set in
 * its logic, and offers the delimiter, skip count and titles. In both, accept copies the widgets
 * into the options, runs logic.ok and keeps its result for imported().
 */
#include "shell/widgets/import_ascii_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/app_shell.h"
#include "core/ascii_commands.h"

namespace {

// Parented to the dialog, so Qt deletes it with the dialog; the default empty text leaves the file
// boxes blank until browse fills them.
QLineEdit* readOnlyLine(QWidget* parent, const QString& text = QString()) {
    auto* edit = new QLineEdit(text, parent);
    edit->setReadOnly(true);
    return edit;
}

// Only the digits 0-9 and at most six of them are accepted, so a row count stays below a million.
// An empty box also passes the validator, and its text reaches the options as typed, without being
// parsed.
QLineEdit* digitsBox(QWidget* parent, const QString& text) {
    auto* edit = new QLineEdit(text, parent);
    edit->setMaxLength(6);
    // The validator is parented to its edit and is deleted with it.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

// The combo index is the option value itself, since accept stores currentIndex back, so the
// caption order must match the delimiter numbering.
QComboBox* delimiterCombo(QWidget* parent, int selected) {
    auto* combo = new QComboBox(parent);
    combo->addItems(importDelimiterCaptions());
    combo->setCurrentIndex(selected);
    return combo;
}

// The preview box as the application's file preview writes it.
class PreviewSink : public TextSink {
public:
    // Holds the box without owning it; browse creates one on the stack for a single choose call.
    explicit PreviewSink(QPlainTextEdit* box) : m_box(box) {}
    void setText(const QString& text) override { m_box->setPlainText(text); }
    void moveCaretToEnd() override { m_box->moveCursor(QTextCursor::End); }

private:
    QPlainTextEdit* m_box;
};

// OK is the default button, so Enter in a line edit accepts. Both buttons call the dialog's
// virtual accept or reject, so the overrides below run.
QDialogButtonBox* okCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QDialog::tr("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QDialog::tr("&Cancel"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

ImportAsciiDialogWidget::ImportAsciiDialogWidget(ImportAsciiDialog& logic, ChooseFile chooseFile, QWidget* parent)
    : QDialog(parent), m_logic(logic), m_chooseFile(std::move(chooseFile)) {
    setObjectName(QStringLiteral("importDialog"));
    setWindowTitle(tr("Import ASCII"));
    m_fileName = readOnlyLine(this);
    m_fileInfo = readOnlyLine(this);
    auto* browseButton = new QPushButton(tr("..."), this);
    browseButton->setAccessibleName(tr("Choose the file"));
    // A focused auto-default button would take Enter, and focus starts here, so Enter would reopen
    // the file dialog instead of pressing OK.
    browseButton->setAutoDefault(false);
    connect(browseButton, &QPushButton::clicked, this, &ImportAsciiDialogWidget::browse);
    m_preview = new QPlainTextEdit(this);
    m_preview->setReadOnly(true);
    m_preview->setAccessibleName(tr("Preview"));
    // Lets keyboard users Tab out of the read-only preview.
    m_preview->setTabChangesFocus(true);
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A fixed-width font keeps the file's columns aligned in the preview.
    QFont mono = m_preview->font();
    mono.setStyleHint(QFont::TypeWriter);
    mono.setFamily(QStringLiteral("Monospace"));
    m_preview->setFont(mono);
    m_delimiter = delimiterCombo(this, logic.options.delimiter);
    m_rows = digitsBox(this, logic.options.rows);
    m_skip = digitsBox(this, logic.options.rowsToSkip);
    m_titles = new QCheckBox(tr("&Read Titles"), this);
    m_titles->setChecked(logic.options.readTitles);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(m_fileName, 1);
    nameRow->addWidget(browseButton);
    auto* form = new QFormLayout;
    form->addRow(tr("File Name:"), nameRow);
    form->addRow(tr("File Info:"), m_fileInfo);
    auto* options = new QFormLayout;
    options->addRow(tr("ASCII Delimiter"), m_delimiter);
    options->addRow(tr("Number of rows"), m_rows);
    options->addRow(tr("Rows to skip"), m_skip);
    options->addRow(m_titles);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_preview, 1);
    middle->addLayout(options);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(middle, 1);
    layout->addWidget(okCancel(this));
    resize(640, 360);
    browseButton->setFocus();
}

void ImportAsciiDialogWidget::browse() {
    // Without a callback, "..." does nothing.
    if (!m_chooseFile) return;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.mustExist = true;
    request.filter = kAsciiFileFilter;
    const std::optional<QString> path = m_chooseFile(request);
    // A cancelled file dialog leaves every box unchanged.
    if (!path) return;
    PreviewSink sink(m_preview);
    // A file the logic rejects keeps the previous name, info and row count.
    if (!m_logic.choose(*path, sink)) return;
    m_fileName->setText(m_logic.fileName());
    m_fileInfo->setText(m_logic.fileInfo());
    // The row count is read back from the options after choose; delimiter, skip and titles keep
    // what the user set.
    m_rows->setText(m_logic.options.rows);
}

// The widgets are copied before ok runs, so ok sees the current choices. The dialog closes as
// Accepted even when ok fails, so callers must check imported().
void ImportAsciiDialogWidget::accept() {
    m_logic.options.delimiter = m_delimiter->currentIndex();
    m_logic.options.rows = m_rows->text();
    m_logic.options.rowsToSkip = m_skip->text();
    m_logic.options.readTitles = m_titles->isChecked();
    m_imported = m_logic.ok();
    QDialog::accept();
}

ImportDropDialogWidget::ImportDropDialogWidget(ImportDropDialog& logic, QWidget* parent)
    : QDialog(parent), m_logic(logic) {
    setObjectName(QStringLiteral("importDropDialog"));
    setWindowTitle(tr("Import ASCII"));
    m_delimiter = delimiterCombo(this, logic.options.delimiter);
    m_skip = digitsBox(this, logic.options.rowsToSkip);
    m_titles = new QCheckBox(tr("&Read Titles"), this);
    m_titles->setChecked(logic.options.readTitles);
    auto* form = new QFormLayout;
    form->addRow(tr("File Name:"), readOnlyLine(this, logic.fileName()));
    form->addRow(tr("File Info:"), readOnlyLine(this, logic.fileInfo()));
    form->addRow(tr("ASCII Delimiter"), m_delimiter);
    form->addRow(tr("Rows to skip"), m_skip);
    form->addRow(m_titles);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
    // Fixed width of 520 with the height the form layout asks for.
    resize(520, sizeHint().height());
}

void ImportDropDialogWidget::accept() {
    m_logic.options.delimiter = m_delimiter->currentIndex();
    m_logic.options.rowsToSkip = m_skip->text();
    m_logic.options.readTitles = m_titles->isChecked();
    m_imported = m_logic.ok();
    QDialog::accept();
}
