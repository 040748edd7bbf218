#pragma once
// A scripted run of the real program, for the fault tests (which kill it in the
// middle of its long commands) and for demonstrations. It is switched on only
// by the environment:
//
//   MIRVALO_AUTOPILOT=<script>      the script below
//   MIRVALO_AUTOPILOT_LOG=<file>    one line per message shown: caption, a tab, the text
//
// The script has one step a line, run in order once the main window is shown;
// the answers and rules after a command are for that command's dialogs, those
// before the first command for the start:
//   answer <n>                   the next message is answered with result n
//                                (1 OK, 2 Cancel, 6 Yes, 7 No); without one, its default
//   folder <path>                the next folder dialog chooses path
//   fill <window> <field> <text> when the modal window named window is up, its field gets text
//   click <window> <button>      when the modal window named window is up, button is clicked
//   menu <command>               the main window's menu command (its action) is triggered
//   set <window> <field> <text>  the field of the open window named window gets text at once
//                                (a text "@<path>" is read from that file); a tab page
//                                field gets the page number
//   press <window> <control>     the button or action of that window is clicked at once;
//                                the next step follows when what it does is done
//   quit                         the program ends without the closing question
// Messages go through the program's dialog seam; commands through the menu's own
// actions, so a scripted run takes the same paths as the user's.
#include <QString>
#include <functional>

class QAction;

namespace mirvalo::autopilot {

// Installs the scripted dialogs when MIRVALO_AUTOPILOT is set (before the main
// window is made, so the messages of its start are answered too).
void InstallFromEnvironment();
// Runs the script's steps once the event loop runs: command finds a menu
// command's action by name, quit ends the program without its question.
void Start(std::function<QAction*(const QString&)> command, std::function<void()> quit);

} // namespace mirvalo::autopilot
