#include "ui/Accessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QEvent>
#include <QLabel>

namespace mirvalo {

namespace {

// Follows the caption of the window a table lives in.
class TitleFollower : public QObject {
public:
    TitleFollower(QAbstractItemView* table, QWidget* window) : QObject(table), table_(table), window_(window) {
        window_->installEventFilter(this);
        table_->setAccessibleName(window_->windowTitle());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::WindowTitleChange) {
            table_->setAccessibleName(window_->windowTitle());
        }
        return false;
    }

private:
    QAbstractItemView* table_;
    QWidget* window_;
};

// The generic widget interface speaks of a "filler"; a top-level widget is a window.
QAccessibleInterface* WindowFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QWidget") && object->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(object);
        if (widget->isWindow()) {
            return new QAccessibleWidget(widget, QAccessible::Window);
        }
    }
    return nullptr;
}

} // namespace

void NameControl(QWidget* control, const QString& name, QLabel* label) {
    control->setAccessibleName(name);
    if (qobject_cast<QComboBox*>(control) != nullptr) {
        // On Linux the bridge speaks a combo box by its value; the name goes
        // with it as the description.
        control->setAccessibleDescription(name);
    }
    if (label != nullptr) {
        label->setBuddy(control);
    }
}

void NameAfterWindow(QAbstractItemView* table, QWidget* window) {
    new TitleFollower(table, window);
}

void InstallWindowAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&WindowFactory);
        return true;
    }();
    (void)installed;
}

} // namespace mirvalo
