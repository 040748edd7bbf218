// The notes window with a 5 MB notes file: loading it into the editor, a search
// whose only hit is at the very end, and saving it (a part file, flushed and
// renamed), plain and enciphered.
#include "BenchDb.h"

#include "app/MainForm.h"
#include "notes/NotesFile.h"
#include "notes/NotizenForm.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace {

using namespace mirvalo;
using namespace mirvalo::bench;

constexpr std::size_t kNotesBytes = 5u << 20;

// About 5 MB of notes lines, with umlauts, and "Schlusswort" only in the last line.
QString FiveMegabytesOfNotes() {
    QString text;
    text.reserve(static_cast<qsizetype>(kNotesBytes));
    for (int i = 0; text.size() < static_cast<qsizetype>(kNotesBytes) - 100; ++i) {
        text += QStringLiteral("%1: Anruf bei Müller wegen der Heizung, Rückruf bis Freitag erbeten.\n").arg(i);
    }
    text += QStringLiteral("Am Ende das SCHLUSSWORT.");
    return text;
}

// A main window and the notes window in a program folder of their own.
class NotesProgram {
public:
    explicit NotesProgram(bool enciphered) {
        EnsureBenchApplication();
        qputenv("MIRVALO_HOME", home_.path().toUtf8());
        ResetProgramFolder();
        TIniFile ini(home_.path() + QStringLiteral("/Mirvalo.ini"));
        ini.WriteBool(QStringLiteral("Defaults"), QStringLiteral("start_kalender"), false);
        text = FiveMegabytesOfNotes();
        WriteNotesFile(NotesFileName(), enciphered ? EncipherNotes(text, kBenchPassword) : PlainNotesBytes(text));
        WriteNotesForm(ini, enciphered, kBenchPassword);
        main = std::make_unique<TMainForm>();
        main->SetActivePassword(kBenchPassword);
        notes = new TNotizenForm(main.get());
        notes->show(); // loads the notes
        while (notes->Filling()) {
            QCoreApplication::processEvents();
        }
    }
    ~NotesProgram() {
        delete notes;
        main.reset();
        qunsetenv("MIRVALO_HOME");
        ResetProgramFolder();
    }
    std::unique_ptr<TMainForm> main;
    TNotizenForm* notes = nullptr;
    QString text;

private:
    QTemporaryDir home_;
};

// Opening the window as the menu does: made and shown, the notes read and decoded,
// and the first piece in the editor (the rest follows from the event loop);
// with whole:1 until the last piece is in.
void BM_NotesLoad5MB(benchmark::State& state) {
    NotesProgram program(state.range(0) != 0);
    const bool untilWhole = state.range(1) != 0;
    bool whole = true;
    for (auto _ : state) {
        auto* window = new TNotizenForm(program.main.get());
        window->show();
        while (untilWhole && window->Filling()) {
            QCoreApplication::processEvents();
        }
        benchmark::DoNotOptimize(window->Memo()->document()->blockCount());
        state.PauseTiming();
        while (window->Filling()) {
            QCoreApplication::processEvents();
        }
        whole = whole && window->MemoText() == program.text;
        delete window;
        state.ResumeTiming();
    }
    if (!whole) {
        state.SkipWithError("the notes did not load as written");
    }
}
BENCHMARK(BM_NotesLoad5MB)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"enciphered", "whole"})
    ->Unit(benchmark::kMillisecond);

void BM_NotesSearchHitAtEnd5MB(benchmark::State& state) {
    NotesProgram program(false);
    for (auto _ : state) {
        program.notes->SearchFromStart(QStringLiteral("schlusswort"));
    }
    const QTextCursor c = program.notes->Memo()->textCursor();
    if (program.notes->Filling() || c.selectionStart() != program.text.size() - 12 ||
        c.selectedText() != QStringLiteral("SCHLUSSWORT")) {
        state.SkipWithError("the hit at the end was not selected");
    }
}
BENCHMARK(BM_NotesSearchHitAtEnd5MB)->Unit(benchmark::kMillisecond);

void BM_NotesSave5MB(benchmark::State& state) {
    NotesProgram program(state.range(0) != 0);
    for (auto _ : state) {
        if (!program.notes->ToolButtonSaveClick()) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    std::string bytes;
    ReadNotesFile(NotesFileName(), bytes);
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
}
BENCHMARK(BM_NotesSave5MB)->Arg(0)->Arg(1)->ArgName("enciphered")->Unit(benchmark::kMillisecond);

// The part of loading that needs no screen: reading the file and decoding it.
void BM_NotesReadAndDecode5MB(benchmark::State& state) {
    NotesProgram program(state.range(0) != 0);
    for (auto _ : state) {
        std::string bytes;
        ReadNotesFile(NotesFileName(), bytes);
        const QString text = state.range(0) != 0 ? DecipherNotes(bytes, kBenchPassword) : PlainNotesText(bytes);
        benchmark::DoNotOptimize(text.size());
    }
}
BENCHMARK(BM_NotesReadAndDecode5MB)->Arg(0)->Arg(1)->ArgName("enciphered")->Unit(benchmark::kMillisecond);

} // namespace
