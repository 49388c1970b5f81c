#pragma once
// The console window ("Console Window"): the calculator as a terminal. Its
// text box (ConsoleEdit) lets the user type only after the prompt on the last
// line; Enter runs the line through the line interpreter, Up and Down recall
// the history. The window's menu and the box's context menu open and save
// console files, reset, insert function names and constants, switch the angle
// unit, choose the font and its colour, show the numeric keypad (NumPadDialog)
// and the console's help.
//
// Everything outside the window (the file dialogs and the font and colour
// choosers, the help file, the About box, the settings that keep the font)
// comes through ConsoleHost, so tests drive the console without a modal
// dialog.

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "console/console_session.h"
#include "core/services.h"
#include "libplot/pl_plot.h"

class QAction;
class QMenu;
class QMenuBar;

// What the console needs from the program around it.
struct ConsoleHost {
    // The file dialogs and the font and colour choosers, owned by the
    // console (must outlive it); null: the current ones (currentUserDialogs()).
    UserDialogs* dialogs = nullptr;
    // Opens the console's help file.
    std::function<void()> showHelp;
    // The application's About box.
    std::function<void()> showAbout;
    // The settings record of the console font and colour (must outlive the
    // console); may be null.
    pl_font* fontSettings = nullptr;
    // The history file ("ConsoleHistory.par" in the settings folder); empty:
    // no history file.
    QString historyPath;
};

// The console's text box: a terminal over a ConsoleSession.
class ConsoleEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    ConsoleEdit(ConsoleSession& session, QWidget* parent);

    // Shows the session's text with the caret at the end.
    void refresh();
    // The caret is on the last line after the prompt (no selection elsewhere).
    bool caretInInput() const;
    // Inserts text at the caret; a caret outside the input first goes to the
    // end. Nothing beyond what the line holds.
    void typeText(const QString& text);
    // Backspace inside the input.
    void backspace();
    // Enter.
    void runLine();
    // Cut and paste are possible where the caret is.
    bool canCut() const;
    bool canPaste() const;

signals:
    // A line ran (it may have changed the angle unit or the variables).
    void lineRun();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int inputStart() const { return m_session.inputStart(); }
    bool selectionInInput() const;
    void caretToEnd();
    void syncInput();

    ConsoleSession& m_session;
    bool m_refreshing = false;
    bool m_painted = false;
};

// The "Numeric Keypad": digits, operators, parentheses and E type into the
// console's input; "=" is Enter and "C" Backspace. Closing hides it.
class NumPadDialog : public QDialog {
    Q_OBJECT

public:
    NumPadDialog(ConsoleEdit* edit, QWidget* parent);
    // Presses a key by its caption ("7", "=", "C", ...).
    void press(const QString& key);

private:
    ConsoleEdit* m_edit;
};

class ConsoleWindow : public QWidget {
    Q_OBJECT

public:
    ConsoleWindow(LineInterpreter& interpreter, ConsoleHost host, QWidget* parent);
    ~ConsoleWindow() override;  // writes the history file

    ConsoleSession& session() { return m_session; }
    ConsoleEdit* editor() const { return m_edit; }
    NumPadDialog* keypad() const { return m_keypad.data(); }
    QMenuBar* menuBar() const { return m_menuBar; }
    QColor textColor() const { return m_color; }

    // ---- the menu's commands ----
    void openFile();       //!< "&Open...": replays a console file
    void saveAs();         //!< "&Save As..."
    void reset();          //!< "&Reset"
    void insertText(const QString& text);  //!< the Functions and Constants items
    void setAngleUnit(int unit);           //!< 0 radian, 1 degree, 2 gradian
    void chooseFont();     //!< "&Font..."
    void chooseColor();    //!< "Font &Color..."
    UserDialogs& dialogs() const;
    void showKeypad();     //!< "&Numeric Keypad"

signals:
    // Close, the close box or Escape: the window is hidden; its owner may let
    // it go.
    void closedByUser();
    // The angle unit may have changed (a line ran or the menu switched it).
    void angleUnitChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildMenus();
    void fillInsertMenus(QMenu* functions, QMenu* constants);
    void showContextMenu(const QPoint& at);
    void applyFont();
    void updateAngleChecks();

    LineInterpreter& m_interpreter;
    ConsoleHost m_host;
    ConsoleSession m_session;
    ConsoleEdit* m_edit = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QList<QAction*> m_angleItems;  //!< the Options menu's three angle units
    QPointer<NumPadDialog> m_keypad;
    QFont m_font;
    QColor m_color;
};
