/*
 * Constructs the application, then returns RunProgram's result as the exit code.
 */
#include "app/MainForm.h"
#include "ui/Application.h"

int main(int argc, char** argv) {
    mirvalo::TApplication app(argc, argv);
    return mirvalo::RunProgram(app);
}
