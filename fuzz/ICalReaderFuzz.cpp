// libFuzzer target for the iCalendar reader: any bytes must read without a
// crash, a hang or a leak. Links only the core library.
#include "exchange/ICalReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const mirvalo::ICalReadOptions options = [] {
        mirvalo::ICalReadOptions o;
        o.LocalZone = QTimeZone(QByteArray("Europe/Berlin"));
        return o;
    }();
    const mirvalo::ICalReadResult result =
        mirvalo::ReadICalendar(std::string_view(reinterpret_cast<const char*>(data), size), options);
    return result.Events.size() > 1000000 ? 1 : 0;
}
