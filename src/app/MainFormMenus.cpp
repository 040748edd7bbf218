// The main window's menu bar and tool bar.
#include "app/MainForm.h"
#include "ui/ToolIcons.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace mirvalo {

namespace {

// Builds menu bar and tool bar from two constant tables. BuildMenus turns the kMenu rows into
// actions, connects those whose handler it knows and files each one in menuItems_ under its
// handler name. BuildToolBar must come afterwards, because it looks up the matching menu action
// for each button, triggers it on a click and copies its enabled state. The handler name is thus
// the key that ties menu row, slot and button together.
struct MenuEntry {
    const char* menu;    // top-level caption; nullptr = same menu as before
    const char* caption; // item caption
    // An empty sequence, written {} in the table, means no shortcut.
    QKeySequence shortcut;
    // Must be unique within kMenu, since a second row with the same name would replace the first
    // in menuItems_. It must also end in "Click", because five characters are cut off to form the
    // object name.
    const char* handler; // handler name
    bool separatorAfter;
};

// Items whose windows exist are wired below; the others stay visible and
// disabled until their windows join the program.
const MenuEntry kMenu[] = {
    {"&Datenbasis", "&Wechseln...", {}, "MenuDBauswahlClick", false},
    {nullptr, "Neu &anlegen", {}, "MenuDBneuClick", true},
    {nullptr, "&Sichern", {}, "MenuDBsaveClick", false},
    {nullptr, "&Exportieren...", {}, "MenuDBexportClick", false},
    {nullptr, "&Importieren...", {}, "MenuDBImportClick", false},
    {nullptr, "&Reorganisieren", {}, "MenuReorganisierenClick", true},
    {nullptr, "&Notizen sichern", {}, "MenuItemSaveNotesClick", true},
    {nullptr, "&Einstellungen sichern", {}, "MenuSaveSettingsClick", true},
    {nullptr, "&Statistik...", {}, "MenuStatistikClick", false},
    {nullptr, "&Optionen...", {}, "MenuOptionenClick", true},
    {nullptr, "Password eingeben", {}, "MenuPWDeingebenClick", false},
    {nullptr, "Password entfernen", {}, "MenuPWDentfernenClick", true},
    {nullptr, "CalDAV-&Synchronisation", {}, "MenuCalDavSyncClick", false},
    {nullptr, "CalDAV-&Konto...", {}, "MenuCalDavKontoClick", true},
    {nullptr, "&Programmende", QKeySequence(Qt::CTRL | Qt::Key_Q), "MenuProgrammendeClick", false},
    {"&Bearbeiten", "neuer Termin...", QKeySequence(Qt::CTRL | Qt::Key_N), "MenuNeuerTerminClick", false},
    {nullptr, "Termin-&Generator...", QKeySequence(Qt::CTRL | Qt::Key_G), "MenuOpenTermingeneratorClick", false},
    {nullptr, "iCalendar-Import", {}, "MenuImportiCalClick", true},
    {nullptr, "neuer &Kalender", QKeySequence(Qt::CTRL | Qt::Key_K), "MenuOpenKalenderClick", false},
    {"&Suche", "&Text / Memo...", QKeySequence(Qt::CTRL | Qt::Key_T), "MenuZeichenkettenClick", false},
    {nullptr, "&Zeitspannen", {}, "MenuZeitspannenClick", false},
    {nullptr, "&Feiertage", {}, "MenuFeiertageClick", true},
    {nullptr, "Eigene &Verschlüsselte Termine", {}, "MenuMyEncodedClick", false},
    {nullptr, "&Alle Verschlüsselten Termine", {}, "MenuAllEncodedClick", false},
    {"&REMINDER", "REMINDER-Termine zeigen", QKeySequence(Qt::CTRL | Qt::Key_R), "MenuStartReminderClick", false},
    {nullptr, "&Überfällige Termine zeigen", {}, "MenuOverClick", true},
    {nullptr, "Bearbeiten: &REMINDER-Termine", {}, "MenuReminderBearbeitenClick", false},
    {nullptr, "&Bearbeiten: Überfällige Termine", {}, "MenuReminderOverBearbeitenClick", false},
    {"&Kontakte", "bearbeiten...", {}, "MenuKontListClick", false},
    {"&Notizen", "bearbeiten...", {}, "MenuNotizenClick", false},
    {"&Fenster", "Wechseln", QKeySequence(Qt::CTRL | Qt::Key_Tab), "MenuItemRotateWindowsClick", false},
    {nullptr, "&Alle Fenster schließen", {}, "MenuAlleSchliessenClick", false},
    {"&Über", "dieses &Programm", {}, "MenuProgInfoClick", false},
};

// One row of the tool bar, in display order. For a divider only hint and visible are read; image
// and handler are placeholders there.
struct ToolEntry {
    const char* hint; // nullptr = divider
    // Index passed to ToolIcon. It is independent of the position in the table: the CalDAV button
    // is the fifth button and has image 17.
    int image;
    const char* handler;
    // False still creates the button or divider, merely hidden, so it can be shown later without
    // building the bar again.
    bool visible;
};

// Dividers are numbered in table order, hidden ones included: the hidden one in the REMINDER group
// becomes ToolDivider5. Inserting a divider renames those after it, so check any code that finds
// them by object name.
const ToolEntry kTools[] = {
    {nullptr, 0, nullptr, true},
    {"Datenbasis wechseln", 0, "MenuDBauswahlClick", true},
    {"Statistik", 1, "MenuStatistikClick", true},
    {"Optionen", 2, "MenuOptionenClick", true},
    {"Password eingeben", 3, "MenuPWDeingebenClick", false},
    {"CalDAV-Synchronisation", 17, "MenuCalDavSyncClick", true},
    {nullptr, 0, nullptr, true},
    {"Textsuche Termine", 6, "MenuZeichenkettenClick", true},
    {"neuen Termin anlegen", 12, "MenuNeuerTerminClick", true},
    {"Termingenerator", 5, "MenuOpenTermingeneratorClick", true},
    {nullptr, 0, nullptr, true},
    {"neuen Kalender öffnen", 4, "MenuOpenKalenderClick", true},
    {"Feiertage", 7, "MenuFeiertageClick", true},
    {nullptr, 0, nullptr, true},
    {"REMINDER", 8, "MenuStartReminderClick", true},
    {"REMINDER: Termine bearbeiten", 10, "MenuReminderBearbeitenClick", true},
    {nullptr, 0, nullptr, false},
    {"REMINDER: überfällige Termine", 9, "MenuOverClick", false},
    {"REMINDER: überfällige Termine bearbeiten", 11, "MenuReminderOverBearbeitenClick", true},
    {nullptr, 0, nullptr, true},
    {"Kontakte bearbeiten", 13, "MenuKontListClick", true},
    {"Notizen bearbeiten", 14, "MenuNotizenClick", true},
    {nullptr, 0, nullptr, true},
    {"Kalender und Listen schließen", 15, "MenuAlleSchliessenClick", true},
    {"Programm-Infos", 16, "MenuProgInfoClick", true},
    {nullptr, 0, nullptr, true},
};

} // namespace

// Fills menuItems_, on which BuildToolBar and WireDbCommands depend, so it has to run before both.
void TMainForm::BuildMenus() {
    // A row of kMenu whose handler is not listed here stays visible but disabled. That applies to
    // the eight database and backup commands, which WireDbCommands connects and enables.
    const QHash<QString, void (TMainForm::*)()> handlers = {
        {QStringLiteral("MenuProgrammendeClick"), &TMainForm::MenuProgrammendeClick},
        {QStringLiteral("MenuOpenKalenderClick"), &TMainForm::MenuOpenKalenderClick},
        {QStringLiteral("MenuItemRotateWindowsClick"), &TMainForm::MenuItemRotateWindowsClick},
        {QStringLiteral("MenuAlleSchliessenClick"), &TMainForm::MenuAlleSchliessenClick},
        {QStringLiteral("MenuProgInfoClick"), &TMainForm::MenuProgInfoClick},
        {QStringLiteral("MenuNeuerTerminClick"), &TMainForm::MenuNeuerTerminClick},
        {QStringLiteral("MenuKontListClick"), &TMainForm::MenuKontListClick},
        {QStringLiteral("MenuNotizenClick"), &TMainForm::MenuNotizenClick},
        {QStringLiteral("MenuOpenTermingeneratorClick"), &TMainForm::MenuOpenTermingeneratorClick},
        {QStringLiteral("MenuImportiCalClick"), &TMainForm::MenuImportiCalClick},
        {QStringLiteral("MenuZeitspannenClick"), &TMainForm::MenuZeitspannenClick},
        {QStringLiteral("MenuFeiertageClick"), &TMainForm::MenuFeiertageClick},
        {QStringLiteral("MenuStatistikClick"), &TMainForm::MenuStatistikClick},
        {QStringLiteral("MenuOptionenClick"), &TMainForm::MenuOptionenClick},
        {QStringLiteral("MenuZeichenkettenClick"), &TMainForm::MenuZeichenkettenClick},
        {QStringLiteral("MenuAllEncodedClick"), &TMainForm::MenuAllEncodedClick},
        {QStringLiteral("MenuMyEncodedClick"), &TMainForm::MenuMyEncodedClick},
        {QStringLiteral("MenuReminderBearbeitenClick"), &TMainForm::MenuReminderBearbeitenClick},
        {QStringLiteral("MenuReminderOverBearbeitenClick"), &TMainForm::MenuReminderOverBearbeitenClick},
        {QStringLiteral("MenuStartReminderClick"), &TMainForm::MenuStartReminderClick},
        {QStringLiteral("MenuOverClick"), &TMainForm::MenuOverClick},
        {QStringLiteral("MenuPWDeingebenClick"), &TMainForm::MenuPWDeingebenClick},
        {QStringLiteral("MenuPWDentfernenClick"), &TMainForm::MenuPWDentfernenClick},
        {QStringLiteral("MenuCalDavSyncClick"), &TMainForm::MenuCalDavSyncClick},
        {QStringLiteral("MenuCalDavKontoClick"), &TMainForm::MenuCalDavKontoClick},
    };
    // Still null until a row names a menu, so the first row of kMenu must carry a top-level
    // caption.
    QMenu* menu = nullptr;
    for (const MenuEntry& e : kMenu) {
        if (e.menu != nullptr) {
            // Captions contain umlauts, as in "&Über", and are therefore read as UTF-8; handler
            // names are plain ASCII, for which Latin-1 is enough.
            menu = menuBar()->addMenu(QString::fromUtf8(e.menu));
        }
        const QString handler = QString::fromLatin1(e.handler);
        QAction* a = menu->addAction(QString::fromUtf8(e.caption));
        a->setObjectName(handler.chopped(5)); // "MenuOpenKalenderClick" -> "MenuOpenKalender"
        if (!e.shortcut.isEmpty()) {
            a->setShortcut(e.shortcut);
            // Makes the shortcut work in whichever window of the program is active. With Qt's
            // default context, Ctrl+K would not respond in a separate calendar window.
            a->setShortcutContext(Qt::ApplicationShortcut);
        }
        // For a name that is not in the table, value() returns a null member pointer, which takes
        // the else branch.
        if (const auto slot = handlers.value(handler)) {
            connect(a, &QAction::triggered, this, slot);
            a->setProperty("wired", true); // menus that enable items on opening keep unwired ones off
        } else {
            a->setEnabled(false);
        }
        // Disabled items are entered too, because WireDbCommands has to find them here later.
        menuItems_.insert(handler, a);
        if (e.separatorAfter) {
            menu->addSeparator();
        }
    }
    // Overrides the state the loop gave this item. It remains connected and marked as wired, so
    // enabling it is all that is needed once a password is there.
    menuItems_.value(QStringLiteral("MenuMyEncodedClick"))->setEnabled(false); // no password yet
}

// Creates one action per row and ties it to the menu action of the same handler, so a command is
// connected to its slot in one place only.
void TMainForm::BuildToolBar() {
    int divider = 0;
    for (const ToolEntry& e : kTools) {
        if (e.hint == nullptr) {
            QAction* sep = toolBar_->addSeparator();
            // The counter is raised before use, so the names begin with ToolDivider1.
            sep->setObjectName(QStringLiteral("ToolDivider%1").arg(++divider));
            sep->setVisible(e.visible);
            continue;
        }
        const QString handler = QString::fromLatin1(e.handler);
        // The pointer is used below without a test, so each handler in kTools needs a row in
        // kMenu.
        QAction* menuAction = menuItems_.value(handler);
        auto* a = new QAction(ToolIcon(e.image), QString::fromUtf8(e.hint), this);
        a->setObjectName(QStringLiteral("Tool") + handler.chopped(5));
        a->setToolTip(QString::fromUtf8(e.hint));
        a->setVisible(e.visible);
        // Copies the state at the time of building; the signal connected below reports only later
        // changes.
        a->setEnabled(menuAction->isEnabled());
        // The button runs the menu item's handler and follows its enabled state.
        connect(a, &QAction::triggered, menuAction, &QAction::trigger);
        // QAction::changed is emitted for other properties as well, such as the text, and setting
        // the same state again then has no effect. Naming the button as context ends the
        // connection when the button is destroyed.
        connect(menuAction, &QAction::changed, a, [a, menuAction] { a->setEnabled(menuAction->isEnabled()); });
        toolBar_->addAction(a);
        // The tool bar creates the widget when the action is added, so this lookup must follow
        // addAction. It yields null if there is no widget for the action.
        if (QWidget* w = toolBar_->widgetForAction(a)) {
            w->setFixedSize(40, 32);
        }
        // Uses the same key as menuItems_, so one handler name finds both the menu item and its
        // button. Dividers are not entered.
        toolActions_.insert(handler, a);
    }
}

} // namespace mirvalo
