#pragma once
// UserDialogs on Qt widgets: QMessageBox, QFileDialog, QFontDialog and
// QColorDialog, owned by the window given (a null owner: no parent).

#include "core/services.h"

class QtUserDialogs : public UserDialogs {
public:
    void messageBox(QWidget* owner, const QString& text, const QString& caption,
                    MessageIcon icon) override;
    QuestionAnswer askYesNoCancel(QWidget* owner, const QString& text, const QString& caption,
                                  bool defaultCancel) override;
    bool askYesNo(QWidget* owner, const QString& text, const QString& caption) override;
    std::optional<QString> chooseFile(QWidget* owner, const FileDialogRequest& request) override;
    bool chooseFont(QWidget* owner, QFont& font) override;
    bool chooseColor(QWidget* owner, QColor& color) override;
};

// The dialogs that windows outside the main window's own code use: those of
// the current output log's services (the main window, or a test's double),
// else plain Qt dialogs.
UserDialogs& currentUserDialogs();
