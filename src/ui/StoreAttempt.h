#pragma once
// A dialog that stores its record itself, so that a failed store (a full disk,
// a database rebuilt by another program) keeps the window open with everything
// typed, and the user can try again or cancel.
#include <QString>
#include <functional>

namespace mirvalo {

// Runs store; on false or a file error the user is told (failureText and the
// error) and the result is false.
bool StoreFromDialog(const std::function<bool()>& store, const QString& failureText);

} // namespace mirvalo
