/*
 * Plays a script against the running program, one step a line. The steps wait in steps_; Advance
 * moves answers, folders and window rules into queues of their own and runs the commands one after
 * another. Ask empties the answer and folder queues as the program shows its dialogs, while a
 * timer lets ApplyRules fill and click in modal windows. The one Pilot lives in Installed(), and
 * without it Start does nothing, so InstallFromEnvironment has to run first, and after the
 * application object exists because the timer hangs on qApp.
 */
#include "ui/Autopilot.h"

#include "ui/Dialogs.h"
#include "ui/MaskEdit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <deque>
#include <memory>

namespace mirvalo::autopilot {

namespace {

// One waiting fill or click for a modal window; text stays empty for a click.
struct Rule {
    QString window;
    QString control;
    QString text;
    bool click = false;
};

class Pilot : public DialogProvider {
public:
    explicit Pilot(const QString& script) {
        QFile file(script);
        if (file.open(QIODevice::ReadOnly)) {
            QTextStream in(&file);
            while (!in.atEnd()) {
                const QString line = in.readLine().trimmed();
                if (!line.isEmpty() && !line.startsWith(u'#')) {
                    steps_.push_back(line);
                }
            }
        }
        // Without the variable the name is empty, the file stays closed and Log writes nothing.
        // Append keeps the lines of earlier runs.
        log_.setFileName(QString::fromLocal8Bit(qgetenv("MIRVALO_AUTOPILOT_LOG")));
        if (!log_.fileName().isEmpty()) {
            log_.open(QIODevice::WriteOnly | QIODevice::Append);
        }
        // The rules are looked at in every event loop, the modal ones included.
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, [this] { ApplyRules(); });
        timer->start(10);
        // No command can run yet: this only queues the answers and rules that stand before the
        // first command, for dialogs shown before Start.
        Advance(false);
    }

    DialogAnswer Ask(const DialogRequest& request) override {
        // Line breaks become a literal \n, so that each message stays one line of the log.
        Log(request.caption + u'\t' + QString(request.text).replace(u'\n', QStringLiteral("\\n")));
        DialogAnswer answer;
        // A folder dialog takes only from folders_ and leaves the queued answers for the messages;
        // with no folder queued it is cancelled.
        if (request.kind == DialogKind::SelectDirectory) {
            if (folders_.empty()) {
                answer.result = mrCancel;
            } else {
                answer.result = mrOk;
                answer.value = folders_.front();
                folders_.pop_front();
            }
            return answer;
        }
        // A queued answer wins over the request's default; a request without a default gets OK.
        answer.result = request.defaultResult != mrNone ? request.defaultResult : mrOk;
        if (!answers_.empty()) {
            answer.result = answers_.front();
            answers_.pop_front();
        }
        return answer;
    }

    // Takes the steps up to the next command; when run is set, runs it with the
    // answers and rules that follow it (they are for its dialogs).
    void Advance(bool run) {
        while (!steps_.empty()) {
            const QString verb = steps_.front().section(u' ', 0, 0);
            if (!Queue(steps_.front())) {
                // The command stays at the front, so the call from Start finds it there again.
                if (!run || !command_) {
                    return;
                }
                const QString rest = steps_.front().section(u' ', 1);
                steps_.pop_front();
                // The command may block in a modal dialog until it is answered, so its answers
                // must be queued before it runs. With "menu X", "answer 6", "quit", the 6 is
                // queued, then X runs, and quit waits until X has returned.
                while (!steps_.empty() && Queue(steps_.front())) {
                    steps_.pop_front();
                }
                try {
                    Run(verb, rest);
                } catch (...) {
                    // The program reports the error as it would after a user's
                    // click; the script goes on with its next step after that.
                    QTimer::singleShot(0, qApp, [this] { Advance(true); });
                    throw;
                }
                continue;
            }
            steps_.pop_front();
        }
    }

    // Queues an answer or a rule; false for a command.
    bool Queue(const QString& step) {
        const QString verb = step.section(u' ', 0, 0);
        const QString rest = step.section(u' ', 1);
        if (verb == QStringLiteral("answer")) {
            answers_.push_back(rest.toInt());
        } else if (verb == QStringLiteral("folder")) {
            folders_.push_back(rest);
        } else if (verb == QStringLiteral("fill")) {
            // The text is everything after the second space, its own spaces included: "fill W F a
            // b" gives window W, control F and text "a b".
            rules_.push_back({rest.section(u' ', 0, 0), rest.section(u' ', 1, 1), rest.section(u' ', 2), false});
        } else if (verb == QStringLiteral("click")) {
            rules_.push_back({rest.section(u' ', 0, 0), rest.section(u' ', 1, 1), {}, true});
        } else {
            return false;
        }
        return true;
    }

    // command_ must be set before Advance(true) runs, which otherwise stops at the first command.
    void Start(std::function<QAction*(const QString&)> command, std::function<void()> quit) {
        command_ = std::move(command);
        quit_ = std::move(quit);
        QTimer::singleShot(0, qApp, [this] { Advance(true); });
    }

private:
    // Returns when the command is done, including any modal loop it opened. A name that is not
    // found is logged and the script goes on. The leading "*" stands where a message has its
    // caption.
    void Run(const QString& verb, const QString& rest) {
        Log(QStringLiteral("*\t") + verb + u' ' + rest);
        if (verb == QStringLiteral("menu")) {
            if (QAction* a = command_(rest)) {
                a->trigger();
            } else {
                Log(QStringLiteral("*\tunknown command ") + rest);
            }
        } else if (verb == QStringLiteral("set") || verb == QStringLiteral("press")) {
            QWidget* window = OpenWindow(rest.section(u' ', 0, 0));
            const QString control = rest.section(u' ', 1, 1);
            const bool done =
                window != nullptr &&
                (verb == QStringLiteral("set") ? Fill(window, control, rest.section(u' ', 2)) : Press(window, control));
            if (!done) {
                Log(QStringLiteral("*	not found: ") + rest);
            }
        } else if (verb == QStringLiteral("quit")) {
            quit_();
        }
    }

    // Windows are found by object name, not by caption, and hidden ones are passed over.
    static QWidget* OpenWindow(const QString& name) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->objectName() == name) {
                return w;
            }
        }
        return nullptr;
    }

    // False, when the control is missing or the "@" file cannot be opened, makes Run log the step
    // as not found. The control's type decides how the text is set.
    static bool Fill(QWidget* window, const QString& control, QString text) {
        if (text.startsWith(u'@')) {
            QFile file(text.mid(1));
            if (!file.open(QIODevice::ReadOnly)) {
                return false;
            }
            text = QString::fromUtf8(file.readAll());
        }
        if (auto* m = window->findChild<TMaskEdit*>(control)) {
            m->SetText(text.toStdString());
        } else if (auto* e = window->findChild<QLineEdit*>(control)) {
            e->setText(text);
        } else if (auto* p = window->findChild<QPlainTextEdit*>(control)) {
            p->setPlainText(text);
        } else if (auto* t = window->findChild<QTabWidget*>(control)) {
            // Pages count from 0; a text that is no number also gives 0.
            t->setCurrentIndex(text.toInt());
        } else {
            return false;
        }
        return true;
    }

    static bool Press(QWidget* window, const QString& control) {
        if (auto* b = window->findChild<QAbstractButton*>(control)) {
            b->click();
        } else if (auto* a = window->findChild<QAction*>(control)) {
            a->trigger();
        } else {
            return false;
        }
        return true;
    }

    // Applies at most one rule per tick, the first in script order whose window is the active
    // modal one. A fill followed by a click on the same window therefore happens in two ticks, the
    // fill first. Rules for other windows keep waiting.
    void ApplyRules() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || rules_.empty()) {
            return;
        }
        for (auto it = rules_.begin(); it != rules_.end(); ++it) {
            if (it->window != modal->objectName()) {
                continue;
            }
            // Copied because erasing destroys the entry; it also invalidates the iterator, so the
            // loop must not go on after this. Erasing first makes each rule work once.
            Rule rule = *it;
            rules_.erase(it);
            if (rule.click) {
                // The click may open a modal window of its own: it runs outside
                // this timer, which would not fire again while its slot runs.
                if (auto* b = modal->findChild<QAbstractButton*>(rule.control)) {
                    // The button is the timer's context, so the click is dropped if the button is
                    // destroyed before it runs.
                    QTimer::singleShot(0, b, [b] { b->click(); });
                }
            } else if (auto* e = modal->findChild<QLineEdit*>(rule.control)) {
                e->setText(rule.text);
            } else if (auto* p = modal->findChild<QPlainTextEdit*>(rule.control)) {
                p->setPlainText(rule.text);
            }
            return;
        }
    }

    // Flushed after every line, so that the lines written so far survive when the process is
    // killed.
    void Log(const QString& line) {
        if (log_.isOpen()) {
            log_.write((line + u'\n').toUtf8());
            log_.flush();
        }
    }

    std::deque<QString> steps_;
    std::deque<int> answers_;
    std::deque<QString> folders_;
    std::deque<Rule> rules_;
    QFile log_;
    std::function<QAction*(const QString&)> command_;
    std::function<void()> quit_;
};

// Empty as long as no script is installed; the functions below test for that.
std::unique_ptr<Pilot>& Installed() {
    static std::unique_ptr<Pilot> pilot;
    return pilot;
}

} // namespace

// A second call changes nothing. Dialogs gets a plain pointer; the Pilot stays owned by
// Installed().
void InstallFromEnvironment() {
    const QString script = QString::fromLocal8Bit(qgetenv("MIRVALO_AUTOPILOT"));
    if (script.isEmpty() || Installed()) {
        return;
    }
    Installed() = std::make_unique<Pilot>(script);
    Dialogs::Install(Installed().get());
}

void Start(std::function<QAction*(const QString&)> command, std::function<void()> quit) {
    if (Installed()) {
        Installed()->Start(std::move(command), std::move(quit));
    }
}

} // namespace mirvalo::autopilot
