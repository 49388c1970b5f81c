#pragma once
// The two "Import ASCII" dialogs: ImportAsciiDialogWidget (a file chosen with "...",
// previewed, then imported with the options) and ImportDropDialogWidget (the options
// for a file that was dropped or opened). The logic is shell/import_dialogs.h.

#include <QDialog>
#include <functional>
#include <optional>

#include "core/services.h"
#include "shell/import_dialogs.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// The file dialog the "..." button asks.
using ChooseFile = std::function<std::optional<QString>(const FileDialogRequest&)>;

class ImportAsciiDialogWidget : public QDialog {
    Q_OBJECT

public:
    ImportAsciiDialogWidget(ImportAsciiDialog& logic, ChooseFile chooseFile, QWidget* parent);

    // "...": the file dialog, then the preview.
    void browse();
    QPlainTextEdit* previewBox() const { return m_preview; }
    QComboBox* delimiterBox() const { return m_delimiter; }
    QLineEdit* skipBox() const { return m_skip; }
    QCheckBox* titlesBox() const { return m_titles; }
    bool imported() const { return m_imported; }

    void accept() override;

private:
    ImportAsciiDialog& m_logic;
    ChooseFile m_chooseFile;
    QLineEdit* m_fileName = nullptr;
    QLineEdit* m_fileInfo = nullptr;
    QPlainTextEdit* m_preview = nullptr;
    QComboBox* m_delimiter = nullptr;
    QLineEdit* m_rows = nullptr;
    QLineEdit* m_skip = nullptr;
    QCheckBox* m_titles = nullptr;
    bool m_imported = false;
};

class ImportDropDialogWidget : public QDialog {
    Q_OBJECT

public:
    ImportDropDialogWidget(ImportDropDialog& logic, QWidget* parent);

    QComboBox* delimiterBox() const { return m_delimiter; }
    QLineEdit* skipBox() const { return m_skip; }
    QCheckBox* titlesBox() const { return m_titles; }
    bool imported() const { return m_imported; }

    void accept() override;

private:
    ImportDropDialog& m_logic;
    QComboBox* m_delimiter = nullptr;
    QLineEdit* m_skip = nullptr;
    QCheckBox* m_titles = nullptr;
    bool m_imported = false;
};
