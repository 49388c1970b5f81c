#pragma once
// The About box: the program's name and version, the maker's credit lines
// and the program icon; OK closes it.

#include <QDialog>

class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);
};
