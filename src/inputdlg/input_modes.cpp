/*
 * Decides which characters each typed-value mode accepts and rewrites a finished value into its
 * canonical form. Integer modes parse through text::toNumber, then truncate and clamp to the
 * target type's range. Float modes print 7 or 15 significant digits. Dates are tried against a
 * fixed list of formats. A numeric result of "0" comes back empty.
 */
#include "inputdlg/input_modes.h"

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/gbk.h"

namespace kavrun {

namespace {

template <typename Integer>
Text IntegerText(double value) {
    // The value is truncated, then clamped: 300.9 in ByteMode becomes 300 and then 255, and -3
    // becomes 0.
    const double clamped =
        std::clamp(std::trunc(value), static_cast<double>(std::numeric_limits<Integer>::min()),
                   static_cast<double>(std::numeric_limits<Integer>::max()));
    // For long long, the maximum as a double rounds up to 2^63, which is out of range for the
    // cast, so that case is written out as the exact maximum.
    if (clamped >= static_cast<double>(std::numeric_limits<long long>::max())) {
        return text::numberToText(std::numeric_limits<long long>::max());
    }
    return text::numberToText(static_cast<long long>(clamped));
}

Text FloatText(double value, int digits) {
    // Infinity and NaN become empty text instead of Qt's "inf" or "nan".
    if (!std::isfinite(value)) {
        return {};
    }
    return QString::number(value, 'g', digits).toStdString();
}

}  // namespace

bool AllowedInInputMode(int mode, char32_t character) {
    const bool digit = character >= U'0' && character <= U'9';
    switch (mode) {
        case ByteMode:
            return digit;
        case IntegerTextMode:
        case ShortMode:
        case IntMode:
        case LongMode:
            return digit || character == U'-';
        case DecimalTextMode:
        case FloatMode:
        case DoubleMode:
            // Only one character is checked at a time, so a text such as "1-2.3." still passes;
            // the shape of the value is settled when the focus leaves.
            return digit || character == U'-' || character == U'.';
        case DateTimeMode:
            return digit || character == U'-' || character == U':' || character == U' ' ||
                   character == U'/';
        default:
            return true;
    }
}

Text NormaliseTypedValue(int mode, const Text& value) {
    const double number = text::toNumber(value);
    Text result;
    switch (mode) {
        case ByteMode:
            result = IntegerText<unsigned char>(number);
            break;
        case ShortMode:
            result = IntegerText<short>(number);
            break;
        case IntMode:
            result = IntegerText<int>(number);
            break;
        case LongMode:
            result = IntegerText<long long>(number);
            break;
        case FloatMode:
            // Casting to float first drops the digits a float cannot hold, so the 7-digit form
            // shows what a float actually keeps.
            result = FloatText(static_cast<float>(number), 7);
            break;
        case DoubleMode:
            result = FloatText(number, 15);
            break;
        case DateTimeMode: {
            const QString typed = gbk::toUnicode(value).trimmed();
            for (const char* format :
                 {"yyyy-M-d H:m:s", "yyyy-M-d H:m", "yyyy-M-d", "yyyy/M/d H:m:s", "yyyy/M/d"}) {
                const QDateTime parsed = QDateTime::fromString(typed, QString::fromLatin1(format));
                if (parsed.isValid()) {
                    return parsed.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
                }
            }
            // Text that matches no format is kept as typed. A date mode returns before the "0"
            // check below, so it is never emptied.
            return value;
        }
        default:
            return value;
    }
    // Any numeric mode whose value prints as 0, such as "-0" or "0.4" truncated in an integer
    // mode, comes back as empty text.
    return result == "0" ? Text() : result;
}

}  // namespace kavrun
