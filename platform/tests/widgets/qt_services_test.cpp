// The desktop's message boxes and questions, headless: each box is wide
// enough to show its whole title, is owned by the window given and shows the
// icon asked for, and the Yes/No question has no Cancel; the lock keys' state
// where the platform tells it.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/widgets/qt_services.h"
#include "platform/widgets/qt_user_dialogs.h"
#include "platform/widgets/window_titles.h"

namespace {

// Runs `inspect` on the next message box once it is open, then presses
// `button` in it.
void onNextBox(QObject* context, QMessageBox::StandardButton button,
               std::function<void(QMessageBox*)> inspect) {
    auto* timer = new QTimer(context);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, context, [timer, button, inspect] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        inspect(box);
        box->button(button)->click();
    });
    timer->start();
}

}  // namespace

class QtServicesTest : public QObject {
    Q_OBJECT

private slots:
    // A short text under a long caption: the box is as wide as its title.
    void boxesAreWideEnoughForTheirTitles() {
        QtUserDialogs services;
        const QString caption = QStringLiteral("Junctiometer - Junctiometer 3*");
        int width = 0;
        int needed = 0;
        onNextBox(this, QMessageBox::Ok, [&](QMessageBox* box) {
            width = box->width();
            needed = titleBarWidth(*box, caption);
        });
        services.messageBox(nullptr, QStringLiteral("Done."), caption, MessageIcon::Information);
        QVERIFY(needed > 0);
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));

        bool cancel = true;
        onNextBox(this, QMessageBox::No, [&](QMessageBox* box) {
            width = box->width();
            cancel = box->button(QMessageBox::Cancel) != nullptr;
        });
        QVERIFY(!services.askYesNo(nullptr, QStringLiteral("Stop ?"), caption));
        QVERIFY(width >= needed);
        QVERIFY(!cancel);

        onNextBox(this, QMessageBox::Cancel, [&](QMessageBox* box) { width = box->width(); });
        QCOMPARE(services.askYesNoCancel(nullptr, QStringLiteral("Save ?"), caption, false),
                 QuestionAnswer::Cancel);
        QVERIFY(width >= needed);
    }

    // A box is owned by the window given and shows the icon asked for.
    void boxesAreOwnedByTheWindowGiven() {
        QtUserDialogs dialogs;
        QWidget owner;
        owner.show();
        struct Case {
            MessageIcon icon;
            QMessageBox::Icon shown;
        };
        for (const Case& c : {Case{MessageIcon::Information, QMessageBox::Information},
                              Case{MessageIcon::Warning, QMessageBox::Warning},
                              Case{MessageIcon::Error, QMessageBox::Critical}}) {
            QWidget* parent = nullptr;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            onNextBox(this, QMessageBox::Ok, [&](QMessageBox* box) {
                parent = box->parentWidget();
                icon = box->icon();
            });
            dialogs.messageBox(&owner, QStringLiteral("Please enter a number."), QString(), c.icon);
            QCOMPARE(parent, &owner);
            QCOMPARE(icon, c.shown);
        }
    }

    // The lock keys are told on an X11 display only (with Xlib at hand).
    void lockKeysAreToldOnX11Only() {
        QtPlatformServices services;
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QVERIFY(!services.keyboardLocks().has_value());
    }
};

QTEST_MAIN(QtServicesTest)
#include "qt_services_test.moc"
