/*
 * ConsoleEdit mirrors a ConsoleSession. Every change to the box's text runs through syncInput,
 * which copies the text after the prompt into the session and reloads the box whenever the
 * session's text differs, so only the input can change. keyPressEvent routes keys to history,
 * Enter, guarded cut, paste and delete, and to typeText, which keeps the input on one line and
 * within ConsoleSession::maxInput. NumPadDialog presses go through the same public methods.
 * ConsoleWindow owns the session, loads the history file in its constructor and writes it in its
 * destructor, builds the menus and takes every outside dialog from ConsoleHost, falling back to
 * currentUserDialogs().
 */
#include "console/widgets/console_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColor>
#include <QFont>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>

#include "console/line_interpreter.h"
#include "console/widgets/insert_menus.h"
#include "platform/widgets/qt_user_dialogs.h"

namespace {

// Open requires an existing file, and Save prompts before overwriting one.
const FileDialogRequest consoleFileRequest(FileDialogRequest::Kind kind) {
    FileDialogRequest r;
    r.kind = kind;
    r.mustExist = kind == FileDialogRequest::Kind::Open;
    r.overwritePrompt = kind == FileDialogRequest::Kind::Save;
    r.filter = QStringLiteral("Console Files (*.txt)|*.txt||");
    r.defaultExtension = QStringLiteral("txt");
    return r;
}

QFont fontFromSettings(const pl_font& f) {
    QFont font;
    // The face is a fixed UTF-16 array read up to its first NUL or PL_FACE_LEN characters; an
    // empty face keeps the default family.
    const QString face = QString::fromUtf16(f.face, static_cast<qsizetype>(std::find(f.face, f.face + PL_FACE_LEN, u'\0') - f.face));
    if (!face.isEmpty()) font.setFamily(face);
    // Sizes outside 1 to 200 points keep the default size.
    if (f.size > 0 && f.size <= 200) font.setPointSize(f.size);
    // The high nibble 0x10 means bold, bit 1 italic and bit 2 underline: style 0x13 gives bold,
    // italic and underlined text.
    font.setWeight((f.style & 0xf0) == 0x10 ? QFont::Bold : QFont::Normal);
    font.setItalic((f.style & 1) != 0);
    font.setUnderline((f.style & 2) != 0);
    return font;
}

void storeFont(pl_font& f, const QFont& font) {
    // The family is cut to PL_FACE_LEN - 1 characters, so after the zero fill at least one
    // trailing NUL remains.
    const QString face = font.family().left(PL_FACE_LEN - 1);
    std::fill(std::begin(f.face), std::end(f.face), u'\0');
    std::copy_n(reinterpret_cast<const char16_t*>(face.utf16()), face.size(), f.face);
    int points = font.pointSize();
    // pointSize() is not positive for a font sized in pixels; the rounded fractional size is tried
    // next, and if that is not positive either, the stored size stays as it was.
    if (points <= 0) points = qRound(font.pointSizeF());
    if (points > 0) f.size = points;
    // Only the exact QFont::Bold weight is stored as bold; any other weight is stored as normal.
    f.style = static_cast<uint8_t>((font.weight() == QFont::Bold ? 0x10 : 0) |
                                   (font.italic() ? 1 : 0) | (font.underline() ? 2 : 0));
}

}  // namespace

// ---------------------------------------------------------------------------
// the text box

ConsoleEdit::ConsoleEdit(ConsoleSession& session, QWidget* parent)
    : QPlainTextEdit(parent), m_session(session) {
    setObjectName(QStringLiteral("consoleText"));
    setAccessibleName(tr("Console"));
    // Undo is off because the session, not the document, holds the text, and every reload replaces
    // the document.
    setUndoRedoEnabled(false);
    setAcceptDrops(false);
    setTabChangesFocus(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Connected before the first refresh; m_refreshing makes syncInput ignore the textChanged that
    // refresh causes.
    connect(this, &QPlainTextEdit::textChanged, this, &ConsoleEdit::syncInput);
    refresh();
}

void ConsoleEdit::refresh() {
    {
        // The flag is reset when this scope ends, before the caret moves.
        const QScopedValueRollback<bool> refreshing(m_refreshing, true);
        setPlainText(m_session.text());
    }
    caretToEnd();
}

void ConsoleEdit::caretToEnd() {
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void ConsoleEdit::syncInput() {
    if (m_refreshing) return;
    const QString text = toPlainText();
    // A last line holding the prompt followed by 12+ gives the input 12+. A last line without the
    // prompt, for example after an edit that cut into it, gives an empty input, and the reload
    // below restores the prompt.
    const qsizetype lineStart = text.lastIndexOf(u'\n') + 1;
    const QString line = text.mid(lineStart);
    const QString prompt = ConsoleSession::prompt();
    m_session.setInput(line.startsWith(prompt) ? line.mid(prompt.size()) : QString());
    // The box shows exactly what the session keeps (the prompt cannot go).
    if (toPlainText() != m_session.text()) {
        const int position = textCursor().position();
        refresh();
        QTextCursor cursor = textCursor();
        // The caret returns to where it was, kept between the start of the input and the end of
        // the text.
        cursor.setPosition(std::clamp(position, inputStart(), int(m_session.text().size())));
        setTextCursor(cursor);
    }
}

bool ConsoleEdit::caretInInput() const {
    const QTextCursor cursor = textCursor();
    // Measured from the selection's start, so a selection that begins before the input counts as
    // outside.
    return cursor.selectionStart() >= inputStart();
}

bool ConsoleEdit::selectionInInput() const {
    const QTextCursor cursor = textCursor();
    return cursor.hasSelection() && cursor.selectionStart() >= inputStart();
}

bool ConsoleEdit::canCut() const { return selectionInInput(); }

bool ConsoleEdit::canPaste() const {
    return caretInInput() && !QApplication::clipboard()->text().isEmpty();
}

void ConsoleEdit::typeText(const QString& text) {
    if (!caretInInput()) caretToEnd();
    QString typed = text;
    // Line breaks become spaces so the input stays one line.
    typed.replace(u'\r', u' ').replace(u'\n', u' ').replace(QChar::ParagraphSeparator, u' ');
    const int selected = textCursor().selectionEnd() - textCursor().selectionStart();
    // Selected text will be replaced, so it adds to the room: with a limit of 10, 8 characters
    // typed and 3 selected, room is 5 and only the first 5 characters are inserted.
    const int room =
        ConsoleSession::maxInput() - static_cast<int>(m_session.input().size()) + selected;
    if (room <= 0) return;
    // The insertion fires textChanged, so syncInput copies the new input into the session.
    textCursor().insertText(typed.left(room));
    ensureCursorVisible();
}

// A selection reaching before the input, or a caret right after the prompt, deletes nothing, so
// the prompt stays.
void ConsoleEdit::backspace() {
    QTextCursor cursor = textCursor();
    if (selectionInInput()) {
        cursor.removeSelectedText();
    } else if (!cursor.hasSelection() && cursor.position() > inputStart()) {
        cursor.deletePreviousChar();
    }
}

void ConsoleEdit::runLine() {
    m_session.enter();
    // Reloads the box with the session's new text, caret at the end, before listeners hear of the
    // run.
    refresh();
    emit lineRun();
}

void ConsoleEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Copy and Select All change no text, so the base class handles them anywhere.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        if (canCut()) cut();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        if (caretInInput()) paste();
        return;
    }
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            runLine();
            return;
        case Qt::Key_Up:
            // Recalls a history entry into the session, then reloads the box.
            m_session.historyUp();
            refresh();
            return;
        case Qt::Key_Down:
            m_session.historyDown();
            refresh();
            return;
        case Qt::Key_Backspace:
            backspace();
            return;
        case Qt::Key_Delete: {
            QTextCursor cursor = textCursor();
            if (selectionInInput())
                cursor.removeSelectedText();
            else if (!cursor.hasSelection() && cursor.position() >= inputStart())
                cursor.deleteChar();
            return;
        }
        case Qt::Key_Home: {
            // On the input line Home stops after the prompt.
            QTextCursor cursor = textCursor();
            // Ctrl+Home and Home above the input fall through to the base class.
            if (!(event->modifiers() & Qt::ControlModifier) && cursor.position() >= inputStart()) {
                cursor.setPosition(inputStart(), event->modifiers() & Qt::ShiftModifier
                                                     ? QTextCursor::KeepAnchor
                                                     : QTextCursor::MoveAnchor);
                setTextCursor(cursor);
                return;
            }
            break;
        }
        case Qt::Key_Left:
            // Left without Shift cannot step back into the prompt.
            if (textCursor().position() == inputStart() && !(event->modifiers() & Qt::ShiftModifier))
                return;
            break;
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Ignored so the parent sees them; ConsoleWindow closes on Escape.
            event->ignore();
            return;
        default:
            break;
    }
    const bool navigation = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home ||
                            key == Qt::Key_End || key == Qt::Key_PageUp ||
                            key == Qt::Key_PageDown;
    if (navigation) {
        // The base class moves the caret first, and the check below pulls it out of the prompt.
        QPlainTextEdit::keyPressEvent(event);
        // Keys never leave the caret inside the prompt.
        QTextCursor cursor = textCursor();
        // The prompt sits just before the input, on the last line.
        const int lineStart = inputStart() - static_cast<int>(ConsoleSession::prompt().size());
        if (cursor.position() >= lineStart && cursor.position() < inputStart()) {
            cursor.setPosition(inputStart(), cursor.hasSelection() ? QTextCursor::KeepAnchor
                                                                   : QTextCursor::MoveAnchor);
            setTextCursor(cursor);
        }
        return;
    }
    const QString text = event->text();
    const bool printable = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.isPrint();
    });
    // Printable text typed without Ctrl or Alt goes through typeText, so the line and length
    // limits apply to it.
    if (printable && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        typeText(text);
        return;
    }
    event->ignore();  // no other key edits the text
}

void ConsoleEdit::insertFromMimeData(const QMimeData* source) {
    // Paste ends here, so pasted text obeys the same rules as typing; anything without text is
    // dropped.
    if (source && source->hasText()) typeText(source->text());
}

void ConsoleEdit::paintEvent(QPaintEvent* event) {
    // Only the first paint moves the caret to the end.
    if (!m_painted) {
        m_painted = true;
        caretToEnd();
    }
    QPlainTextEdit::paintEvent(event);
}

// ---------------------------------------------------------------------------
// the keypad

NumPadDialog::NumPadDialog(ConsoleEdit* edit, QWidget* parent) : QDialog(parent), m_edit(edit) {
    setObjectName(QStringLiteral("numericKeypad"));
    setWindowTitle(tr("Numeric Keypad"));
    // Non-modal, so the console stays usable while the keypad is open.
    setModal(false);
    static const char* const keys[5][4] = {{"(", ")", "E", "C"},
                                           {"7", "8", "9", "/"},
                                           {"4", "5", "6", "*"},
                                           {"1", "2", "3", "-"},
                                           {"0", ".", "=", "+"}};
    auto* grid = new QGridLayout(this);
    grid->setSpacing(3);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c) {
            const QString key = QString::fromLatin1(keys[r][c]);
            auto* button = new QPushButton(key, this);
            button->setAutoDefault(false);
            button->setMinimumSize(32, 28);
            button->setAccessibleName(key == QStringLiteral("C") ? tr("Backspace")
                                      : key == QStringLiteral("=") ? tr("Enter")
                                                                    : key);
            // key is captured by value, so each button presses its own caption.
            connect(button, &QPushButton::clicked, this, [this, key] { press(key); });
            grid->addWidget(button, r, c);
        }
}

void NumPadDialog::press(const QString& key) {
    // With the caret outside the input, a press does nothing.
    if (!m_edit || !m_edit->caretInInput()) return;
    if (key == QStringLiteral("="))
        m_edit->runLine();
    else if (key == QStringLiteral("C"))
        m_edit->backspace();
    else
        m_edit->typeText(key);
}

// ---------------------------------------------------------------------------
// the window

ConsoleWindow::ConsoleWindow(LineInterpreter& interpreter, ConsoleHost host, QWidget* parent)
    : QWidget(parent, Qt::Tool),
      m_interpreter(interpreter),
      m_host(std::move(host)),
      m_session(interpreter) {
    setObjectName(QStringLiteral("consoleWindow"));
    setWindowTitle(tr("Console Window"));
    setMinimumSize(160, 120);
    resize(420, 300);
    if (!m_host.historyPath.isEmpty()) m_session.loadHistory(m_host.historyPath);
    m_edit = new ConsoleEdit(m_session, this);
    m_edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_edit, &QWidget::customContextMenuRequested, this, &ConsoleWindow::showContextMenu);
    // A line may change the angle unit, so the checks are refreshed and listeners told after every
    // run.
    connect(m_edit, &ConsoleEdit::lineRun, this, [this] {
        updateAngleChecks();
        emit angleUnitChanged();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Built after m_edit exists, because the Edit menu's actions are connected to it.
    buildMenus();
    layout->setMenuBar(m_menuBar);
    layout->addWidget(m_edit);
    applyFont();
    setFocusProxy(m_edit);
}

ConsoleWindow::~ConsoleWindow() {
    // The keypad is a child of the window and is deleted here before the history is written.
    if (m_keypad) delete m_keypad.data();
    if (!m_host.historyPath.isEmpty()) m_session.storeHistory(m_host.historyPath);
}

void ConsoleWindow::buildMenus() {
    m_menuBar = new QMenuBar(this);
    QMenu* file = m_menuBar->addMenu(tr("&File"));
    QAction* open = file->addAction(tr("&Open..."), this, &ConsoleWindow::openFile);
    open->setShortcut(QKeySequence::Open);
    // Window-wide shortcuts; addActions below registers them on the window, so they work without
    // the menu open.
    open->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QAction* save = file->addAction(tr("&Save As..."), this, &ConsoleWindow::saveAs);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    file->addSeparator();
    QAction* close = file->addAction(tr("&Close"), this, &QWidget::close);
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    close->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addActions({open, save, close});

    QMenu* edit = m_menuBar->addMenu(tr("&Edit"));
    // The tab text only labels the key; the keys themselves reach ConsoleEdit::keyPressEvent.
    QAction* copy = edit->addAction(tr("&Copy\tCtrl+C"), m_edit, &QPlainTextEdit::copy);
    QAction* cut = edit->addAction(tr("C&ut\tCtrl+X"), m_edit, &QPlainTextEdit::cut);
    QAction* paste = edit->addAction(tr("&Paste\tCtrl+V"), m_edit, &QPlainTextEdit::paste);
    edit->addSeparator();
    edit->addAction(tr("&Reset"), this, &ConsoleWindow::reset);
    // Enabled states are set again each time the menu opens. Paste depends only on the clipboard
    // here, because typeText moves a caret outside the input to its end.
    connect(edit, &QMenu::aboutToShow, this, [this, copy, cut, paste] {
        copy->setEnabled(m_edit->textCursor().hasSelection());
        cut->setEnabled(m_edit->canCut());
        paste->setEnabled(!QApplication::clipboard()->text().isEmpty());
    });

    QMenu* functions = m_menuBar->addMenu(tr("F&unctions"));  // before Constants
    fillInsertMenus(functions, m_menuBar->addMenu(tr("&Constants")));

    QMenu* options = m_menuBar->addMenu(tr("&Options"));
    static const char* const units[] = {"&Radian", "&Degree", "&Gradian"};
    fillAngleUnitItems(options, units, m_interpreter.state().angleUnit(),
                       [this](int u) { setAngleUnit(u); });
    // Taken before the separator and later items are added, so the list holds only the angle
    // items.
    m_angleItems = options->actions();
    options->addSeparator();
    options->addAction(tr("&Font..."), this, &ConsoleWindow::chooseFont);
    options->addAction(tr("Font &Color..."), this, &ConsoleWindow::chooseColor);
    options->addSeparator();
    options->addAction(tr("&Numeric Keypad"), this, &ConsoleWindow::showKeypad);

    QMenu* help = m_menuBar->addMenu(tr("&Help"));
    help->addAction(tr("&Contents (PDF)"), this, [this] {
        if (m_host.showHelp) m_host.showHelp();
    });
    help->addAction(tr("&About Junctiometer"), this, [this] {
        if (m_host.showAbout) m_host.showAbout();
    });
    updateAngleChecks();
}

void ConsoleWindow::fillInsertMenus(QMenu* functions, QMenu* constants) {
    const InsertText insert = [this](const QString& text, int caretBack) {
        insertText(text);
        QTextCursor cursor = m_edit->textCursor();
        // After typeText, the caret moves back by caretBack, for example to land inside a pair of
        // parentheses.
        cursor.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, caretBack);
        m_edit->setTextCursor(cursor);
    };
    fillFunctionsMenu(functions, insert);
    fillConstantsMenu(constants, insert);
}

// Built afresh for each right click; exec blocks until it closes. Its angle items are checked from
// the current unit and are not in m_angleItems.
void ConsoleWindow::showContextMenu(const QPoint& at) {
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy\tCtrl+C"), m_edit, &QPlainTextEdit::copy);
    copy->setEnabled(m_edit->textCursor().hasSelection());
    QAction* cut = menu.addAction(tr("C&ut\tCtrl+X"), m_edit, &QPlainTextEdit::cut);
    cut->setEnabled(m_edit->canCut());
    QAction* paste = menu.addAction(tr("&Paste\tCtrl+V"), m_edit, &QPlainTextEdit::paste);
    paste->setEnabled(m_edit->canPaste());
    menu.addSeparator();
    menu.addAction(tr("Rese&t"), this, &ConsoleWindow::reset);
    menu.addSeparator();
    QMenu* functions = menu.addMenu(tr("F&unctions"));  // before Constants
    fillInsertMenus(functions, menu.addMenu(tr("&Constants")));
    menu.addSeparator();
    static const char* const units[] = {"&Radians", "&Degrees", "&Gradian"};
    fillAngleUnitItems(&menu, units, m_interpreter.state().angleUnit(),
                       [this](int u) { setAngleUnit(u); });
    menu.exec(m_edit->mapToGlobal(at));
}

void ConsoleWindow::updateAngleChecks() {
    const int unit = m_interpreter.state().angleUnit();
    // Each item's data holds its unit number, and only the matching item is checked.
    for (QAction* a : m_angleItems) a->setChecked(a->data().toInt() == unit);
}

UserDialogs& ConsoleWindow::dialogs() const {
    return m_host.dialogs ? *m_host.dialogs : currentUserDialogs();
}

void ConsoleWindow::openFile() {
    const std::optional<QString> path =
        dialogs().chooseFile(this, consoleFileRequest(FileDialogRequest::Kind::Open));
    if (!path) return;
    // Replaying a file may run lines that change the angle unit, hence the updates below.
    m_session.replay(*path);
    m_edit->refresh();
    updateAngleChecks();
    emit angleUnitChanged();
    m_edit->setFocus();
}

void ConsoleWindow::saveAs() {
    const std::optional<QString> path =
        dialogs().chooseFile(this, consoleFileRequest(FileDialogRequest::Kind::Save));
    if (path) m_session.save(*path);
}

void ConsoleWindow::reset() {
    m_session.reset();
    m_edit->refresh();
}

void ConsoleWindow::insertText(const QString& text) {
    m_edit->typeText(text);
    m_edit->setFocus();
}

void ConsoleWindow::setAngleUnit(int unit) {
    // Units outside 0 to 2 are ignored.
    if (unit < 0 || unit > 2) return;
    m_interpreter.state().setAngleUnit(static_cast<uint8_t>(unit));
    updateAngleChecks();
    emit angleUnitChanged();
}

void ConsoleWindow::applyFont() {
    if (m_host.fontSettings) {
        m_font = fontFromSettings(*m_host.fontSettings);
        const pl_rgb c = m_host.fontSettings->color;
        m_color = QColor(c.r, c.g, c.b);
    } else {
        m_font = m_edit->font();
        m_color = m_edit->palette().color(QPalette::Text);
    }
    m_edit->setFont(m_font);
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Text, m_color);
    m_edit->setPalette(palette);
}

void ConsoleWindow::chooseFont() {
    QFont chosen = m_font;
    if (!dialogs().chooseFont(this, chosen)) return;
    // The settings change only when the user confirms a font.
    if (m_host.fontSettings) storeFont(*m_host.fontSettings, chosen);
    m_font = chosen;
    m_edit->setFont(m_font);
}

void ConsoleWindow::chooseColor() {
    QColor chosen = m_color;
    // A cancelled chooser or an invalid colour leaves everything unchanged.
    if (!dialogs().chooseColor(this, chosen) || !chosen.isValid()) return;
    m_color = chosen;
    if (m_host.fontSettings)
        m_host.fontSettings->color = {static_cast<uint8_t>(m_color.red()),
                                      static_cast<uint8_t>(m_color.green()),
                                      static_cast<uint8_t>(m_color.blue())};
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Text, m_color);
    m_edit->setPalette(palette);
}

void ConsoleWindow::showKeypad() {
    // m_keypad is a QPointer, so it becomes null once the keypad is deleted and a new one is
    // created on the next call.
    const bool created = !m_keypad;
    if (created) m_keypad = new NumPadDialog(m_edit, this);
    m_keypad->show();
    // Placed only when new, so a keypad the user moved keeps its place. It is shown first so its
    // frame width is known: with the console's right frame edge at 500 and a keypad 150 wide, x is
    // 351 and the keypad's right edge also falls at 500.
    if (created) {
        // Right edge on the console's, 48 pixels below its top.
        const QRect frame = frameGeometry();
        m_keypad->move(frame.right() - m_keypad->frameGeometry().width() + 1, frame.top() + 48);
    }
    m_keypad->raise();
    m_keypad->activateWindow();
}

void ConsoleWindow::closeEvent(QCloseEvent* event) {
    // The keypad is deleted and the pointer cleared, so the next showKeypad builds and places a
    // new one.
    if (m_keypad) m_keypad->deleteLater();
    m_keypad = nullptr;
    event->accept();
    emit closedByUser();
}

void ConsoleWindow::keyPressEvent(QKeyEvent* event) {
    // Escape reaches here because ConsoleEdit ignores it.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ConsoleWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the window appears, typing goes to the console box.
    m_edit->setFocus();
}
