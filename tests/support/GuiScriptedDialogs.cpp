/*
 * Hands out the queued answers in the order they were added and fails the test on both kinds of
 * mismatch: a dialog without an answer and an answer without a dialog.
 */
#include "support/GuiScriptedDialogs.h"

#include <gtest/gtest.h>

namespace mirvalo::test {

ScriptedDialogs::~ScriptedDialogs() {
    Dialogs::Install(nullptr);
    EXPECT_TRUE(answers_.empty()) << answers_.size() << " scripted dialog answer(s) were never asked for";
}

DialogAnswer ScriptedDialogs::Ask(const DialogRequest& request) {
    // Recorded before the queue is checked, so an unexpected dialog shows up in Requests() too.
    requests_.push_back(request);
    if (answers_.empty()) {
        ADD_FAILURE() << "unexpected dialog: \"" << request.caption.toStdString()
                      << "\": " << request.text.toStdString();
        return {mrCancel, {}};
    }
    DialogAnswer a = answers_.front();
    answers_.pop_front();
    return a;
}

} // namespace mirvalo::test
