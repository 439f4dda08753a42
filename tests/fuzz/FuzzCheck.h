#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringDecoder>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// What every fuzz target shares: the entry points both builds link, the one
// way a broken property stops, and the test-only switch that spoils a value.

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

// Stops on a broken property. abort() makes libFuzzer keep the input and the
// replay exit non-zero; the line names the property for whoever reads the log.
#define FUZZ_CHECK(condition, property)                                                            \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "broken property: %s\n", property);                               \
            std::fflush(stderr);                                                                   \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace fuzz {

// Whether the test-only switch DORVIK_FUZZ_PLANT asks the target to spoil the
// value it checks for `property`: "1" spoils every property, a property's name
// only that one. The tests use it to show that each check can fail.
inline bool planted(const char *property)
{
    static const QByteArray plant = qgetenv("DORVIK_FUZZ_PLANT");
    return plant == "1" || plant == property;
}

// The same answers on every machine: the process reads and writes dates in
// one fixed zone, and Qt formats and parses in one fixed locale. Call it
// before the application object is made, so Qt starts with both.
inline void pinLocaleAndZone(const char *zone = "Asia/Tokyo")
{
    qputenv("TZ", zone);
    tzset();
    qputenv("LC_ALL", "C.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The bytes as UTF-8; malformed sequences become replacement characters.
inline QString utf8Text(const QByteArray &input)
{
    return QString::fromUtf8(input);
}

// The bytes taken as raw UTF-16 units, so lone surrogates reach the reader as
// they would from a broken peer.
inline QString utf16Units(const QByteArray &input)
{
    QString text(input.size() / 2, Qt::Uninitialized);
    std::memcpy(text.data(), input.constData(), size_t(text.size()) * 2);
    return text;
}

} // namespace fuzz
