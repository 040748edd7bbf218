#pragma once
// The test double of the dialog seam: records every request and answers from a
// queue. A dialog nobody scripted fails the test (and answers Cancel).
#include "ui/Dialogs.h"

#include <deque>
#include <vector>

namespace mirvalo::test {

class ScriptedDialogs : public DialogProvider {
public:
    ScriptedDialogs() { Dialogs::Install(this); }
    ~ScriptedDialogs() override;

    // Queues the answer to the next dialog.
    void Answer(int result, const QString& value = {}) { answers_.push_back({result, value}); }
    DialogAnswer Ask(const DialogRequest& request) override;

    const std::vector<DialogRequest>& Requests() const { return requests_; }
    const DialogRequest& Last() const { return requests_.back(); }
    int Pending() const { return static_cast<int>(answers_.size()); }

private:
    std::deque<DialogAnswer> answers_;
    std::vector<DialogRequest> requests_;
};

} // namespace mirvalo::test
