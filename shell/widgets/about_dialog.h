#pragma once
// The About box: the program's name and version, the maker's credit lines
// and the program icon; OK closes it.

#include <QDialog>

class AboutDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kVersionLine = "Junctiometer, version 2.0.5";
    explicit AboutDialog(QWidget* parent = nullptr);
};
