// libFuzzer target for Format, which every message of a language file goes through. The
// first byte gives the number of arguments (up to 7), each following byte one argument's
// kind and value (integer, floating-point number or text); the rest is the format text.
// Any outcome but QvError (a crash, a read past the arguments, a huge allocation) is a
// fault; so is a result far longer than widths and arguments allow.

#include "platform/Error.h"
#include "platform/Format.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    size_t at = 1;
    const int count = data[0] % 8;
    QList<FormatArg> args;
    for (int i = 0; i < count && at < size; ++i, ++at) {
        const uint8_t b = data[at];
        switch (b % 3) {
        case 0:
            // Small and large integers alike, negative ones too.
            args.append(b & 0x80 ? qint64(b) * 1000003 * (b & 0x40 ? -1 : 1) * 4294967 : qint64(b) - 100);
            break;
        case 1:
            args.append(double(b) / 7.0 - 10.0);
            break;
        default:
            args.append(QString(b % 13, QChar(u'a' + b % 26)));
            break;
        }
    }
    const QString format = QString::fromUtf8(reinterpret_cast<const char *>(data) + at, qsizetype(size - at));
    try {
        const QString out = Format(format, args);
        // Each reference yields at most a width of a million characters, or its argument.
        if (out.size() > format.size() * qsizetype(1000001) + 4096) {
            std::fprintf(stderr, "a result of %lld characters\n", qint64(out.size()));
            std::abort();
        }
    } catch (const QvError &) {
    }
    return 0;
}
