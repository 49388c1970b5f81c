// The user interface without windows (the command line's): what it keeps of a
// message and what it answers in place of the user.

#include <gtest/gtest.h>

#include "core/headless_ui.h"
#include "core/output.h"

namespace {

TEST(HeadlessUi, KeepsTheMessagesOfTheOutputLogInTheProgramsWords) {
    HeadlessUi ui;
    OutputLog log(&ui);
    EXPECT_EQ(ui.lastMessage(), "");
    // Logged only: no message.
    log.logContinuation(QStringLiteral("Data read.\r\n"));
    EXPECT_TRUE(ui.messages().isEmpty());
    // A box: its text less the line end, the last one kept for the failure.
    log.write(QStringLiteral("First.\r\n"), {.messageBox = MessageIcon::Warning});
    log.write(QStringLiteral("Cannot open document.\nNo such file.\n"),
              {.timeStamp = true, .messageBox = MessageIcon::Error, .statusPane = 0});
    EXPECT_EQ(ui.messages(), QStringList({QStringLiteral("First."),
                                          QStringLiteral("Cannot open document.\nNo such file.")}));
    EXPECT_EQ(ui.lastMessage(), "Cannot open document.\nNo such file.");
    // The log is kept as in the program's window.
    EXPECT_TRUE(log.text().startsWith(QStringLiteral("Data read.\r\nFirst.\r\n")));
}

TEST(HeadlessUi, AnswersEveryQuestionWithoutReplacingOrChoosingAnything) {
    HeadlessUi ui;
    EXPECT_TRUE(ui.mainWindowExists());
    EXPECT_TRUE(ui.mainWindowVisible());
    EXPECT_EQ(ui.mainWindowTitle(), QStringLiteral("Junctiometer"));
    EXPECT_TRUE(ui.ensureOutputWindow());
    for (bool defaultCancel : {false, true})
        EXPECT_EQ(ui.askYesNoCancel(nullptr, QStringLiteral("File already exists. Overwrite it ?"),
                                    ui.mainWindowTitle(), defaultCancel),
                  QuestionAnswer::Cancel);
    EXPECT_FALSE(ui.askYesNo(nullptr, QStringLiteral("Stop calculation ?"), ui.mainWindowTitle()));
    for (auto kind : {FileDialogRequest::Kind::Open, FileDialogRequest::Kind::Save}) {
        FileDialogRequest request;
        request.kind = kind;
        EXPECT_EQ(ui.chooseFile(nullptr, request), std::nullopt);
    }
    // Nothing asked is a message.
    EXPECT_TRUE(ui.messages().isEmpty());
}

}  // namespace
