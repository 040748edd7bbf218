#pragma once
// What the generator window makes of its fields at "Termine erzeugen": the checks
// in their order, the field a failure sends the user back to, and the rule that
// results. Nothing here shows anything.
#include "editing/SeriesRules.h"

#include <QString>
#include <string>

namespace mirvalo {

// The window's fields as texts: the mask texts of the date and time fields
// ("  .  .    ", "  :  "), the digits of the number fields, item indexes of the lists.
struct GeneratorInput {
    std::string Ab;
    std::string Bis;
    std::string Mal;
    bool UntilMode = true;
    int Page = 0; // 0 = months ("Variante 1"), 1 = days or weeks ("Variante 2")
    int XterIndex = 1;
    int TagIndex = 1;
    bool DayRule = false;
    bool MonthEndRule = false;
    std::string MonthDay;
    QString MonthStep;
    bool DaysChosen = true;
    std::string AlleTage;
    std::string AlleWochen;
    std::string ZeitVon;
    std::string ZeitBis;
    std::string Vorher;
    std::string Nachher;
    bool TextEmpty = false;
};

enum class GeneratorField {
    None,
    ZeitVon,
    ZeitBis,
    Ab,
    Text,
    Bis,
    Mal,
    AlleMonate,
    Xter,
    Tag,
    MonthDay,
    AlleTage,
    AlleWochen,
    Vorher,
    Nachher,
};

// Checks the times: each a valid time, the start not after the end. The
// normalised times are written when they pass.
GeneratorField CheckGeneratorTimes(const std::string& von, const std::string& bis, std::string& timeVon,
                                   std::string& timeBis);

// Checks the input and, when it passes, fills params.
GeneratorField CheckGeneratorInput(const GeneratorInput& in, SeriesParams& params);

// A date the generator accepts: a valid "dd.mm.yyyy" with day, month and year.
bool ReadFullDate(const std::string& text, int& day, int& month, int& year);

} // namespace mirvalo
